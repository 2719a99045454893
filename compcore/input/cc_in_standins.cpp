// STAND-INS of the reading head (see cc_in_standins.h). Each replacing part
// deletes its entries here.
#include "compcore/input/cc_in_standins.h"

#include "compcore/driver/bios_reload.h"
#include "compcore/input/char_class.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_expansion.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// --- Source input: what the line supplier and the library master need ------

namespace {

// Serves a fixed text from memory. The pointers from lockLine and fileName point into its own
// strings, so unlocking has nothing to release and they last only as long as the object.
class InMemoryEditor : public SourceEditorView {
public:
    InMemoryEditor(std::string name, std::vector<std::string> lines)
        : name_(std::move(name)), lines_(std::move(lines)) {}
    // The count is narrowed to 16 bits, so the text must stay within 65,535 lines.
    uint16_t lineCount() const override { return static_cast<uint16_t>(lines_.size()); }
    const char* lockLine(uint16_t line) override { return line < lines_.size() ? lines_[line].c_str() : ""; }
    void unlockLine(uint16_t) override {}
    const char* fileName() const override { return name_.c_str(); }
    bool isModified() const override { return modified_; }

    bool debugEditor = false;
    bool modified_ = false;

private:
    std::string name_;
    std::vector<std::string> lines_;
};

std::unique_ptr<InMemoryEditor> gStandInEditor;
std::string gStandInModifiedFile;
// Not owned: whoever registers a finder keeps it alive while it is set.
SourceEditorFinder* gSourceEditorFinder = nullptr;

}  // namespace

SourceEditorFinder* setSourceEditorFinder(SourceEditorFinder* finder)
{
    SourceEditorFinder* old = gSourceEditorFinder;
    gSourceEditorFinder = finder;
    return old;
}

SourceEditorView* findActiveEditor()
{
    // A registered finder has the last word; its null is returned as it is, without falling back
    // to the in-memory editor.
    return gSourceEditorFinder ? gSourceEditorFinder->activeEditor() : gStandInEditor.get();
}

SourceEditorView* findDebugEditor()
{
    if (gSourceEditorFinder)
        return gSourceEditorFinder->debugEditor();
    return gStandInEditor && gStandInEditor->debugEditor ? gStandInEditor.get() : nullptr;
}

SourceEditorView* findExecutionEditor()
{
    if (gSourceEditorFinder)
        return gSourceEditorFinder->executionEditor();
    return gStandInEditor.get();
}

bool isModifiedInEditor(const char* path)
{
    if (gSourceEditorFinder)
        return path && gSourceEditorFinder->isModifiedInEditor(path);
    // Compares with the separately set file name, not with the in-memory editor's modified_ flag.
    // An empty name means no file is modified.
    return !gStandInModifiedFile.empty() && lstrcmpiA(gStandInModifiedFile.c_str(), path) == 0;
}

void setStandInEditor(const char* fileName, const std::vector<std::string>& lines)
{
    // The new editor starts with both flags false, so setStandInDebugEditor must be called again
    // after each replacement. Views handed out earlier end with the old editor.
    if (fileName)
        gStandInEditor = std::make_unique<InMemoryEditor>(fileName, lines);
    else
        gStandInEditor.reset();
}

void setStandInDebugEditor(bool modified)
{
    // Without an in-memory editor the call has no effect, so setStandInEditor has to come first.
    if (!gStandInEditor)
        return;
    gStandInEditor->debugEditor = true;
    gStandInEditor->modified_ = modified;
}

void setStandInModifiedFile(const char* path)
{
    gStandInModifiedFile = path ? path : "";
}


// --- Emit caches, origin directives and the image log ---------------------

void clearNamedEmitCaches()
{
}
