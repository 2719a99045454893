// Settings versions of the tests' own.
#include "tests/gui/app/registry_test_support.h"

#include "gui/app/shell/registry_settings.h"
#include "platform/services/shell_settings.h"

#include <cstdio>
#include <vector>

// Gives a test its own settings version by rewriting the global gSettingsVersion: the constructor
// keeps the old text and clears the new version's tree, and the destructor deletes that tree and
// puts the old text back. In between, the setters and readers open the key that settingsKeyPath
// names under HKEY_CURRENT_USER.
void deleteSettingsTree(const std::string& versionText)
{
    std::string path = std::string(gSettingsSections[kRootSection]) + versionText;
    // Both results are ignored, so a tree that does not exist is no failure; the constructor
    // relies on that.
    RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
}

SettingsScope::SettingsScope() : previous_(gSettingsVersion)
{
    static int made = 0;
    // The counter tells apart two scopes made in the same process within one tick.
    std::snprintf(gSettingsVersion, sizeof gSettingsVersion, "7.33P3test%lu-%lu-%d", GetCurrentProcessId(),
                  GetTickCount(), ++made);
    version_ = gSettingsVersion;
    deleteSettingsTree(version_);
}

SettingsScope::~SettingsScope()
{
    deleteSettingsTree(version_);
    lstrcpynA(gSettingsVersion, previous_.c_str(), sizeof gSettingsVersion);
}

void SettingsScope::setNumber(int section, const char* name, DWORD value) const
{
    HKEY key = openSettingsKey(HKEY_CURRENT_USER, settingsKeyPath(section).c_str());
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

void SettingsScope::setText(int section, const char* name, const std::string& text) const
{
    HKEY key = openSettingsKey(HKEY_CURRENT_USER, settingsKeyPath(section).c_str());
    // The size of a REG_SZ value counts its terminating null, hence the + 1.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

std::map<std::string, std::string> SettingsScope::values(int section) const
{
    std::map<std::string, std::string> found;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, settingsKeyPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return found;
    for (DWORD index = 0;; ++index) {
        char name[256];
        // RegEnumValueA overwrites both lengths with what it returned, so they are set to the full
        // buffer sizes again for each value.
        DWORD nameLength = sizeof name;
        std::vector<BYTE> data(4096);
        DWORD dataLength = static_cast<DWORD>(data.size());
        DWORD type = 0;
        if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data.data(), &dataLength) != ERROR_SUCCESS)
            break;
        if (type == REG_DWORD)
            found[name] = "dw:" + std::to_string(*reinterpret_cast<const DWORD*>(data.data()));
        else if (type == REG_SZ)
            found[name] = "sz:" + std::string(reinterpret_cast<const char*>(data.data()));
        else
            found[name] = "type " + std::to_string(type);
    }
    RegCloseKey(key);
    return found;
}

std::string SettingsScope::value(int section, const char* name) const
{
    auto all = values(section);
    auto it = all.find(name);
    // A stored text "missing" would read "sz:missing", so the bare word can only mean that the
    // value is not there.
    return it == all.end() ? "missing" : it->second;
}
