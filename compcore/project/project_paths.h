// Paths of projects: the factory and default project paths, the tests of the
// current project against them, and the split of a Windows path.
#pragma once

#include <string>

// The path of the project in use or to be opened (empty at start).
extern std::string gProjectName;

// Installation folder plus the settings' factory and default project names;
// set by the IDE at start-up.
extern std::string gFactoryProjectPath;
extern std::string gDefaultProjectPath;

// The current project path equals the factory / default path (any case).
bool isFactoryProject();
bool isDefaultProject();

// Drive and folder with the trailing backslash; the extension with its dot;
// the file name without folder and extension.
std::string directoryOf(const std::string& path);
std::string extensionOf(const std::string& path);
std::string baseNameOf(const std::string& path);

// True when GetFileAttributesA succeeds on the path.
bool fileExists(const std::string& path);
