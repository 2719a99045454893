// Places the layout takes from an editor to keep one of its rules (the
// icons' row seen, captions clear of the debug windows at a stop, captions
// inside a smaller main window) come back once the rule no longer needs
// them, unless the user moved the editor in between: then the user's place
// stays. Judged by the editors' rectangles against a model of where each
// belongs.
#include "tests/gui/app/debugger/execution_view_fixture.h"
#include "tests/gui/app/debugger/window_layout_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr unsigned kCascade = 24361;
constexpr unsigned kTileHorizontally = 99;
constexpr unsigned kArrangeIcons = 102;

// What took the place.
enum class Rule {
    kArrangeIcons,        // Arrange Icons shortened an editor over the icons' row
    kTileBesideIcons,     // Tile left the icons' row free
    kCascadeBesideIcons,  // Cascade left the icons' row free
    kDebugWindows,        // a stop brought a caption out from under the debug windows
    kSmallerMainWindow,   // a stop brought a caption inside the smaller main window
};

// How the need ends (or, for the last, does not: another icon stays in the
// row).
enum class End { kIconRestored, kIconClosed, kLeaveDebugging, kMainWindowLarger, kOtherIconLeft };

struct TakenCase {
    SIZE screen;
    Rule rule;
};

const char* ruleName(Rule rule)
{
    static const char* const names[] = {"ArrangeIcons", "TileBesideIcons", "CascadeBesideIcons", "DebugWindows",
                                        "SmallerMainWindow"};
    return names[static_cast<int>(rule)];
}

const char* endName(End end)
{
    static const char* const names[] = {"the icon restored", "the icon closed", "Leave Debugging",
                                        "the main window larger", "one of two icons restored"};
    return names[static_cast<int>(end)];
}

// The ends that end each rule's need.
std::vector<End> endsOf(Rule rule)
{
    switch (rule) {
    case Rule::kDebugWindows: return {End::kLeaveDebugging};
    case Rule::kSmallerMainWindow: return {End::kMainWindowLarger};
    default: return {End::kIconRestored, End::kIconClosed, End::kOtherIconLeft};
    }
}

class TakenPlacesTest : public ExecutionViewTest, public testing::WithParamInterface<TakenCase> {
protected:
    void TearDown() override
    {
        endCase();
        ExecutionViewTest::TearDown();
    }
    cEditFrame* openFile()
    {
        const std::string name = "part" + std::to_string(count_++) + ".c";
        folder.addFile(name, longSource().c_str());
        window_->openFile(folder.file(name).c_str(), 1);
        pump();
        cEditFrame* editor = cEditFrame::findByFileName(folder.file(name).c_str());
        EXPECT_NE(editor, nullptr);
        opened_.push_back(editor);
        return editor;
    }
    void command(unsigned id)
    {
        ::SendMessageA(window_->GetHandle(), WM_COMMAND, id, 0);
        pump();
    }
    RECT clientArea() const
    {
        RECT area{};
        GetClientRect(window_->GetHandle(), &area);
        return area;
    }
    static void place(cEditFrame* editor, const RECT& at)
    {
        ::MoveWindow(editor->GetHandle(), at.left, at.top, at.right - at.left, at.bottom - at.top, TRUE);
        pump();
    }
    void endCase()
    {
        if (window_->debugMode() != 0)
            window_->setDebugMode(0);
        for (int which = 0; which < kDebugWindowCount; ++which)
            if (cFrame* debug = window_->debugFrame(static_cast<DebugWindow>(which)); debug && debug->GetHandle())
                ::SendMessageA(debug->GetHandle(), WM_CLOSE, 0, 0);
        pump();
        for (cEditFrame* editor : opened_) {
            editor->Destroy();
            delete editor;
        }
        opened_.clear();
        if (frame) {
            frame->Destroy();
            delete frame;
            frame = nullptr;
        }
        gDebugEditor = nullptr;
        view = nullptr;
        for (int which = 0; which < kDebugWindowCount; ++which)
            window_->placement(static_cast<DebugWindow>(which)).init(0);
        pump();
    }

    // The editors whose places the rule takes, and where each belongs once
    // the rule no longer needs it (before the user moves one).
    struct Taken {
        std::vector<cEditFrame*> editors;
        std::vector<RECT> own;
        cEditFrame* icon = nullptr;
    };

    // The icon whose end is tried, and a second one left in the row when
    // the case asks for it, minimised.
    cEditFrame* minimiseIcons(Taken& taken, End end)
    {
        taken.icon = openFile();
        cEditFrame* other = end == End::kOtherIconLeft ? openFile() : nullptr;
        for (cEditFrame* icon : {taken.icon, other})
            if (icon)
                ::SendMessageA(icon->GetHandle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        pump();
        return taken.icon;
    }

    Taken take(const TakenCase& c, End end)
    {
        Taken taken;
        const RECT area = clientArea();
        const LONG w = area.right;
        const LONG h = area.bottom;
        switch (c.rule) {
        case Rule::kArrangeIcons: {
            cEditFrame* editor = openFile();
            // The user sized it over the whole client.
            place(editor, area);
            minimiseIcons(taken, end);
            command(kArrangeIcons);
            taken.editors = {editor};
            taken.own = {area};
            break;
        }
        case Rule::kTileBesideIcons: {
            taken.editors = {openFile(), openFile()};
            minimiseIcons(taken, end);
            command(kTileHorizontally);
            // Without the icon two editors tiled in rows share the whole
            // client: each gets the row its tile lies in.
            const RECT upper{0, 0, w, h / 2};
            const RECT lower{0, h / 2, w, h};
            for (cEditFrame* editor : taken.editors)
                taken.own.push_back(placeInParent(editor->GetHandle()).top == 0 ? upper : lower);
            break;
        }
        case Rule::kCascadeBesideIcons: {
            taken.editors = {openFile(), openFile()};
            minimiseIcons(taken, end);
            command(kCascade);
            // Two editors cascaded over the whole client: of one size, the
            // first at its upper left corner, the second a step (as far as
            // beside the icon) right of and below it, reaching the lower
            // right corner.
            RECT first = placeInParent(taken.editors[0]->GetHandle());
            RECT second = placeInParent(taken.editors[1]->GetHandle());
            const bool firstIsUpper = first.top <= second.top;
            if (!firstIsUpper)
                std::swap(first, second);
            const LONG stepX = second.left - first.left;
            const LONG stepY = second.top - first.top;
            const RECT upper{0, 0, w - stepX, h - stepY};
            const RECT lower{stepX, stepY, w, h};
            taken.own = firstIsUpper ? std::vector<RECT>{upper, lower} : std::vector<RECT>{lower, upper};
            break;
        }
        case Rule::kDebugWindows: {
            openDebugEditor();
            cEditFrame* editor = openFile();
            // Under the register window: no stretch of its caption seen at a stop.
            const RECT users{w - 190, 10, w - 10, h / 3};
            place(editor, users);
            watchAndOutput("hello\r\n");
            window_->openRegisterWindow(kCreateWindow);
            window_->openAssemblyWindow(kCreateWindow);
            pump();
            stopAt(30);
            taken.editors = {editor};
            taken.own = {users};
            break;
        }
        case Rule::kSmallerMainWindow: {
            openDebugEditor();
            cEditFrame* editor = openFile();
            const RECT users{w - 250, 20, w - 10, h / 2};
            place(editor, users);
            watchAndOutput("hello\r\n");
            stopAt(30);
            // Two thirds as large: the editor lies wholly past the right edge.
            screen(c.screen.cx * 2 / 3, c.screen.cy * 2 / 3);
            stopAt(40);
            taken.editors = {editor};
            taken.own = {users};
            break;
        }
        }
        return taken;
    }

    void finish(End end, const TakenCase& c, cEditFrame* icon)
    {
        switch (end) {
        case End::kIconRestored:
        case End::kOtherIconLeft:
            ::SendMessageA(icon->GetHandle(), WM_SYSCOMMAND, SC_RESTORE, 0);
            pump();
            break;
        case End::kIconClosed:
            opened_.erase(std::find(opened_.begin(), opened_.end(), icon));
            ::SendMessageA(icon->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
            pump();
            break;
        case End::kLeaveDebugging:
            window_->setDebugMode(0);
            pump();
            break;
        case End::kMainWindowLarger:
            screen(c.screen.cx, c.screen.cy);
            break;
        }
    }

    std::vector<cEditFrame*> opened_;
    int count_ = 0;
};

TEST_P(TakenPlacesTest, EachPlaceComesBackOnceItsRuleNoLongerNeedsItUnlessTheUserMovedTheEditor)
{
    const TakenCase& c = GetParam();
    for (End end : endsOf(c.rule))
        for (bool moved : {false, true}) {
            SCOPED_TRACE(std::string(endName(end)) + (moved ? ", the editor moved by the user before" : ""));
            screen(c.screen.cx, c.screen.cy);
            Taken taken = take(c, end);
            ASSERT_FALSE(taken.editors.empty());
            // The rule took the place.
            for (size_t index = 0; index < taken.editors.size(); ++index) {
                const RECT now = placeInParent(taken.editors[index]->GetHandle());
                EXPECT_FALSE(EqualRect(&now, &taken.own[index]))
                    << describeWindow(taken.editors[index]->GetHandle()) << " not moved from " << describe(now);
            }
            // The model: the place each editor belongs at afterwards; while
            // an icon stays in the row, the one the rule gave.
            std::vector<RECT> expected = taken.own;
            if (end == End::kOtherIconLeft)
                for (size_t index = 0; index < taken.editors.size(); ++index)
                    expected[index] = placeInParent(taken.editors[index]->GetHandle());
            if (moved) {
                const RECT users{10, 10, 310, 190};
                place(taken.editors.front(), users);
                expected.front() = users;
            }
            finish(end, c, taken.icon);
            for (size_t index = 0; index < taken.editors.size(); ++index) {
                const RECT now = placeInParent(taken.editors[index]->GetHandle());
                EXPECT_TRUE(EqualRect(&now, &expected[index]))
                    << describeWindow(taken.editors[index]->GetHandle()) << " at " << describe(now) << ", not "
                    << describe(expected[index]);
            }
            endCase();
        }
}

std::vector<TakenCase> takenCases()
{
    const SIZE screens[] = {{800, 600}, {1024, 768}, {1366, 768}, {1920, 1080}};
    const Rule rules[] = {Rule::kArrangeIcons, Rule::kTileBesideIcons, Rule::kCascadeBesideIcons, Rule::kDebugWindows,
                          Rule::kSmallerMainWindow};
    std::vector<TakenCase> cases;
    for (const SIZE& screen : screens)
        for (Rule rule : rules)
            cases.push_back(TakenCase{screen, rule});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Screens, TakenPlacesTest, testing::ValuesIn(takenCases()),
                         [](const testing::TestParamInfo<TakenCase>& info) {
                             return std::to_string(info.param.screen.cx) + "x" +
                                    std::to_string(info.param.screen.cy) + ruleName(info.param.rule);
                         });

} // namespace
