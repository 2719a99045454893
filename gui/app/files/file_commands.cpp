// The main window's file and project commands: source files opened in
// editors (new, open, the recent files, a project's open files), and
// projects created, opened, closed and saved.
#include "gui/app/shell/vrxmainw.h"

#include "compcore/base/exceptions.h"
#include "compcore/base/file_identity.h"
#include "compcore/base/path_completion.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/project_paths.h"
#include "compcore/project/recent_files.h"
#include "compcore/project/vr_project.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/debugger/program_sources.h"
#include "gui/app/files/file_dialogs.h"
#include "gui/app/files/recent_files_menu.h"
#include "gui/app/shell/check_marks.h"
#include "gui/app/shell/child_frames.h"
#include "gui/app/shell/main_frame.h"
#include "gui/app/shell/vrxapp.h"
#include "gui/textstore/buffer_notice.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textstore/vrxsafe.h"
#include "gui/textwin/vrxedit.h"
#include "gui/textwin/window_settings.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kSourceFile = "gui\\vrxmainw";
constexpr uint32_t kFileMissing = 5023;
constexpr uint32_t kFolderOrProjectMissing = 5148;
constexpr uint32_t kProjectFilter = 23;
constexpr uint32_t kProjectNotWritten = 4050;
constexpr const char* kProjectSaveCaption = "Save Project";

// Where each opener raises its errors.
struct OpenSites {
    int32_t folder;
    int32_t file;
    int32_t view;
    int32_t frame;
};
constexpr OpenSites kOpenFileSites{3186, 3191, 3230, 3228};
constexpr OpenSites kProjectFileSites{3254, 3259, 3286, 3284};
constexpr int32_t kProjectLoadSite = 2995;

// The executable guard is let go while a file dialog runs (the user may pick
// a folder that holds it) and taken again afterwards when it was held.
class GuardReleased {
public:
    GuardReleased() : held_(gOwnExecutableHandle != INVALID_HANDLE_VALUE && gOwnExecutableHandle != nullptr)
    {
        if (held_)
            unlockOwnExecutable(gOwnExecutableHandle);
    }
    ~GuardReleased()
    {
        if (!held_)
            return;
        try {
            lockOwnExecutable(gOwnExecutableHandle);
        } catch (const xErr& error) {
            error.showAsError();
        }
    }
    GuardReleased(const GuardReleased&) = delete;
    GuardReleased& operator=(const GuardReleased&) = delete;

private:
    bool held_;
};

// The list position of the file's recent entry, searched from the last entry
// back; -1 when it is not listed.
int16_t recentPosition(const char* fileName)
{
    for (int16_t position = static_cast<int16_t>(recentFileCount() - 1); position >= 0; --position)
        if (sameFile(recentFileName(position), fileName))
            return position;
    return -1;
}

// The folder and the file must exist before any window is made.
void checkFileExists(const char* fileName, const OpenSites& sites)
{
    const std::string folder = directoryOf(fileName);
    if (!folder.empty() && !fileExists(folder))
        throw xFileOpen(kFolderOrProjectMissing, folder.c_str(), kSourceFile, sites.folder);
    if (!fileExists(fileName))
        throw xFileOpen(kFileMissing, fileName, kSourceFile, sites.file);
}

// The editor and its frame for the file, the window made and placed from the
// entry (without one, the caret at the start) and bound to the frame's own
// placement record.
cEditFrame* createEditorFrame(cMainWindow& window, const char* fileName, const RecentFileEntry* entry,
                              const OpenSites& sites)
{
    if (fileName)
        checkFileExists(fileName, sites);
    auto* editor = new cTextEdit(nullptr, fileName);
    auto* frame = new cEditFrame(window, editor);
    if (!frame->Create()) {
        delete frame;
        throw xFileOpen(kFileMissing, fileName, kSourceFile, sites.frame);
    }
    if (!frame->editor() || !frame->editor()->GetHandle()) {
        frame->Destroy();
        delete frame;
        throw xFileOpen(kFileMissing, fileName, kSourceFile, sites.view);
    }
    FramePlacement& own = frame->ownPlacement(0);
    if (entry) {
        if (entry->width != 0) {
            // A place kept on a larger screen comes back inside the window,
            // shown there but kept as the user's place for a larger screen.
            RECT area{};
            ::GetClientRect(window.GetHandle(), &area);
            const RECT kept{entry->left, entry->top, entry->left + entry->width, entry->top + entry->height};
            const RECT place = placeWithin(kept, area);
            ::SetWindowPos(frame->GetHandle(), nullptr, place.left, place.top, place.right - place.left,
                           place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
            own.placement.rcNormalPosition = kept;
            own.state = 1;
            own.noteShownOf(frame->GetHandle(), place);
        }
        // The scroll positions count display lines from 1.
        const int topLine = entry->topLine < 0 ? 0 : entry->topLine;
        editor->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, topLine + 1), 0);
        editor->setCursor(static_cast<uint32_t>(static_cast<uint16_t>(entry->caretLine)) << 16 |
                          static_cast<uint16_t>(entry->caretColumn));
    } else {
        editor->setCursor(0);
    }
    frame->setPlacementRecord(&own);
    own.open = 1;
    keepSourceReadOnly(*editor);
    showDebugMarksIn(*editor);
    return frame;
}

// The project dialogs' filter: text 23 with the project extension in both
// places, its last character the separator.
std::string projectFilter(const std::string& extension)
{
    char filter[128] = "";
    std::snprintf(filter, sizeof filter - 1, std::string(loadResourceString(kProjectFilter)).substr(0, 64).c_str(),
                  extension.c_str(), extension.c_str());
    std::string text(filter);
    if (!text.empty()) {
        const char separator = text.back();
        for (char& c : text)
            if (c == separator)
                c = '\0';
    }
    text += '\0';
    return text;
}

enum class DialogKind { kOpen, kSave };

// Runs a project file dialog; on OK the name and the folder it lies in.
bool chooseProjectFile(HWND owner, DialogKind kind, const char* title, std::string& folder, std::string& chosen)
{
    const std::string extension = extensionOf(gDefaultProjectName);
    const std::string filter = projectFilter(extension);
    char name[MAX_PATH] = "";
    OPENFILENAMEA record{};
    record.lStructSize = sizeof(OPENFILENAMEA);
    record.hwndOwner = owner;
    record.lpstrFilter = filter.c_str();
    record.nFilterIndex = 1;
    record.lpstrFile = name;
    record.nMaxFile = sizeof name;
    record.lpstrTitle = title;
    record.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    record.lpstrDefExt = extension.empty() ? nullptr : extension.c_str() + 1;
    record.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    bool ok = false;
    {
        GuardReleased guard;
        ok = kind == DialogKind::kOpen ? showOpenFileDialog(record) : showSaveFileDialog(record);
    }
    if (!ok || name[0] == '\0')
        return false;
    chosen = name;
    folder = directoryOf(chosen);
    return true;
}

void showProjectChecks()
{
    TFrameWindow* frame = getMainFrame();
    setIncludeRst28Check(frame, gIncludeRst28 != 0);
    setIncludeBiosCheck(frame, gIncludeBios != 0);
}

// The project in use saved under the path; a write that did not reach the
// file is shown, and the project stays on the file it had.
bool saveProjectShown(HWND owner, const std::string& path)
{
    if (!gCurrentProject || gCurrentProject->saveAs(path))
        return true;
    showModalBox(owner, formatNumberedText(kProjectNotWritten, path.c_str()).c_str(), kProjectSaveCaption,
                 MB_OK | MB_ICONERROR);
    return false;
}

// The project saved under a new name becomes the one in use and shown.
void switchToSavedProject(const std::string& path)
{
    gProjectName = path;
    updateProjectCaption();
    invalidateBios();
}

// Makes a project for the path current and loads it; false (the object kept
// current) when the file is missing or its reading failed, which is shown.
bool replaceProject(const std::string& path, HWND owner)
{
    delete gCurrentProject;
    gCurrentProject = nullptr;
    gProjectName = path;
    gCurrentProject = new TVRProject(path);
    try {
        if (gCurrentProject->load())
            return true;
    } catch (const xErr& error) {
        error.showAsError(owner);
    }
    xFileOpen(kFolderOrProjectMissing, path.c_str(), kSourceFile, kProjectLoadSite).showAsError(owner);
    return false;
}

// The editors a project reopens with places kept on a larger screen come
// back inside the client together: their layout shrunk as a whole, so that
// a cascade's steps and the tiles beside each other stay apart, and each
// place still kept for the larger screen. Brought in one by one, a cascade's
// editors came to lie on one rectangle, each wholly under the one above, and
// one whose place lay half inside was left reaching past the client.
void fitReopenedEditors(cMainWindow& window)
{
    RECT area{};
    ::GetClientRect(window.GetHandle(), &area);
    std::vector<cEditFrame*> kept;
    RECT extent = area;
    for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->nextEditor()) {
        const FramePlacement& own = frame->ownPlacement(0);
        if (!frame->GetHandle() || frame->IsZoomed() || frame->IsIconic() || !own.hasPlace())
            continue;
        kept.push_back(frame);
        extent.right = std::max(extent.right, own.placement.rcNormalPosition.right);
        extent.bottom = std::max(extent.bottom, own.placement.rcNormalPosition.bottom);
    }
    if (whollyWithin(extent, area))
        return;
    for (cEditFrame* frame : kept) {
        FramePlacement& own = frame->ownPlacement(0);
        const RECT place = scaleInside(own.placement.rcNormalPosition, extent, area);
        ::SetWindowPos(frame->GetHandle(), nullptr, place.left, place.top, place.right - place.left,
                       place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
        own.noteShownOf(frame->GetHandle(), place);
    }
}

// The editors a failed project load opened go with it; they are unchanged.
void destroyEditorFrames()
{
    while (cEditFrame* frame = gEditFrames.head) {
        if (frame->GetHandle())
            frame->Destroy();
        delete frame;
    }
}

} // namespace

// ---- Opening files

void cMainWindow::openFile(const char* fileName, uint32_t)
{
    // A file opened while MDI keeps a window maximised comes up maximised.
    BOOL maximised = FALSE;
    ::SendMessageA(GetHandle(), WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximised));
    const int16_t position = fileName ? recentPosition(fileName) : int16_t(-1);
    const RecentFileEntry* entry = position >= 0 ? &recentFileEntry(position) : nullptr;
    // A place kept for the file is the user's: it stays.
    const bool keptPlace = entry && entry->width != 0;
    cEditFrame* frame = createEditorFrame(*this, fileName, entry, kOpenFileSites);
    if (entry) {
        removeRecentFile(position);
        rebuildRecentFilesMenu();
    }
    if (maximised && !frame->IsZoomed())
        ::SendMessageA(GetHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
    fitMaximisedEditor();
    if (!keptPlace)
        placeNewEditor(frame);
    frame->editor()->SetFocus();
}

void cMainWindow::openProjectFile(const RecentFileEntry& record)
{
    cEditFrame* frame = createEditorFrame(*this, record.name, &record, kProjectFileSites);
    // The editors were saved while one was maximised: they come back so.
    if (record.maximized)
        ::SendMessageA(GetHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
    fitReopenedEditors(*this);
    frame->editor()->SetFocus();
}

void cMainWindow::cmNewFile()
{
    try {
        openFile(nullptr, 0);
    } catch (const xErr& error) {
        error.showAsError(GetHandle());
    }
}

void cMainWindow::cmOpenFile()
{
    char name[MAX_PATH] = "";
    OPENFILENAMEA record = gFileDialog;
    record.lStructSize = sizeof(OPENFILENAMEA);
    record.hwndOwner = GetHandle();
    record.lpstrFile = name;
    record.nMaxFile = sizeof name;
    record.Flags &= ~static_cast<DWORD>(OFN_NOREADONLYRETURN);
    bool chosen = false;
    {
        GuardReleased guard;
        chosen = showOpenFileDialog(record);
    }
    // The filter the user picked stays for the next time.
    gFileDialog.nFilterIndex = record.nFilterIndex;
    if (!chosen)
        return;
    try {
        openFile(name, 0);
    } catch (const xErr& error) {
        error.showAsError(GetHandle());
        return;
    }
    GetCurrentDirectoryA(sizeof gStartLocation, gStartLocation);
}

void cMainWindow::cmRecentFile(uint32_t position)
{
    const char* name = recentFileName(static_cast<int16_t>(position));
    if (name[0] == '\0')
        return;
    const std::string file = name;
    try {
        openFile(file.c_str(), 1);
    } catch (const xErr& error) {
        error.showAsError(GetHandle());
    }
}

// ---- Projects

void cMainWindow::setNewProjectFolder(const char* folder)
{
    newProjectFolder_ = folder ? folder : "";
}

void cMainWindow::setOpenProjectFolder(const char* folder)
{
    openProjectFolder_ = folder ? folder : "";
}

void cMainWindow::setSaveProjectFolder(const char* folder)
{
    saveProjectFolder_ = folder ? folder : "";
}

bool cMainWindow::closeAllEditors()
{
    cEditFrame* asked = nullptr;
    while (TMDIChild* child = GetActiveMDIChild()) {
        auto* editFrame = dynamic_cast<cEditFrame*>(child);
        if (editFrame && editFrame == asked)
            return false;   // it refused to close
        if (editFrame) {
            asked = editFrame;
            editFrame->SendMessage(WM_CLOSE);
        } else {
            asked = nullptr;
            child->Destroy();
            delete child;
        }
    }
    return true;
}

void cMainWindow::cmNewProject()
{
    std::string chosen;
    if (!chooseProjectFile(GetHandle(), DialogKind::kSave, "Create as...", newProjectFolder_, chosen))
        return;
    // The new file is the project in use from now on, so that later changes
    // go to the project the caption names.
    if (saveProjectShown(GetHandle(), chosen))
        switchToSavedProject(chosen);
}

void cMainWindow::cmSaveProjectAs()
{
    std::string chosen;
    if (!chooseProjectFile(GetHandle(), DialogKind::kSave, "Save as...", saveProjectFolder_, chosen))
        return;
    if (saveProjectShown(GetHandle(), chosen))
        switchToSavedProject(chosen);
}

void cMainWindow::cmOpenProject()
{
    std::string chosen;
    if (!chooseProjectFile(GetHandle(), DialogKind::kOpen, "Select a Project", openProjectFolder_, chosen))
        return;
    if (!saveCurrentProject() || !closeAllEditors())
        return;
    gProjectName = chosen;
    PostMessage(WM_OPENPROJECT);
}

void cMainWindow::ceOpenProject(TCommandEnabler& enabler)
{
    enabler.Enable(debugMode_ == 0);
}

void cMainWindow::cmCloseProject()
{
    if (!saveCurrentProject() || !closeAllEditors())
        return;
    gProjectName = gDefaultProjectPath;
    PostMessage(WM_OPENPROJECT);
}

void cMainWindow::ceCloseProject(TCommandEnabler& enabler)
{
    enabler.Enable(debugMode_ == 0 && !isDefaultProject());
}

void cMainWindow::cmSaveProject()
{
    saveCurrentProject();
}

bool cMainWindow::saveCurrentProject()
{
    return !gCurrentProject || saveProjectShown(GetHandle(), gCurrentProject->path());
}

void cMainWindow::ceSaveProject(TCommandEnabler& enabler)
{
    enabler.Enable(!isFactoryProject());
}

LRESULT cMainWindow::evOpenProject(WPARAM, LPARAM)
{
    const std::string kept = gCurrentProject ? gCurrentProject->path() : std::string();
    if (!replaceProject(gProjectName, GetHandle()) && !kept.empty()) {
        // The project that was in use comes back, so that the object in use
        // always is the project gProjectName and the caption name.
        destroyEditorFrames();
        if (!replaceProject(kept, GetHandle())) {
            destroyEditorFrames();
            replaceProject(gDefaultProjectPath, GetHandle());
        }
    }
    rebuildRecentFilesMenu();
    updateProjectCaption();
    showProjectChecks();
    invalidateBios();
    return 0;
}
