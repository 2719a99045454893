// Test support for printing: a fake printer driver and print dialog behind
// the printing seam, which answer as a user and a driver would and record
// what they were asked; the records of a page drawn into a metafile.
#pragma once

#include "platform/owl/printer.h"

#include <windows.h>

#include <string>
#include <vector>

// What the fake print dialog answers when it is shown (not for the default
// printer, which it always returns).
struct DialogAnswer {
    bool ok = true;
    uint32_t setFlags = 0;     // added to the flags it was given
    uint32_t clearFlags = 0;   // taken from them
    int fromPage = 0;          // with PD_PAGENUMS
    int toPage = 0;
    int copies = 1;
    DWORD error = 0;           // the extended error when not ok
    bool choosesDriverMode = false;   // the user picks the driver's device mode
};

// A shown dialog as the fake saw it.
struct DialogSeen {
    uint32_t flags;
    int fromPage;
    int toPage;
    int minPage;
    int maxPage;
    std::vector<uint8_t> devMode;   // the bytes of the device mode handed in
};

// Installs the fake while it lives. Its printer is "Test Printer" with a
// device mode of 164 bytes (156 and 8 of driver data); with no printer the
// default printer cannot be found (PDERR_NODEFAULTPRN).
class FakePrinting {
public:
    explicit FakePrinting(bool hasPrinter = true);
    ~FakePrinting();
    FakePrinting(const FakePrinting&) = delete;
    FakePrinting& operator=(const FakePrinting&) = delete;

    static FakePrinting* current;

    bool hasPrinter;
    DialogAnswer answer;
    int copiesPerPass = 1;   // 0: the driver refuses SETCOPYCOUNT
    std::vector<DialogSeen> dialogs;
    std::vector<int> copyCountSizes;   // the input size of each SETCOPYCOUNT
    std::vector<int> copyCounts;
    int startDocs = 0;
    int startPages = 0;
    int endPages = 0;
    int endDocs = 0;
    std::vector<uint8_t> driverDevMode;   // the device mode the driver gives

private:
    const PrintingCalls* previous_;
    FakePrinting* previousCurrent_;
};

// A device mode of dmSize 156 and 8 bytes of driver data for a device.
std::vector<uint8_t> makeDevMode(const char* device, uint8_t driverByte, short orientation = DMORIENT_PORTRAIT);

// A text run or a fill recorded in a metafile.
struct TextRecord {
    int x;
    int y;
    std::string text;
};
struct FillRecord {
    RECT rect;
};
struct PageRecords {
    std::vector<TextRecord> texts;
    std::vector<FillRecord> fills;
};
// Closes the metafile context and reads its records.
PageRecords readRecords(HDC metafile);

// A PostScript printer of Wine's driver installed in the test prefix as the
// default printer while it lives (from the fixture's own description), and
// removed afterwards. installed() is false when Wine refused it.
class InstalledPrinter {
public:
    InstalledPrinter();
    ~InstalledPrinter();
    InstalledPrinter(const InstalledPrinter&) = delete;
    InstalledPrinter& operator=(const InstalledPrinter&) = delete;
    bool installed() const { return installed_; }
    static constexpr const char* kName = "Vireon Test Printer";

private:
    bool installed_ = false;
    std::string previousDefault_;
};

// The lines "line 0" to "line COUNT-1", each followed by TAIL: a text of
// known line count for paging.
std::vector<std::string> numberedLines(int count, const std::string& tail = {});
