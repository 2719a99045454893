// The per-user settings in the registry: the key layout, the primitives
// beneath, and the loaders and savers that move every value between the
// registry and the globals that own it.
#pragma once

#include "gui/textwin/window_settings.h"

#include <windows.h>

#include <cstdint>
#include <string>

// The root ("Software\Quorlen\VRX\Pallex\"), the eighteen sections, and the
// two names of the per-source debug files.
constexpr int kSettingsSectionCount = 21;
extern const char* const gSettingsSections[kSettingsSectionCount];

enum SettingsSection : int {
    kRootSection,
    kMainSection,
    kEditorSection,
    kCommunicationsSection,
    kCompilerSection,
    kMessageWindowSection,
    kWatchWindowSection,
    kStdioWindowSection,
    kAssemblyWindowSection,
    kDumpWindowSection,
    kRegisterWindowSection,
    kStackWindowSection,
    kLibraryLookupSection,
    kErrorEditorSection,
    kDebugEditorSection,
    kEnvironmentSection,
    kPersonalitySection,
    kDownloadSection,
    kFileLocationsSection,
};

// The key path of a section below HKEY_CURRENT_USER: root, settings
// version, section name.
std::string settingsKeyPath(int section);

// Opens or creates a key; null on failure.
HKEY openSettingsKey(HKEY parent, const char* subKey);
// Reads a text value into the buffer. When the query fails (missing, too
// long, null key) the default is copied and true returned, or, with a null
// default, false is returned and the buffer is left alone. The default may
// be the buffer itself.
bool readSettingText(HKEY key, const char* name, char* buffer, uint32_t size, const char* defaultText);
int32_t readSettingNumber(HKEY key, const char* name, int32_t defaultValue);
bool writeSettingText(HKEY key, const char* name, const char* text, uint32_t byteCount);
bool writeSettingNumber(HKEY key, const char* name, int32_t number);

// "Resource Module" of the main section into gResourceModulePath.
void readResourceModuleName();
// The personality, communications, compiler, stdio and file-location values.
void loadSettingDefaults();
// Everything, in the order of start-up; and everything written back. The
// save reads the personality, communications, stdio and file-location values
// from the registry again first (what changed of them in memory is not
// kept); every value an Options dialog edits is written as it is in memory.
void loadSettings();
void saveSettings();

void loadWindowFont(int section, LOGFONTA& font);
void saveWindowFont(int section, const LOGFONTA& font);
void loadWindowColour(int section, const char* name, ColorSetting& setting);
void saveWindowColour(int section, const char* name, const ColorSetting& setting);
void loadCustomColours();
void saveCustomColours();
void loadFramePlacement(int section, FramePlacement& record);
void saveFramePlacement(int section, const FramePlacement& record);
void loadHistories();
void saveHistories();

// The main frame whose placement saveSettings writes (null: none).
using SettingsFrameFunction = HWND (*)();
SettingsFrameFunction setSettingsFrameFunction(SettingsFrameFunction function);
