// Test support: the modal box recorder and the test program's folder.
#include "tests/support/box_recorder.h"

#include "platform/services/modal_box.h"

namespace {

std::vector<RecordedBox> gRecordedBoxes;

int recordBox(HWND, const char* text, const char* caption, UINT style)
{
    gRecordedBoxes.push_back({text ? text : "", caption ? caption : "", caption == nullptr, style});
    return IDOK;
}

} // namespace

BoxRecorder::BoxRecorder()
{
    gRecordedBoxes.clear();
    setModalBoxFunction(recordBox);
}

BoxRecorder::~BoxRecorder()
{
    gRecordedBoxes.clear();
}

const std::vector<RecordedBox>& BoxRecorder::boxes() const
{
    return gRecordedBoxes;
}

void BoxRecorder::clear()
{
    gRecordedBoxes.clear();
}

std::string testProgramDir()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, length);
    return dir.substr(0, dir.find_last_of('\\') + 1);
}
