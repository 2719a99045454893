// The program's sources as one set.
#include "gui/app/debugger/program_sources.h"

#include "compcore/base/file_identity.h"
#include "compcore/base/path_completion.h"
#include "compcore/input/lib_master.h"
#include "compcore/tables/breakpoints.h"
#include "gui/app/shell/vrxmainw.h"
#include "gui/textwin/vrxedit.h"

namespace {

std::string gProgram;

} // namespace

void noteProgramCompiled(const char* program)
{
    gProgram = program ? program : "";
}

const std::string& lastCompiledProgram()
{
    return gProgram;
}

std::vector<std::string> programSources()
{
    std::vector<std::string> files;
    if (!gProgram.empty())
        files.push_back(gProgram);
    // The index is ordered by file: the spans of one file follow each other.
    std::string previous;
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
    if (!editor.isReadOnly() && !editor.isUntitled() && isDebuggedSource(editor.fileName()))
        editor.setEditMode(2);
}
