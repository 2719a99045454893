// Test support: the modal box recorder and the test program's folder.
#include "tests/support/box_recorder.h"

#include "platform/services/modal_box.h"

#include <deque>

namespace {

// The box function is a plain function with no context argument, so what it records and answers
// lives here rather than in BoxRecorder. Recorders therefore share one state, and creating or
// destroying one empties it.
std::vector<RecordedBox> gRecordedBoxes;
std::deque<int> gScriptedAnswers;

int recordBox(HWND, const char* text, const char* caption, UINT style)
{
    gRecordedBoxes.push_back({text ? text : "", caption ? caption : "", caption == nullptr, style});
    if (gScriptedAnswers.empty())
        return IDOK;
    int answer = gScriptedAnswers.front();
    gScriptedAnswers.pop_front();
    return answer;
}

} // namespace

BoxRecorder::BoxRecorder()
{
    gRecordedBoxes.clear();
    gScriptedAnswers.clear();
    setModalBoxFunction(recordBox);
}

BoxRecorder::~BoxRecorder()
{
    gRecordedBoxes.clear();
    gScriptedAnswers.clear();
}

void BoxRecorder::answerNext(int answer)
{
    gScriptedAnswers.push_back(answer);
}

const std::vector<RecordedBox>& BoxRecorder::boxes() const
{
    return gRecordedBoxes;
}

void BoxRecorder::clear()
{
    // Scripted answers not yet used stay queued.
    gRecordedBoxes.clear();
}

std::string testProgramDir()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, length);
    // The + 1 keeps the backslash; with no backslash, npos + 1 wraps to 0 and the result is empty.
    return dir.substr(0, dir.find_last_of('\\') + 1);
}
