// Compiler set-up shared by the fuzz drivers: the services a compile needs
// (resource texts, boxes answered at once, progress lines dropped, character
// classes, interned strings), the check of the message list after an input,
// the library installation and the corpus folders.
#pragma once

#include <string>
#include <vector>

void setUpCompilerServices();
// Boxes shown since the last call.
int takeShownBoxCount();
// Checks that every listed entry is well formed and that the list's count
// agrees, then empties the list as the next compile does; answers what was
// wrong ("" when nothing).
std::string takeMessageListState();
// Copies the library fixture (Lib.dir, DEFAULT.H, MATHX.LIB, and SECRET.LIB
// enciphered from its source) into the current folder and makes it the
// installation folder.
void installFixtureLibraries();
// The corpus folder of one driver, and the bytes of its files.
std::string corpusFolder(const char* name);
std::vector<std::string> corpusOf(const char* name, const char* pattern = "*");
// The library fixture's files as corpus inputs.
std::vector<std::string> libraryFixtureCorpus();

// Library masters loaded from the current Lib.dir (gLibDirFile), fully.
void loadLibraries();
// Reads a program file as a compile reads it: the prologue, the program, the
// headers of "#use"d libraries and the bodies of modules whose names become
// pending, through logical lines, directives, macros and conditionals. A
// delivered line that mentions one of the names makes it pending, as the
// compiler's use of an undefined global would.
void readProgram(const std::string& path, const std::vector<std::string>& libraryNames);
// The messages listed, with the first one's text.
std::string messagesSummary();
// Lines delivered and messages listed so far.
std::string programSummary();
// Ends the reading (also after an exception) and brings the reading head
// back to its clean state.
void endProgram();
