// The registered editor finder (see source_editors.h).
#include "compcore/input/source_editors.h"

namespace {

// Not owned: replacing it deletes nothing, so a finder has to outlive its registration.
SourceEditorFinder* gSourceEditorFinder = nullptr;

}  // namespace

SourceEditorFinder* setSourceEditorFinder(SourceEditorFinder* finder)
{
    // Handing back the old finder lets a caller register it again afterwards.
    SourceEditorFinder* old = gSourceEditorFinder;
    gSourceEditorFinder = finder;
    return old;
}

SourceEditorView* findActiveEditor()
{
    return gSourceEditorFinder ? gSourceEditorFinder->activeEditor() : nullptr;
}

SourceEditorView* findDebugEditor()
{
    return gSourceEditorFinder ? gSourceEditorFinder->debugEditor() : nullptr;
}

SourceEditorView* findExecutionEditor()
{
    return gSourceEditorFinder ? gSourceEditorFinder->executionEditor() : nullptr;
}

bool isModifiedInEditor(const char* path)
{
    // Without a finder or a path the answer is false, and the finder is not asked.
    return gSourceEditorFinder && path && gSourceEditorFinder->isModifiedInEditor(path);
}
