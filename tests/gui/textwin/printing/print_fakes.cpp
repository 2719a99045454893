// The fake printer driver and print dialog, and metafile records.
#include "tests/gui/textwin/printing/print_fakes.h"

#include "tests/support/box_recorder.h"

#include <winspool.h>

#include <cstring>

// Answers the printing calls without a printer, reads back drawn pages, and installs a real
// printer for tests that need one. The fake calls are plain functions in a table with no context
// argument, so they reach their settings and counters through this pointer. The constructor puts
// the table and the pointer in place and the destructor puts the former ones back, so nested fakes
// must end in reverse order. Metafile records are sorted into texts and fills by an enumeration
// callback.
FakePrinting* FakePrinting::current = nullptr;

namespace {

constexpr const char* kDevice = "Test Printer";

// Copies the bytes into a movable global block, the kind of handle PRINTDLG carries. The caller
// owns the block.
HGLOBAL globalBytes(const void* bytes, size_t size)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(memory), bytes, size);
    GlobalUnlock(memory);
    return memory;
}

// Builds a DEVNAMES block: the four-word header, then the three strings, each with its terminator.
// With an 8-byte header the driver name is at 8, the device at 17 and the port at 30, 36 bytes in
// all.
HGLOBAL deviceNames()
{
    const char driver[] = "winspool";
    const char port[] = "FILE:";
    std::vector<char> block(sizeof(DEVNAMES));
    auto add = [&block](const char* text) {
        const WORD at = static_cast<WORD>(block.size());
        block.insert(block.end(), text, text + std::strlen(text) + 1);
        return at;
    };
    const WORD d = add(driver);
    const WORD v = add(kDevice);
    const WORD o = add(port);
    // Taken only after the last string is added, since growing the vector can move its storage.
    auto* names = reinterpret_cast<DEVNAMES*>(block.data());
    names->wDriverOffset = d;
    names->wDeviceOffset = v;
    names->wOutputOffset = o;
    names->wDefault = DN_DEFAULTPRN;
    return globalBytes(block.data(), block.size());
}

// A query for the default printer skips the recording and the scripted answer and only gets the
// handles and the context filled in. Without a printer every request fails.
BOOL fakeDialog(PRINTDLGA* data)
{
    FakePrinting& fake = *FakePrinting::current;
    if (!fake.hasPrinter)
        return FALSE;
    if (!(data->Flags & PD_RETURNDEFAULT)) {
        // Recorded before the answer changes the flags and pages, so tests see what the caller
        // passed in.
        DialogSeen seen{data->Flags, data->nFromPage, data->nToPage, data->nMinPage, data->nMaxPage, {}};
        if (data->hDevMode) {
            const auto* bytes = static_cast<const uint8_t*>(GlobalLock(data->hDevMode));
            seen.devMode.assign(bytes, bytes + GlobalSize(data->hDevMode));
            GlobalUnlock(data->hDevMode);
        }
        fake.dialogs.push_back(seen);
        if (!fake.answer.ok)
            return FALSE;
        // A bit in both setFlags and clearFlags ends up cleared.
        data->Flags = (data->Flags | fake.answer.setFlags) & ~fake.answer.clearFlags;
        if (data->Flags & PD_PAGENUMS) {
            data->nFromPage = static_cast<WORD>(fake.answer.fromPage);
            data->nToPage = static_cast<WORD>(fake.answer.toPage);
        }
        data->nCopies = static_cast<WORD>(fake.answer.copies);
        // Freeing the caller's device mode here lets the step below supply the driver's own.
        if (fake.answer.choosesDriverMode && data->hDevMode) {
            GlobalFree(data->hDevMode);
            data->hDevMode = nullptr;
        }
    }
    if (!data->hDevMode)
        data->hDevMode = globalBytes(fake.driverDevMode.data(), fake.driverDevMode.size());
    if (!data->hDevNames)
        data->hDevNames = deviceNames();
    // A memory context compatible with the screen, so page measurements taken from it are the
    // screen's.
    if (data->Flags & PD_RETURNDC)
        data->hDC = CreateCompatibleDC(nullptr);
    return TRUE;
}

// Without a printer the error is fixed. Otherwise it is the scripted one, whose default of 0 is
// what a plain cancel reports.
DWORD fakeDialogError()
{
    FakePrinting& fake = *FakePrinting::current;
    if (!fake.hasPrinter)
        return PDERR_NODEFAULTPRN;
    return fake.answer.error;
}

HDC fakeCreateDC(const char*, const char* device, const char*, const DEVMODEA*)
{
    FakePrinting& fake = *FakePrinting::current;
    if (!fake.hasPrinter || !device || std::strcmp(device, kDevice) != 0)
        return nullptr;
    return CreateCompatibleDC(nullptr);
}

// Only SETCOPYCOUNT is answered, and a refusal records nothing. Asked for 3 copies, the fake
// reports 1 made when copiesPerPass is 1, and 3 for any other value but 0.
int fakeEscape(HDC, int escape, int inSize, const char* in, void* out)
{
    FakePrinting& fake = *FakePrinting::current;
    if (escape != SETCOPYCOUNT || fake.copiesPerPass == 0)
        return 0;
    fake.copyCountSizes.push_back(inSize);
    int asked = 0;
    std::memcpy(&asked, in, sizeof asked);
    fake.copyCounts.push_back(asked);
    const int made = fake.copiesPerPass == 1 ? 1 : asked;
    std::memcpy(out, &made, sizeof made);
    return 1;
}

// The running count doubles as the job number, so it is above 0, as a successful StartDoc must be.
int fakeStartDoc(HDC, const DOCINFOA*)
{
    return ++FakePrinting::current->startDocs;
}
int fakeStartPage(HDC)
{
    ++FakePrinting::current->startPages;
    return 1;
}
int fakeEndPage(HDC)
{
    ++FakePrinting::current->endPages;
    return 1;
}
int fakeEndDoc(HDC)
{
    ++FakePrinting::current->endDocs;
    return 1;
}
int fakeAbortDoc(HDC)
{
    return 1;
}

const PrintingCalls kFakeCalls{fakeDialog,   fakeDialogError, fakeCreateDC, fakeEscape,  fakeStartDoc,
                               fakeStartPage, fakeEndPage,    fakeEndDoc,   fakeAbortDoc};

// Enumeration callback that keeps text and bit-block records and passes over the rest. Returning
// nonzero keeps the enumeration going.
int CALLBACK collect(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data)
{
    auto& records = *reinterpret_cast<PageRecords*>(data);
    const auto* base = reinterpret_cast<const uint8_t*>(record);
    switch (record->iType) {
    case EMR_EXTTEXTOUTW: {
        const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
        // The string offset counts bytes from the start of the record, not from the text
        // structure.
        const auto* wide = reinterpret_cast<const wchar_t*>(base + text->emrtext.offString);
        std::string narrow;
        for (DWORD i = 0; i < text->emrtext.nChars; ++i)
            narrow.push_back(static_cast<char>(wide[i]));
        records.texts.push_back({text->emrtext.ptlReference.x, text->emrtext.ptlReference.y, narrow});
        break;
    }
    case EMR_EXTTEXTOUTA: {
        const auto* text = reinterpret_cast<const EMREXTTEXTOUTA*>(record);
        records.texts.push_back({text->emrtext.ptlReference.x, text->emrtext.ptlReference.y,
                                 std::string(reinterpret_cast<const char*>(base + text->emrtext.offString),
                                             text->emrtext.nChars)});
        break;
    }
    case EMR_BITBLT: {
        const auto* blit = reinterpret_cast<const EMRBITBLT*>(record);
        // The record holds a corner and a size, the RECT two corners: x 10 with width 5 gives
        // right 15.
        records.fills.push_back(
            {{blit->xDest, blit->yDest, blit->xDest + blit->cxDest, blit->yDest + blit->cyDest}});
        break;
    }
    default:
        break;
    }
    return 1;
}

} // namespace

std::vector<uint8_t> makeDevMode(const char* device, uint8_t driverByte, short orientation)
{
    std::vector<uint8_t> bytes(sizeof(DEVMODEA) + 8, 0);
    auto* mode = reinterpret_cast<DEVMODEA*>(bytes.data());
    lstrcpynA(reinterpret_cast<char*>(mode->dmDeviceName), device, CCHDEVICENAME);
    mode->dmSize = sizeof(DEVMODEA);
    mode->dmDriverExtra = 8;
    mode->dmFields = DM_ORIENTATION | DM_COPIES;
    mode->dmOrientation = orientation;
    mode->dmCopies = 1;
    // Each driver byte depends on its position, so lost or shifted driver data shows up. With 0x40
    // and a 156-byte structure they run from 220 to 227, and larger sums wrap at 256.
    for (size_t i = sizeof(DEVMODEA); i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(driverByte + i);
    return bytes;
}

// The former pointer is saved in the initializer list, before the body overwrites it.
FakePrinting::FakePrinting(bool printer)
    : hasPrinter(printer), driverDevMode(makeDevMode(kDevice, 0x40)), previous_(setPrintingCalls(&kFakeCalls)),
      previousCurrent_(current)
{
    current = this;
}

FakePrinting::~FakePrinting()
{
    setPrintingCalls(previous_);
    current = previousCurrent_;
}

// Closing the metafile ends the context, so the caller must not use it again. The records are only
// read, not played on a device.
PageRecords readRecords(HDC metafile)
{
    PageRecords records;
    HENHMETAFILE picture = CloseEnhMetaFile(metafile);
    EnumEnhMetaFile(nullptr, picture, collect, &records, nullptr);
    DeleteEnhMetaFile(picture);
    return records;
}

// ---- The installed printer.

InstalledPrinter::InstalledPrinter()
{
    // The default printer is noted before anything changes. The name stays empty if there is none,
    // and the destructor then restores nothing.
    char previous[256] = "";
    DWORD size = sizeof previous;
    if (GetDefaultPrinterA(previous, &size))
        previousDefault_ = previous;
    char folder[MAX_PATH] = "";
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof folder, &needed))
        return;
    const std::string description = std::string(folder) + "\\VIREONTP.PPD";
    if (!CopyFileA((testProgramDir() + "..\\fixtures\\printer\\vireontp.ppd").c_str(), description.c_str(), FALSE))
        return;
    DRIVER_INFO_3A driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<char*>(kName);
    driver.pDriverPath = const_cast<char*>("wineps.drv");
    driver.pConfigFile = const_cast<char*>("wineps.drv");
    driver.pDataFile = const_cast<char*>(description.c_str());
    // A driver that is already installed counts as success, as does an existing printer below.
    if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_NEW_FILES) &&
        GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED)
        return;
    PRINTER_INFO_2A printer{};
    printer.pPrinterName = const_cast<char*>(kName);
    printer.pPortName = const_cast<char*>("FILE:");
    printer.pDriverName = const_cast<char*>(kName);
    printer.pPrintProcessor = const_cast<char*>("wineps");
    printer.pDatatype = const_cast<char*>("NT EMF 1.003");
    printer.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE handle = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&printer));
    if (handle)
        ClosePrinter(handle);
    else if (GetLastError() != ERROR_PRINTER_ALREADY_EXISTS)
        return;
    // Reached only when every earlier step succeeded. An early return leaves installed_ false.
    installed_ = SetDefaultPrinterA(kName) != FALSE;
}

// Runs the same removal however far the constructor got. The printer goes before its driver,
// because a driver still in use cannot be deleted.
InstalledPrinter::~InstalledPrinter()
{
    PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (OpenPrinterA(const_cast<char*>(kName), &handle, &access)) {
        DeletePrinter(handle);
        ClosePrinter(handle);
    }
    DeletePrinterDriverA(nullptr, nullptr, const_cast<char*>(kName));
    if (!previousDefault_.empty())
        SetDefaultPrinterA(previousDefault_.c_str());
}

std::vector<std::string> numberedLines(int count, const std::string& tail)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back("line " + std::to_string(i) + tail);
    return lines;
}
