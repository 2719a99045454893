// The communications options dialog, which edits the current target-link
// options, and the discovery dialog that lists the loaders answering on the
// network.
#pragma once

#include "compcore/project/option_records.h"
#include "compcore/project/tc_options.h"
#include "gui/app/options/options_dialog.h"
#include "platform/owl/controls.h"

#include <cstdint>
#include <string>

constexpr uint32_t kCommOptionsHelp = 0x1000D00;

// The discovery calls of the link; tests replace them to inject replies.
struct DiscoveryCalls {
    void (*start)(uint16_t port);
    void (*poll)(char* name, char* address, char* port, char* status, char* mac);
    void (*end)();
};
DiscoveryCalls setDiscoveryCalls(const DiscoveryCalls& calls);
// The link's own calls.
DiscoveryCalls linkDiscoveryCalls();

// The processor check: its click writes the note beside it.
class TDSRCheckButton : public TCheckBox {
public:
    TDSRCheckButton(TWindow* parent, uint32_t id, uint32_t noteId);
    void writeNote();

protected:
    const TResponseTable& GetResponseTable() const override;
    void bnClicked();

private:
    uint32_t noteId_;
};

// The baud negotiation switch: its click writes the note beside it and
// enables the maximum negotiated baud rate while negotiation is on.
class TMBRCheckButton : public TCheckBox {
public:
    TMBRCheckButton(TWindow* parent, uint32_t id, uint32_t noteId);

protected:
    const TResponseTable& GetResponseTable() const override;
    void bnClicked();

private:
    uint32_t noteId_;
};

class cDlgTargetOpt : public cDialogOpt {
public:
    explicit cDlgTargetOpt(TWindow* parent);

protected:
    void SetupWindow() override;
    // Stores the choices; over TCP a wrong address or port keeps the
    // dialog open. Every press writes the project's link section.
    bool CanClose() override;
    const TResponseTable& GetResponseTable() const override;
    void cmDiscovery();
    // The radio buttons' enabler re-applies the enabling rules.
    void ceLinkKind(TCommandEnabler& enabler);

private:
    void applyEnabling();
    // The layout without network links: the TCP part hidden, the serial
    // part moved up into its place.
    void hideTcpPart();
    bool validTcpFields(uint16_t& port);

    TCOptionsType working_;
    LoaderBaudRates bauds_;
    TDSRCheckButton* dsrCheck_;
};

// The loaders that answer a discovery; a row chosen by Select or a double
// click is kept after the dialog closed.
class cDiscovery : public cDialogOpt {
public:
    explicit cDiscovery(TWindow* parent);
    ~cDiscovery() override;

    bool selected() const { return selected_; }
    const std::string& name() const { return texts_[0]; }
    const std::string& address() const { return texts_[1]; }
    const std::string& port() const { return texts_[2]; }
    int rowCount() const { return rows_; }

protected:
    void SetupWindow() override;
    const TResponseTable& GetResponseTable() const override;
    LRESULT evTimer(WPARAM, LPARAM);
    LRESULT evNotify(WPARAM, LPARAM);
    void cmSelect();

private:
    HWND list() const { return item(101); }
    bool listed(const char* address) const;

    int ticks_ = 0;
    int rows_ = 0;
    bool selected_ = false;
    bool timerOn_ = false;
    std::string texts_[5];
};

// Command 96: after the dialog a change between serial and TCP marks the
// BIOS stale, and a TCP link shows its settings in the status bar.
void runCommunicationsOptions(TWindow* parent);
