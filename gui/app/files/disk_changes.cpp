/*
 * Finds open files that were changed or removed on disk by something else and settles each case
 * with the user. One walk over the open buffers sorts them into lists, and the boxes come only
 * after it, so no reload happens while the buffers are being walked. Unedited files are asked
 * about together, edited ones singly, and removed ones are only reported. Each of these ends in a
 * reload or in accepting the disk state. Sources being debugged are left out of the lists and go
 * to tellChangedSinceCompile.
 */
#include "gui/app/files/disk_changes.h"

#include "gui/app/debugger/program_sources.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textstore/vrxfile.h"
#include "gui/textwin/vrxedit.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t kReloadQuestion = 5187;
constexpr uint32_t kChangedWithEditsQuestion = 5188;
constexpr uint32_t kRemovedText = 5189;
constexpr uint32_t kWarningCaption = 5001;

// True while a check runs, its boxes included.
bool gChecking = false;

// Set for the check's lifetime.
class Checking {
public:
    Checking() { gChecking = true; }
    ~Checking() { gChecking = false; }
    // A copy's destructor would clear the flag while the check is still running.
    Checking(const Checking&) = delete;
    Checking& operator=(const Checking&) = delete;
};

// The first window showing the text (its other windows follow it).
cTextEdit* editorOf(const cBufFile* buffer)
{
    for (cTextEdit* editor = gEditorWindows; editor; editor = editor->nextEditor())
        if (editor->fileBuffer() == buffer)
            return editor;
    return nullptr;
}

// One name to a line, each ended by a newline, for the boxes that list several files.
std::string namesOf(const std::vector<cBufFile*>& buffers)
{
    std::string names;
    for (const cBufFile* buffer : buffers)
        names += std::string(buffer->fileName()) + "\n";
    return names;
}

int ask(HWND owner, const std::string& text, UINT style)
{
    const std::string caption = loadResourceString(kWarningCaption);
    return showModalBox(owner, text.c_str(), caption.c_str(), style);
}

// Reloading goes through a window, so a buffer that no window shows is left as it is.
void reload(cBufFile* buffer)
{
    if (cTextEdit* editor = editorOf(buffer))
        editor->reloadFromDisk();
}

} // namespace

void checkFilesOnDisk(HWND owner)
{
    // A box below is itself an activation of the IDE when it closes.
    if (gChecking)
        return;
    const Checking checking;
    std::vector<cBufFile*> changed;
    std::vector<cBufFile*> withEdits;
    std::vector<cBufFile*> removed;
    for (cBufFile* buffer = gOpenBuffers; buffer; buffer = buffer->nextBuffer()) {
        const cBufFile::DiskChange change = buffer->diskChange();
        // A buffer without a window is passed over, since reload could do nothing for it.
        if (change == cBufFile::DiskChange::none || !editorOf(buffer))
            continue;
        // The order of the tests matters: a debugged source is never offered for reload, and a
        // removed file is reported as removed even when it has unsaved edits.
        if (isDebuggedSource(buffer->fileName()))
            tellChangedSinceCompile(buffer->fileName());
        else if (change == cBufFile::DiskChange::removed)
            removed.push_back(buffer);
        else if (buffer->isModified())
            withEdits.push_back(buffer);
        else
            changed.push_back(buffer);
    }
    if (!changed.empty()) {
        const std::string question = formatNumberedText(kReloadQuestion, namesOf(changed).c_str());
        const bool reloadThem =
            ask(owner, question, MB_YESNO | MB_ICONQUESTION) == IDYES;
        // After No the present disk state is accepted, so that the same change is not asked about
        // at the next activation.
        for (cBufFile* buffer : changed) {
            if (reloadThem)
                reload(buffer);
            else
                buffer->acceptDiskState();
        }
    }
    for (cBufFile* buffer : withEdits) {
        const std::string question = formatNumberedText(kChangedWithEditsQuestion, buffer->fileName());
        // No is the default button, because reloading would throw away the edits in the window.
        if (ask(owner, question, MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING) == IDYES)
            reload(buffer);
        else
            buffer->acceptDiskState();
    }
    if (!removed.empty()) {
        const std::string text = formatNumberedText(kRemovedText, namesOf(removed).c_str());
        ask(owner, text, MB_OK | MB_ICONWARNING);
        // Accepted after the box, so that each removal is reported once; the text stays open in
        // its window.
        for (cBufFile* buffer : removed)
            buffer->acceptDiskState();
    }
}
