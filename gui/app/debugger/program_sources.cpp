// The program's sources as one set.
#include "gui/app/debugger/program_sources.h"

#include "compcore/base/file_identity.h"
#include "compcore/base/path_completion.h"
#include "compcore/input/lib_master.h"
#include "compcore/tables/breakpoints.h"
#include "gui/app/shell/vrxmainw.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textstore/vrxfile.h"
#include "gui/textwin/vrxedit.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <utility>

namespace {

// The text shown by tellChangedSinceCompile, with the file's name filled in.
constexpr uint32_t kChangedSinceCompileText = 5186;
constexpr uint32_t kWarningCaption = 5001;

std::string gProgram;
// Each source's state on disk as the compile read it, taken when debugging
// begins; owed from the compile's start until then.
std::vector<std::pair<std::string, FileState>> gCompiledStates;
bool gCompiledStatesOwed = false;
// The sources already told of as changed since the compile.
std::vector<std::string> gToldChanged;

// The answer points into gCompiledStates, so it holds only until that list is next cleared or
// filled. It is null for a file that is no source of the last compile, and for every file between
// a compile's start and the next debug start.
FileState* compiledState(const char* file)
{
    for (auto& kept : gCompiledStates)
        if (sameFile(kept.first.c_str(), file))
            return &kept.second;
    return nullptr;
}

// The told list goes together with the states: a source already reported for the last compile can
// be reported again when it changes after this one.
void keepCompiledStates()
{
    gCompiledStates.clear();
    gToldChanged.clear();
    for (const std::string& source : programSources())
        gCompiledStates.emplace_back(source, fileStateOf(source.c_str()));
}

} // namespace

// The old states are dropped at once, as they describe an earlier compile. Until
// makeProgramSourcesReadOnly takes new ones, differsFromCompiled answers false for every file and
// tellChangedSinceCompile stays silent.
void noteProgramCompiled(const char* program)
{
    gProgram = program ? program : "";
    gCompiledStates.clear();
    gCompiledStatesOwed = true;
}

const std::string& lastCompiledProgram()
{
    return gProgram;
}

// The list is built anew from the compile's tables on each call, so a caller with many files to
// test should fetch it once, as makeProgramSourcesReadOnly does.
std::vector<std::string> programSources()
{
    std::vector<std::string> files;
    if (!gProgram.empty())
        files.push_back(gProgram);
    // The index is ordered by file: the spans of one file follow each other.
    std::string previous;
    // The comparison with the previous name skips the repeated spans of a file before the slower
    // scan: statements in a.c, a.c, b.c reach the scan twice, not three times. Another spelling of
    // a listed file gets past it and is caught by sameFile.
    for (const auto& entry : gBrkptTable.bySource()) {
        const char* file = entry.second->file.text();
        if (!file || !file[0] || (!previous.empty() && comparePaths(previous.c_str(), file) == 0))
            continue;
        previous = file;
        bool known = false;
        for (const std::string& seen : files)
            known = known || sameFile(seen.c_str(), file);
        if (!known)
            files.push_back(file);
    }
    // The libraries whose headers the compile read: those it #used, the
    // kit's own among them, whether or not their code keeps statements.
    if (gModuleMaster)
        for (auto* node = gModuleMaster->libraries.head(); node; node = node->next)
            if (node->item && (node->item->flags & kLibraryUsed) && node->item->path.isBound()) {
                // A library whose statements were recorded is in the list already, so it has to
                // pass the same identity test before it is added.
                const char* file = node->item->path.text();
                bool known = false;
                for (const std::string& seen : files)
                    known = known || sameFile(seen.c_str(), file);
                if (!known && file[0])
                    files.push_back(file);
            }
    return files;
}

bool isProgramSource(const char* file)
{
    if (!file || !file[0])
        return false;
    for (const std::string& source : programSources())
        if (sameFile(source.c_str(), file))
            return true;
    return false;
}

bool isDebuggedSource(const char* file)
{
    return gMainWindow && gMainWindow->debugMode() != 0 && isProgramSource(file);
}

void makeProgramSourcesReadOnly()
{
    // The flag lets this run once per compile. Debugging again without compiling keeps the first
    // states, so a source changed between the two sessions still shows as different.
    if (gCompiledStatesOwed) {
        gCompiledStatesOwed = false;
        keepCompiledStates();
    }
    const std::vector<std::string> sources = programSources();
    for (cTextEdit* editor = gEditorWindows; editor; editor = editor->nextEditor()) {
        if (editor->isReadOnly() || editor->isUntitled())
            continue;
        for (const std::string& source : sources)
            if (sameFile(source.c_str(), editor->fileName())) {
                editor->setEditMode(2);
                break;
            }
    }
}

void keepSourceReadOnly(cTextEdit& editor)
{
    // The window's own tests come first because isDebuggedSource may build the whole source list.
    if (!editor.isReadOnly() && !editor.isUntitled() && isDebuggedSource(editor.fileName()))
        editor.setEditMode(2);
}

bool differsFromCompiled(const char* file)
{
    // A file without a kept state counts as unchanged, since there is nothing to compare it with.
    const FileState* compiled = file && *file ? compiledState(file) : nullptr;
    if (!compiled)
        return false;
    // An open buffer is judged by the disk state it carries, because its text is what the IDE
    // shows; the file itself is examined only when no buffer holds it.
    const cBufFile* buffer = cBufFile::findOpenBuffer(file);
    if (!buffer)
        return fileStateOf(file) != *compiled;
    // The program's own edits were compiled from its window; a library's
    // were not.
    return buffer->diskState() != *compiled || (buffer->isModified() && !sameFile(file, gProgram.c_str()));
}

void noteSourceSaved(const char* file, bool asCompiled)
{
    // Without asCompiled the kept state stays that of the compile, so the newly written file can
    // be found to differ from it. A file that has no kept state gets none here.
    if (FileState* compiled = asCompiled && file && *file ? compiledState(file) : nullptr)
        *compiled = fileStateOf(file);
}

void tellChangedSinceCompile(const char* file)
{
    const FileState* compiled = file && *file ? compiledState(file) : nullptr;
    if (!compiled || fileStateOf(file) == *compiled)
        return;
    for (const std::string& told : gToldChanged)
        if (sameFile(told.c_str(), file))
            return;
    // Noted before the box opens, so that a call arriving while it is up finds the file in the
    // list and shows no second box.
    gToldChanged.emplace_back(file);
    const std::string text = formatNumberedText(kChangedSinceCompileText, file);
    const std::string caption = loadResourceString(kWarningCaption);
    showModalBox(gMainWindow ? gMainWindow->GetHandle() : nullptr, text.c_str(), caption.c_str(),
                 MB_OK | MB_ICONWARNING);
}
