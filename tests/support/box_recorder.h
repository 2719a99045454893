// Test support: records every modal box instead of showing it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct RecordedBox {
    std::string text;
    std::string caption;   // empty for the system's default caption
    bool defaultCaption;
    UINT style;
};

// Installs itself as the modal box function for its lifetime and collects
// the boxes shown meanwhile. Boxes answer the scripted answers in order,
// then IDOK.
class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    const std::vector<RecordedBox>& boxes() const;
    void clear();
    // The answer of the next box not yet answered by an earlier script entry
    // (IDYES, IDNO, IDCANCEL, ...).
    void answerNext(int answer);
};

// The folder of the running test program, with a trailing backslash.
std::string testProgramDir();
