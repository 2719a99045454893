// The status text sink.
#include "platform/services/status_text.h"

namespace {
// Passes status texts to one replaceable sink; null text becomes an empty string, and a null sink
// becomes this dropping default.
void dropText(const char*) {}
StatusTextSink gStatusTextSink = dropText;
} // namespace

void showStatusText(const char* text)
{
    gStatusTextSink(text ? text : "");
}

StatusTextSink setStatusTextSink(StatusTextSink sink)
{
    StatusTextSink old = gStatusTextSink;
    gStatusTextSink = sink ? sink : dropText;
    return old;
}
