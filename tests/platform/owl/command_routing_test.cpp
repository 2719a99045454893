// Commands and enablers travel from the focused view up to the application;
// exceptions wait until the dispatch has returned; a window closing itself
// is deleted afterwards.
#include "platform/owl/application.h"
#include "platform/owl/frame.h"
#include "platform/owl/pending_exception.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A small application is built from nested windows: a view in an MDI child, in a client, in a
// frame, with the application object above them. Their response tables map command ids to
// handlers, and most handlers only append a name to gCalls. The fixture creates the windows in
// order and gives the view the focus. Commands are then sent or posted to the frame, not to the
// view, so the names in gCalls show how far the routing searched before a handler answered.
std::vector<std::string> gCalls;

// Commands 101-105 are handled at the levels below, each by the lowest level
// first; 106 by nobody; 107 has an enabler that disables and checks it.
class View : public TWindow {
public:
    explicit View(TWindow* parent) : TWindow(parent) {}
    static const TResponseTable& Table()
    {
        // Both objects are static because the function returns a reference to the table, which in
        // turn is given the address of the entries.
        static const TResponseEntry entries[] = {OnCommand(101, &View::cm101), OnCommand(110, &View::cmThrow)};
        static const TResponseTable table{&TWindow::BaseTable(), entries, std::size(entries)};
        return table;
    }
    const TResponseTable& GetResponseTable() const override { return Table(); }
    void cm101() { gCalls.push_back("view 101"); }
    void cmThrow() { throw std::runtime_error("from the view"); }
};

class Child : public TMDIChild {
public:
    Child(TMDIClient& client, bool* deleted) : TMDIChild(client, "child"), deleted_(deleted) {}
    // A deleted object cannot be asked whether it is gone, so the destructor reports through a
    // flag that lives in the fixture.
    ~Child() override { *deleted_ = true; }
    static const TResponseTable& Table()
    {
        // Neighbouring levels share an id: 101 is in view and child, 102 in child and client, 103
        // in client and frame, 104 in frame and application. If a level were skipped, the next one
        // would answer and the name would differ.
        static const TResponseEntry entries[] = {OnCommand(101, &Child::cm101), OnCommand(102, &Child::cm102),
                                                 OnCommand(111, &Child::cmClose)};
        static const TResponseTable table{&TWindow::BaseTable(), entries, std::size(entries)};
        return table;
    }
    const TResponseTable& GetResponseTable() const override { return Table(); }
    void cm101() { gCalls.push_back("child 101"); }
    void cm102() { gCalls.push_back("child 102"); }
    // Records whether the destructor has already run when CloseWindow returns, while this handler
    // is still on the stack.
    void cmClose()
    {
        CloseWindow();
        gCalls.push_back(*deleted_ ? "deleted inside" : "alive inside");
    }

private:
    bool* deleted_;
};

class Client : public TMDIClient {
public:
    static const TResponseTable& Table()
    {
        static const TResponseEntry entries[] = {OnCommand(102, &Client::cm102), OnCommand(103, &Client::cm103)};
        static const TResponseTable table{&TWindow::BaseTable(), entries, std::size(entries)};
        return table;
    }
    const TResponseTable& GetResponseTable() const override { return Table(); }
    void cm102() { gCalls.push_back("client 102"); }
    void cm103() { gCalls.push_back("client 103"); }
};

class Frame : public TDecoratedMDIFrame {
public:
    explicit Frame(TMDIClient& client) : TDecoratedMDIFrame("frame", client) {}
    static const TResponseTable& Table()
    {
        static const TResponseEntry entries[] = {OnCommand(103, &Frame::cm103), OnCommand(104, &Frame::cm104),
                                                 OnEnable(107, &Frame::ce107)};
        // The enabler for 107 has no command entry beside it, so the state of that item comes from
        // ce107 alone.
        static const TResponseTable table{&TWindow::BaseTable(), entries, std::size(entries)};
        return table;
    }
    const TResponseTable& GetResponseTable() const override { return Table(); }
    void cm103() { gCalls.push_back("frame 103"); }
    void cm104() { gCalls.push_back("frame 104"); }
    void ce107(TCommandEnabler& enabler)
    {
        enabler.Enable(false);
        enabler.SetCheck(1);
    }
};

class App : public TApplication {
public:
    static const TResponseTable& Table()
    {
        static const TResponseEntry entries[] = {OnCommand(104, &App::cm104), OnCommand(105, &App::cm105)};
        // The application is no window, so its table continues in the event handler's base table
        // instead of TWindow's.
        static const TResponseTable table{&TEventHandler::BaseTable(), entries, std::size(entries)};
        return table;
    }
    const TResponseTable& GetResponseTable() const override { return Table(); }
    void cm104() { gCalls.push_back("app 104"); }
    void cm105() { gCalls.push_back("app 105"); }
};

class CommandRoutingTest : public testing::Test {
protected:
    void SetUp() override
    {
        gCalls.clear();
        // The client has to exist first because the frame's constructor takes a reference to it.
        client = new Client;
        frame = new Frame(*client);
        app.SetMainWindow(frame);
        ASSERT_TRUE(frame->Create());
        frame->Show(SW_SHOWNORMAL);
        child = new Child(*client, &childDeleted);
        // The view starts without a parent and is handed to the child before the child is created.
        view = new View(nullptr);
        child->SetClientWindow(view);
        ASSERT_TRUE(child->Create());
        SetForegroundWindow(*frame);
        view->SetFocus();
        // Handles the messages that creation and focus changes left in the queue, so they do not
        // run in the middle of a test.
        app.PumpWaitingMessages();
    }

    // SendMessage returns only after the dispatch, so gCalls is complete when it is read. The
    // first name is the answer, and an empty list becomes "nobody".
    std::string route(uint32_t id)
    {
        gCalls.clear();
        frame->SendMessage(WM_COMMAND, id, 0);
        return gCalls.empty() ? "nobody" : gCalls.front();
    }

    App app;
    Client* client = nullptr;
    Frame* frame = nullptr;
    Child* child = nullptr;
    View* view = nullptr;
    bool childDeleted = false;
};

TEST_F(CommandRoutingTest, MenuCommandGoesFromTheFocusedViewUpToTheApplication)
{
    // The expected names hold only while the view has the focus, so the test stops here if the
    // desktop did not grant it.
    ASSERT_EQ(GetFocus(), view->GetHandle());
    const std::pair<uint32_t, const char*> rows[] = {
        {101, "view 101"}, {102, "child 102"}, {103, "client 103"},
        {104, "frame 104"}, {105, "app 105"},   {106, "nobody"},
    };
    for (const auto& [id, expected] : rows)
        EXPECT_EQ(route(id), expected) << "command " << id;
}

TEST_F(CommandRoutingTest, EnablersDisableUnhandledCommandsAndShowChecks)
{
    HMENU popup = CreatePopupMenu();
    for (uint32_t id = 101; id <= 107; ++id)
        AppendMenuA(popup, MF_STRING, id, "item");
    // Opening a popup is what runs the enablers; sending the message directly does this without
    // showing a menu.
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    for (uint32_t id = 101; id <= 105; ++id)
        EXPECT_FALSE(GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED) << "command " << id;
    // No level has an entry for 106, so the item is grayed without an enabler of its own.
    EXPECT_TRUE(GetMenuState(popup, 106, MF_BYCOMMAND) & MF_GRAYED);
    UINT state = GetMenuState(popup, 107, MF_BYCOMMAND);
    EXPECT_TRUE(state & MF_GRAYED);
    EXPECT_TRUE(state & MF_CHECKED);
    DestroyMenu(popup);
}

TEST_F(CommandRoutingTest, ExceptionFromAHandlerIsRethrownAfterTheDispatch)
{
    EXPECT_THROW(frame->SendMessage(WM_COMMAND, 110, 0), std::runtime_error);
    EXPECT_FALSE(hasPendingException());

    // A posted command is dispatched by the message loop, so here the exception comes out of the
    // pump instead of SendMessage.
    frame->PostMessage(WM_COMMAND, 110, 0);
    EXPECT_THROW(app.PumpWaitingMessages(), std::runtime_error);
    EXPECT_FALSE(hasPendingException());
    // Shows that routing still works after two exceptions have passed through it.
    EXPECT_EQ(route(101), "view 101");
}

TEST_F(CommandRoutingTest, ChildClosingItselfIsDeletedAfterItsHandler)
{
    // Posted so that the handler runs inside the pump, which has returned by the time the deletion
    // is checked.
    frame->PostMessage(WM_COMMAND, 111, 0);
    app.PumpWaitingMessages();
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0], "alive inside");
    EXPECT_TRUE(childDeleted);
    EXPECT_EQ(client->GetActiveMDIChild(), nullptr);
    // Only the view and the child handle 101; with the child closed, none of the remaining levels
    // has an entry.
    EXPECT_EQ(route(101), "nobody");
}

} // namespace
