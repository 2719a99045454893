// The start-up steps before the application exists: the command line, the
// program's folders, the product title, and a project named on the command
// line.
#pragma once

#include <string>

// What the command line says: "/debug" as the first argument, "-c" with its
// settings text first or after "/debug", and the file argument that remains.
struct CommandLine {
    bool debug = false;
    std::string settingsText;
    const char* fileArgument = nullptr;   // into argv; null when none
};
CommandLine parseCommandLine(int argc, char** argv);

// The program's version alone ("7.33P3").
std::string versionNumberText();
// gSettingsVersion: the version text followed by the settings text.
void buildSettingsVersion(const std::string& settingsText);

// gExeDir from the program's path; gWindowsDir, gSystemDir and gStartDir.
void fillProgramFolders(const char* programPath);

// gProductTitle: message 1102 (" Oxbrine" added in mode 1), and gVersionText.
void buildProductTitle();
// Appends gVersionText to gProductTitle within its size.
void appendVersionToTitle();

// Completes the text to a path (drive and folder from the working folder,
// extension ".vrp" when it has none); when that names an existing project
// file, it becomes gProjectName. A completed path longer than a path may be
// is refused with a box.
void acceptFileArgument(const char* text);
// Whether the completed path of the argument fits a path buffer.
bool fileArgumentFits(const char* text);
// Whether acceptFileArgument takes the text as the project to open; any
// other file argument is a source for an editor.
bool isProjectArgument(const char* text);
