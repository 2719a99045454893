// Tests: the in-memory editor behind the editor finder (see in_memory_editor.h).
#include "tests/support/in_memory_editor.h"

#include "compcore/input/source_editors.h"

#include <windows.h>

#include <cstdint>
#include <memory>

namespace {

// Serves lines from its own strings, so a pointer from lockLine stays valid as long as the editor
// lives and unlockLine has nothing to release. A line past the end reads as empty. The count is
// cut to 16 bits, so tests should stay below 65536 lines.
class InMemoryEditor : public SourceEditorView {
public:
    InMemoryEditor(std::string name, std::vector<std::string> lines)
        : name_(std::move(name)), lines_(std::move(lines)) {}
    uint16_t lineCount() const override { return static_cast<uint16_t>(lines_.size()); }
    const char* lockLine(uint16_t line) override { return line < lines_.size() ? lines_[line].c_str() : ""; }
    void unlockLine(uint16_t) override {}
    const char* fileName() const override { return name_.c_str(); }
    bool isModified() const override { return modified; }

    bool debugEditor = false;
    bool modified = false;

private:
    std::string name_;
    std::vector<std::string> lines_;
};

// One editor plays all the roles, but it is the debug editor only once flagged as such.
class InMemoryFinder : public SourceEditorFinder {
public:
    SourceEditorView* activeEditor() override { return editor.get(); }
    SourceEditorView* debugEditor() override { return editor && editor->debugEditor ? editor.get() : nullptr; }
    SourceEditorView* executionEditor() override { return editor.get(); }
    bool isModifiedInEditor(const char* path) override
    {
        // With no file set nothing counts as modified; otherwise the names are compared without
        // regard to case.
        return !modifiedFile.empty() && lstrcmpiA(modifiedFile.c_str(), path) == 0;
    }

    std::unique_ptr<InMemoryEditor> editor;
    std::string modifiedFile;
};

// Registers the finder on each call, so a setter takes effect even after another finder was
// installed.
InMemoryFinder& finder()
{
    static InMemoryFinder instance;
    setSourceEditorFinder(&instance);
    return instance;
}

}  // namespace

// A new editor starts with both flags false, and the previous one is destroyed along with pointers
// taken from it.
void setInMemoryEditor(const char* fileName, const std::vector<std::string>& lines)
{
    if (fileName)
        finder().editor = std::make_unique<InMemoryEditor>(fileName, lines);
    else
        finder().editor.reset();
}

void setInMemoryDebugEditor(bool modified)
{
    InMemoryFinder& f = finder();
    // Needs setInMemoryEditor first; without an editor the call does nothing.
    if (!f.editor)
        return;
    f.editor->debugEditor = true;
    f.editor->modified = modified;
}

void setInMemoryModifiedFile(const char* path)
{
    // Null clears the name.
    finder().modifiedFile = path ? path : "";
}
