// Test support for the project object.
#include "tests/compcore/project/project_fixture.h"

#include "compcore/project/project_paths.h"
#include "platform/services/busy_lines.h"
#include "platform/services/modal_box.h"
#include "platform/services/shell_settings.h"

#include <cstring>

ProjectFolder::ProjectFolder()
{
    gFactoryProjectPath = folder_.file("factory.vrp");
    gDefaultProjectPath = folder_.file("default.vrp");
    lstrcpynA(gExeDir, folder_.path().c_str(), MAX_PATH);
}

ProjectFolder::~ProjectFolder()
{
    gFactoryProjectPath.clear();
    gDefaultProjectPath.clear();
}

namespace {
int gAnswer = IDOK;
std::vector<ShownBox> gShown;

int answerBox(HWND, const char* text, const char* caption, UINT style)
{
    gShown.push_back({text ? text : "", caption ? caption : "", style});
    return gAnswer;
}

std::vector<std::string> gLines;
void keepLine(const char* text)
{
    gLines.push_back(text);
}
} // namespace

ScriptedBoxes::ScriptedBoxes(int answer)
{
    gAnswer = answer;
    gShown.clear();
    setModalBoxFunction(answerBox);
}

ScriptedBoxes::~ScriptedBoxes()
{
    gShown.clear();
}

const std::vector<ShownBox>& ScriptedBoxes::shown() const
{
    return gShown;
}

BusyLineLog::BusyLineLog()
{
    gLines.clear();
    setBusyLineSink(keepLine);
}

BusyLineLog::~BusyLineLog()
{
    setBusyLineSink(nullptr);
}

const std::vector<std::string>& BusyLineLog::lines() const
{
    return gLines;
}

// Keeps the window that was installed before, and the destructor puts it back, so nested fakes
// must end in reverse order.
FakeMainWindow::FakeMainWindow() : previous_(setProjectMainWindow(this)) {}

FakeMainWindow::~FakeMainWindow()
{
    setProjectMainWindow(previous_);
}

void FakeMainWindow::visitChildren(const std::function<void(ProjectChildWindow&)>& visit)
{
    for (FakeChild& child : children)
        visit(child);
}

std::string profileValue(const std::string& path, const char* section, const char* key)
{
    char value[4096];
    // The default text tells an absent key from one with an empty value.
    GetPrivateProfileStringA(section, key, "<missing>", value, sizeof value, path.c_str());
    return value;
}
