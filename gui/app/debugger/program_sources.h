// The program's sources as one set: the file last compiled as the program,
// every file its compile recorded statements of and every library it read
// (its #use'd libraries, the kit's library files). While the program is debugged every window of
// every one of them is read-only, whichever was opened first and however
// its name was spelt.
#pragma once

#include <string>
#include <vector>

class cTextEdit;

// The compile of the program named (as its editor names it) begins.
void noteProgramCompiled(const char* program);
// The program last compiled; empty before the first compile.
const std::string& lastCompiledProgram();
// The files of the last compile: the program first, then each other file
// whose statements the compile recorded, then each library whose headers it
// read.
std::vector<std::string> programSources();
// Whether the file is one of the last compile's.
bool isProgramSource(const char* file);
// Whether the program is being debugged and the file is one of its sources.
bool isDebuggedSource(const char* file);
// Every window of every source read-only (entering debug mode); the first
// time after a compile, each source's state on disk is kept as compiled.
void makeProgramSourcesReadOnly();
// Whether the file is a source whose text in the IDE (or on disk, when no
// window holds it) is not the text the compile read: changed on disk since,
// or edits in a window that were not compiled. The debugger's marks go only
// into the text that was compiled.
bool differsFromCompiled(const char* file);
// The IDE wrote the file; asCompiled: with the text the compile read, which
// then stays the compiled text of the file's new state.
void noteSourceSaved(const char* file, bool asCompiled);
// Tells once per compile that a source changed on disk after it was
// compiled (box 5186), when it has.
void tellChangedSinceCompile(const char* file);
// A window opened while debugging: read-only when its file is a source.
void keepSourceReadOnly(cTextEdit& editor);
