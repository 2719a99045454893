// The kit's own files: the default header and the libraries installed with
// the IDE, in its folder or below it. A fault the compiler finds while
// reading one of them is the program's (a name the kit calls and the
// program should define) unless the kit itself is damaged, so the place it
// is told at is the user's file, not the kit's.
#pragma once

// Whether the file lies in the IDE's folder or below it and is not the
// program being compiled. The README has a user's own library beside the
// program with a copy of the library directory file; one kept in the IDE's
// folder is taken for the kit's.
bool isKitFile(const char* file);
