// The registered editor host.
#include "gui/textwin/editor_host.h"

namespace {
// Swaps one global pointer and returns the old one; nothing here deletes a host.
EditorHost* gEditorHost = nullptr;
} // namespace

EditorHost* setEditorHost(EditorHost* host)
{
    EditorHost* old = gEditorHost;
    gEditorHost = host;
    return old;
}

EditorHost* editorHost()
{
    return gEditorHost;
}
