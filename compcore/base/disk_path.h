// The name under which a file's path opens without a search, and the name
// a user is shown for it.
#pragma once

#include <string>

// The path with its folders and file name spelled as they are on disk (as a
// search for each part finds them), remembered for the next call; the path
// itself when the file does not exist. The compiler keeps library paths in
// capitals: a case-sensitive file system under Wine opens such a name only
// after scanning every folder on the way, at each open. The answer names the
// same file on any file system, so it is only ever used to open or examine
// it, never shown. The text stays valid until a later call.
const char* diskPath(const char* path);

// The whole path (relative names, "." and ".." resolved) with every folder
// and the file name as the disk spells them: short names widened, each part
// in its own case; parts not on disk keep their spelling. Asked of the disk
// at each call, never remembered: what captions and messages show.
std::string spelledAsOnDisk(const char* path);
