// Printing: the printer with its dialog data, the print dialog, printer
// contexts, the printout a job asks for its pages, the abort dialog shown
// while a job runs, and one seam through which every call that reaches the
// printer driver passes.
#pragma once

#include "platform/owl/dc.h"
#include "platform/owl/dialog.h"
#include "platform/owl/geometry.h"

#include <windows.h>
#include <cderr.h>
#include <commdlg.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// ---- The printing seam: the common print dialog, printer contexts and the
// ---- driver's job calls. Tests replace it to answer as a user or a driver
// ---- would; the default makes the real calls.
struct PrintingCalls {
    BOOL (*printDialog)(PRINTDLGA* data);
    DWORD (*dialogError)();   // CommDlgExtendedError after a failed dialog
    HDC (*createDC)(const char* driver, const char* device, const char* port, const DEVMODEA* mode);
    int (*escape)(HDC dc, int escape, int inSize, const char* in, void* out);
    int (*startDoc)(HDC dc, const DOCINFOA* info);
    int (*startPage)(HDC dc);
    int (*endPage)(HDC dc);
    int (*endDoc)(HDC dc);
    int (*abortDoc)(HDC dc);
};
// Installs the calls (null: the real ones); returns those installed before.
const PrintingCalls* setPrintingCalls(const PrintingCalls* calls);
const PrintingCalls& printingCalls();
// The real calls.
const PrintingCalls& realPrintingCalls();

// The error a printer raises when it gets no device context: its message
// number is the printer error text of the language library.
class TXPrinter : public std::runtime_error {
public:
    static constexpr uint32_t kMessage = 32742;
    TXPrinter() : std::runtime_error("no printer device context") {}
};

// A device mode of its true size (dmSize + dmDriverExtra bytes); empty when
// there is none.
class TDevMode {
public:
    TDevMode() = default;
    explicit TDevMode(const DEVMODEA* mode);
    bool Empty() const { return bytes_.empty(); }
    const DEVMODEA* Get() const { return Empty() ? nullptr : reinterpret_cast<const DEVMODEA*>(bytes_.data()); }
    DEVMODEA* Get() { return Empty() ? nullptr : reinterpret_cast<DEVMODEA*>(bytes_.data()); }
    size_t Size() const { return bytes_.size(); }
    // The device the mode belongs to ("" when empty).
    std::string DeviceName() const;
    // DMORIENT_PORTRAIT unless the mode says landscape.
    int Orientation() const;
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// A printer context made by the printer or the print dialog, deleted with
// the object.
class TPrintDC : public TDC {
public:
    explicit TPrintDC(HDC dc) : TDC(dc) {}
    ~TPrintDC() override;
};

class TPrintDialog {
public:
    // What the print dialog shows and returns.
    struct TData {
        uint32_t Flags = PD_RETURNDC;
        int FromPage = 1;
        int ToPage = 1;
        int MinPage = 1;
        int MaxPage = 1;
        int Copies = 1;
        std::string Driver;
        std::string Device;
        std::string Output;
        TDevMode DevMode;
        DWORD Error = 0;   // the dialog's extended error of the last run

        // The device context the last run returned (null when none); the
        // caller owns it.
        HDC TakeDC();
        void ClearDevice();

    private:
        friend class TPrintDialog;
        HDC dc_ = nullptr;
    };

    TPrintDialog(HWND owner, TData& data) : owner_(owner), data_(data) {}

    // Runs the common dialog on the data (its flags decide which); true when
    // the user (or the defaults) answered OK. The device names and mode
    // come back into the data.
    bool Execute();
    // The default printer's names and mode, without showing anything, and
    // a context for it when the data asks for one.
    bool GetDefaultPrinter();

private:
    HWND owner_;
    TData& data_;
};

class TPrinter;

// What a job prints: one object per print or preview, asked for its pages.
class TPrintout {
public:
    explicit TPrintout(const char* title) : title_(title ? title : "") {}
    virtual ~TPrintout() = default;
    TPrintout(const TPrintout&) = delete;
    TPrintout& operator=(const TPrintout&) = delete;

    const char* GetTitle() const { return title_.c_str(); }
    virtual void SetPrintParams(TDC* dc, TSize pageSize)
    {
        dc_ = dc;
        pageSize_ = pageSize;
    }
    virtual void GetDialogInfo(int& minPage, int& maxPage, int& fromPage, int& toPage);
    virtual void BeginPrinting() {}
    virtual void EndPrinting() {}
    virtual void BeginDocument(int, int, unsigned) {}
    virtual void EndDocument() {}
    virtual bool HasPage(int page) { return page == 1; }
    virtual void PrintPage(int page, TRect& rect, unsigned flags) = 0;

    TDC* GetDC() const { return dc_; }
    TSize GetPageSize() const { return pageSize_; }

    // The flags of PrintPage: the page is printed, and banded.
    static constexpr unsigned kPrintFlags = 0x3;

private:
    std::string title_;
    TDC* dc_ = nullptr;
    TSize pageSize_;
};

// The dialog shown while a job runs: "Now printing Page %d of" (control 104)
// and the last page (105), both fed by kSetNumber, and Cancel, which ends
// the job at its next page.
class TPrinterAbortDlg : public TDialog {
public:
    static constexpr uint32_t kTemplate = 32599;
    static constexpr uint32_t kPageControl = 104;
    static constexpr uint32_t kLastPageControl = 105;
    // Sent to a number control: wParam is the number put into its text.
    static constexpr UINT kSetNumber = 0x464;

    TPrinterAbortDlg(TWindow* parent, HDC printerDC);
    const TResponseTable& GetResponseTable() const override;
    void CmCancelJob();
    // Puts the number into the control's text (its "%d").
    void SetNumber(uint32_t control, int number);

private:
    HDC printerDC_;
};

// The context whose job the user cancelled (null: none); the abort
// procedure clears it when it stops the job.
extern HDC gUserAbortDC;
// The abort procedure of every job: dispatches the waiting messages; false
// (stop) when the user cancelled this job, else true while there is no error
// or the disk is full.
BOOL CALLBACK printerAbortProc(HDC dc, int error);

class TPrinter {
public:
    TPrinter();
    virtual ~TPrinter() = default;
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // Runs a print job of the printout for the window; true when it ended
    // well.
    virtual bool Print(TWindow* window, TPrintout& printout, bool prompt) = 0;
    // The print set-up dialog owned by the window.
    virtual void Setup(TWindow* owner);
    // Shows the error of the last job when it was not yet reported, then
    // counts it as reported.
    virtual void ReportError(TWindow* window, TPrintout& printout);

    TPrintDialog::TData& GetSetup() { return data_; }
    // The job's status: positive while it goes well, 0 or a driver's
    // negative code after a failure.
    int Error() const { return error_; }
    void SetError(int error) { error_ = error; }
    TSize GetPageSize() const { return pageSize_; }
    void SetPageSize(TSize size) { pageSize_ = size; }
    TRect GetPageRect() const { return pageRect_; }
    void SetPageRect(const TRect& rect) { pageRect_ = rect; }
    // Page margins in thousandths of an inch.
    const TRect& GetMargins() const { return margins_; }
    void SetMargins(const TRect& margins) { margins_ = margins; }

    // A context for the data's printer (driver, device, port and mode);
    // null when it cannot be made.
    HDC CreatePrinterDC() const;

protected:
    TPrintDialog::TData data_;
    int error_ = 0;
    TSize pageSize_;
    TRect pageRect_;
    TRect margins_;
};

// The language library's texts of the printer errors; the caption of their
// box.
uint32_t printerErrorMessage(int error);
constexpr uint32_t kPrinterErrorCaption = 32746;
