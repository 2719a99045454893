// Test support for the registry settings: a settings version of its own for
// each test, whose keys are deleted at the end, and direct reads and writes
// of its values.
#pragma once

#include <windows.h>

#include <map>
#include <string>

class SettingsScope {
public:
    SettingsScope();
    ~SettingsScope();
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;

    void setNumber(int section, const char* name, DWORD value) const;
    void setText(int section, const char* name, const std::string& text) const;
    // "dw:<number>" or "sz:<text>" of every value of a section.
    std::map<std::string, std::string> values(int section) const;
    std::string value(int section, const char* name) const;

private:
    std::string previous_;
    std::string version_;
};

// Deletes a key below HKEY_CURRENT_USER with everything in it.
void deleteSettingsTree(const std::string& versionText);
