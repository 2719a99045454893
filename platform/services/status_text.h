// The status text of target requests and the connection settings: one
// replaceable sink. The main frame's status bar installs its message pane;
// tests install a recorder; without a sink the text is dropped.
#pragma once

using StatusTextSink = void (*)(const char* text);

// Shows the text in the status bar's message pane (an empty text clears it).
void showStatusText(const char* text);

// Replaces the sink; returns the one used before (the default drops texts).
StatusTextSink setStatusTextSink(StatusTextSink sink);
