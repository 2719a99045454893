// Printing: the seam, device modes, the print dialog, the abort dialog and
// procedure, and the printer's shared parts.
#include "platform/owl/printer.h"

#include "platform/owl/application.h"
#include "platform/owl/controls.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Runs the print dialog, keeps the chosen printer's settings and handles cancelling and errors of
// print jobs. Dialog, device and job calls are reached through a replaceable table of function
// pointers, which by default leads to these thin wrappers. TPrintDialog copies its data into a
// PRINTDLGA and back, and TPrinter uses it to find the default printer or let the user choose one
// before a printer DC is created. The abort dialog and the abort procedure share one global DC
// handle: the dialog sets it on Cancel, and the procedure clears it and stops the job.
BOOL realPrintDialog(PRINTDLGA* data)
{
    return PrintDlgA(data);
}
DWORD realDialogError()
{
    return CommDlgExtendedError();
}
HDC realCreateDC(const char* driver, const char* device, const char* port, const DEVMODEA* mode)
{
    return CreateDCA(driver, device, port, mode);
}
int realEscape(HDC dc, int escape, int inSize, const char* in, void* out)
{
    return Escape(dc, escape, inSize, in, out);
}
int realStartDoc(HDC dc, const DOCINFOA* info)
{
    return StartDocA(dc, info);
}
int realStartPage(HDC dc)
{
    return StartPage(dc);
}
int realEndPage(HDC dc)
{
    return EndPage(dc);
}
int realEndDoc(HDC dc)
{
    return EndDoc(dc);
}
int realAbortDoc(HDC dc)
{
    return AbortDoc(dc);
}

// The entries are matched by position, so their order must follow the fields of PrintingCalls.
const PrintingCalls kRealCalls{realPrintDialog, realDialogError, realCreateDC, realEscape, realStartDoc,
                               realStartPage,   realEndPage,     realEndDoc,   realAbortDoc};
const PrintingCalls* gPrintingCalls = &kRealCalls;

// The texts of the driver's job errors.
constexpr uint32_t kGeneralError = 32743;
constexpr uint32_t kOutOfDisk = 32744;
constexpr uint32_t kOutOfMemory = 32745;

// A global memory copy of bytes, as the common dialog takes them.
HGLOBAL globalCopy(const void* bytes, size_t size)
{
    // The dialog's handles must be movable memory, hence the lock before copying. The caller frees
    // the result; Execute does so after the dialog returns.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory)
        return nullptr;
    if (void* target = GlobalLock(memory)) {
        std::memcpy(target, bytes, size);
        GlobalUnlock(memory);
    }
    return memory;
}

// Builds a DEVNAMES header followed by three zero-terminated strings, each located by its offset
// from the start of the block. With the 8-byte header, driver "winspool" starts at 8 and the
// device name at 17, after the driver's eight letters and zero.
HGLOBAL deviceNamesOf(const TPrintDialog::TData& data)
{
    if (data.Device.empty())
        return nullptr;
    std::vector<char> block(sizeof(DEVNAMES));
    auto append = [&block](const std::string& text) {
        const size_t at = block.size();
        block.insert(block.end(), text.begin(), text.end());
        block.push_back('\0');
        return static_cast<WORD>(at);
    };
    const WORD driver = append(data.Driver);
    const WORD device = append(data.Device);
    const WORD output = append(data.Output);
    // The header is addressed only now because each append may reallocate the vector.
    auto* names = reinterpret_cast<DEVNAMES*>(block.data());
    names->wDriverOffset = driver;
    names->wDeviceOffset = device;
    names->wOutputOffset = output;
    names->wDefault = 0;
    return globalCopy(block.data(), block.size());
}

void readDeviceNames(HGLOBAL memory, TPrintDialog::TData& data)
{
    if (!memory)
        return;
    if (const auto* names = static_cast<const DEVNAMES*>(GlobalLock(memory))) {
        const char* base = reinterpret_cast<const char*>(names);
        data.Driver = base + names->wDriverOffset;
        data.Device = base + names->wDeviceOffset;
        data.Output = base + names->wOutputOffset;
        GlobalUnlock(memory);
    }
}

void readDeviceMode(HGLOBAL memory, TPrintDialog::TData& data)
{
    if (!memory)
        return;
    if (const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(memory))) {
        // The block is never read past its own size.
        const size_t available = GlobalSize(memory);
        // The first test makes sure that dmSize and dmDriverExtra lie inside the block before they
        // are read; the second that the whole mode does. With 156 and 1000 bytes, at least 1156
        // must be available. Otherwise the former mode is kept.
        if (available >= offsetof(DEVMODEA, dmFields) &&
            static_cast<size_t>(mode->dmSize) + mode->dmDriverExtra <= available)
            data.DevMode = TDevMode(mode);
        GlobalUnlock(memory);
    }
}

// A static text whose "%d" takes the number of kSetNumber.
class TNumberText : public TStatic {
public:
    TNumberText(TWindow* parent, uint32_t id) : TStatic(parent, id) {}
    void SetupWindow() override
    {
        TStatic::SetupWindow();
        // Saved because the first number replaces the control's text: from "Page %d", 3 makes
        // "Page 3", which no longer has a place for the next number.
        format_ = GetText();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != TPrinterAbortDlg::kSetNumber)
            return TStatic::WindowProc(message, wParam, lParam);
        if (format_.empty())
            format_ = GetText();
        char text[128];
        std::snprintf(text, sizeof text, format_.find("%d") != std::string::npos ? format_.c_str() : "%d",
                      static_cast<int>(wParam));
        SetText(text);
        return 0;
    }

private:
    std::string format_;
};

} // namespace

// Returns the table used until now so that the caller can put it back; null selects the real
// calls. Only the pointer is kept, so the table must live as long as it is in use.
const PrintingCalls* setPrintingCalls(const PrintingCalls* calls)
{
    const PrintingCalls* old = gPrintingCalls;
    gPrintingCalls = calls ? calls : &kRealCalls;
    return old;
}

const PrintingCalls& printingCalls()
{
    return *gPrintingCalls;
}

const PrintingCalls& realPrintingCalls()
{
    return kRealCalls;
}

// ---- Device modes.

TDevMode::TDevMode(const DEVMODEA* mode)
{
    if (!mode)
        return;
    // The driver's private data follows the public structure directly, so both parts are copied as
    // one block.
    const size_t size = static_cast<size_t>(mode->dmSize) + mode->dmDriverExtra;
    const auto* bytes = reinterpret_cast<const uint8_t*>(mode);
    bytes_.assign(bytes, bytes + size);
}

std::string TDevMode::DeviceName() const
{
    if (Empty())
        return {};
    const DEVMODEA* mode = Get();
    const char* name = reinterpret_cast<const char*>(mode->dmDeviceName);
    // A name that fills the whole array may have no terminating zero, so the search for it is
    // bounded.
    return std::string(name, strnlen(name, sizeof mode->dmDeviceName));
}

int TDevMode::Orientation() const
{
    const DEVMODEA* mode = Get();
    // dmOrientation only counts when its bit in dmFields is set; in all other cases the answer is
    // portrait.
    if (mode && (mode->dmFields & DM_ORIENTATION) && mode->dmOrientation == DMORIENT_LANDSCAPE)
        return DMORIENT_LANDSCAPE;
    return DMORIENT_PORTRAIT;
}

TPrintDC::~TPrintDC()
{
    if (hdc_) {
        // Must come before DeleteDC, while the DC can still take its former objects back.
        RestoreObjects();
        DeleteDC(hdc_);
        hdc_ = nullptr;
    }
}

// ---- The print dialog.

HDC TPrintDialog::TData::TakeDC()
{
    // Ownership passes to the caller; a second call returns null until Execute stores another DC.
    HDC dc = dc_;
    dc_ = nullptr;
    return dc;
}

// Forgets the printer but leaves the flags, page range and any held DC as they are.
void TPrintDialog::TData::ClearDevice()
{
    Driver.clear();
    Device.clear();
    Output.clear();
    DevMode = TDevMode();
}

bool TPrintDialog::Execute()
{
    PRINTDLGA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    // PrintDlg fails with PD_RETURNDEFAULT when either device handle is set, so both stay null in
    // that case.
    const bool returnDefault = (data_.Flags & PD_RETURNDEFAULT) != 0;
    // The default printer is asked for with no device of the caller's.
    if (!returnDefault) {
        dialog.hDevMode = data_.DevMode.Empty() ? nullptr : globalCopy(data_.DevMode.Get(), data_.DevMode.Size());
        dialog.hDevNames = deviceNamesOf(data_);
    }
    dialog.Flags = data_.Flags;
    // The fields are 16 bits wide: 70000 becomes 65535 instead of wrapping round to 4464.
    dialog.nFromPage = static_cast<WORD>(std::clamp(data_.FromPage, 0, 0xFFFF));
    dialog.nToPage = static_cast<WORD>(std::clamp(data_.ToPage, 0, 0xFFFF));
    dialog.nMinPage = static_cast<WORD>(std::clamp(data_.MinPage, 0, 0xFFFF));
    dialog.nMaxPage = static_cast<WORD>(std::clamp(data_.MaxPage, 0, 0xFFFF));
    dialog.nCopies = static_cast<WORD>(std::max(data_.Copies, 1));

    const PrintingCalls& calls = printingCalls();
    const bool ok = calls.printDialog(&dialog) != FALSE;
    // A false result with Error 0 means that the user cancelled; other values are dialog failures.
    // Neither changes the stored device or pages.
    data_.Error = ok ? 0 : calls.dialogError();
    if (ok) {
        data_.Flags = dialog.Flags;
        data_.FromPage = dialog.nFromPage;
        data_.ToPage = dialog.nToPage;
        data_.MinPage = dialog.nMinPage;
        data_.MaxPage = dialog.nMaxPage;
        data_.Copies = std::max<int>(dialog.nCopies, 1);
        readDeviceNames(dialog.hDevNames, data_);
        readDeviceMode(dialog.hDevMode, data_);
        // A DC from an earlier run that nobody took is deleted before the new one replaces it.
        if (data_.dc_)
            DeleteDC(data_.dc_);
        data_.dc_ = dialog.hDC;
    }
    // Freed on success and failure alike, and through the structure, since the dialog may have
    // replaced the handles or allocated its own.
    if (dialog.hDevMode)
        GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames)
        GlobalFree(dialog.hDevNames);
    return ok;
}

bool TPrintDialog::GetDefaultPrinter()
{
    const uint32_t flags = data_.Flags;
    // Of the caller's flags only PD_RETURNDC survives, so a DC is made only on request. The flags
    // are put back afterwards because Execute overwrites them on success.
    data_.Flags = (flags & PD_RETURNDC) | PD_RETURNDEFAULT;
    const bool ok = Execute();
    data_.Flags = flags;
    return ok;
}

void TPrintout::GetDialogInfo(int& minPage, int& maxPage, int& fromPage, int& toPage)
{
    minPage = maxPage = fromPage = toPage = 1;
}

// ---- The abort dialog and procedure.

HDC gUserAbortDC = nullptr;

BOOL CALLBACK printerAbortProc(HDC dc, int error)
{
    // Pumping comes first: it lets a click on Cancel reach CmCancelJob during printing, so the
    // test below sees it in the same call.
    if (TApplication* application = GetApplicationObject())
        application->PumpWaitingMessages();
    if (gUserAbortDC && gUserAbortDC == dc) {
        // Cleared as it is used, so one Cancel stops one job and a later DC with the same handle
        // value is not affected.
        gUserAbortDC = nullptr;
        return FALSE;
    }
    // Running out of disk space does not end the job here, as the spooler may free some; other
    // errors do.
    return error == 0 || error == SP_OUTOFDISK;
}

TPrinterAbortDlg::TPrinterAbortDlg(TWindow* parent, HDC printerDC)
    : TDialog(parent, "#32599", &programModule()), printerDC_(printerDC)
{
    // These controls answer the kSetNumber message that SetNumber sends, each filling the number
    // into its own text.
    new TNumberText(this, kPageControl);
    new TNumberText(this, kLastPageControl);
}

const TResponseTable& TPrinterAbortDlg::GetResponseTable() const
{
    static const TResponseEntry entries[] = {OnCommand(IDCANCEL, &TPrinterAbortDlg::CmCancelJob)};
    static const TResponseTable table{&TDialog::Table(), entries, std::size(entries)};
    return table;
}

void TPrinterAbortDlg::CmCancelJob()
{
    // Only marks the job; printing stops when the abort procedure is next called with this DC.
    gUserAbortDC = printerDC_;
    if (HWND cancel = GetDlgItem(GetHandle(), IDCANCEL))
        ::EnableWindow(cancel, FALSE);
}

void TPrinterAbortDlg::SetNumber(uint32_t control, int number)
{
    SendDlgItemMessageA(GetHandle(), static_cast<int>(control), kSetNumber, static_cast<WPARAM>(number), 0);
}

// ---- The printer.

TPrinter::TPrinter()
{
    // The default printer's names and mode, when there is one.
    const uint32_t flags = data_.Flags;
    // With no flags, GetDefaultPrinter asks for names and mode but no DC. Its result is ignored:
    // without a default printer Device stays empty and CreatePrinterDC returns null.
    data_.Flags = 0;
    TPrintDialog(nullptr, data_).GetDefaultPrinter();
    data_.Flags = flags;
}

void TPrinter::Setup(TWindow* owner)
{
    const uint32_t flags = data_.Flags;
    data_.Flags = PD_PRINTSETUP;
    TPrintDialog(owner ? owner->GetHandle() : nullptr, data_).Execute();
    // Restores the caller's flags, which Execute may have overwritten, while a newly chosen
    // printer stays in data_.
    data_.Flags = flags & ~PD_PRINTSETUP;
}

HDC TPrinter::CreatePrinterDC() const
{
    if (data_.Device.empty())
        return nullptr;
    // The stored mode carries the user's settings into the new DC, which the caller must delete.
    return printingCalls().createDC(data_.Driver.c_str(), data_.Device.c_str(), data_.Output.c_str(),
                                    data_.DevMode.Get());
}

uint32_t printerErrorMessage(int error)
{
    switch (error) {
    case SP_OUTOFDISK: return kOutOfDisk;
    case SP_OUTOFMEMORY: return kOutOfMemory;
    default: return kGeneralError;
    }
}

void TPrinter::ReportError(TWindow* window, TPrintout&)
{
    // A cancelled job was the user's own choice.
    if (error_ > 0 || error_ == SP_APPABORT || error_ == SP_USERABORT) {
        if (error_ <= 0)
            error_ = 0;
        return;
    }
    const std::string text = loadResourceString(printerErrorMessage(error_));
    showModalBox(window ? window->GetHandle() : nullptr, text.c_str(), loadResourceString(kPrinterErrorCaption),
                 MB_OK | MB_ICONSTOP);
    error_ = 0;
}
