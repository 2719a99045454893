// The registry settings: primitives, value tables, loaders and savers.
#include "gui/app/shell/registry_settings.h"

#include "compcore/codegen/emission.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/project_paths.h"
#include "gui/app/shell/language_library.h"
#include "gui/app/shell/startup.h"
#include "gui/textwin/combo_list.h"
#include "platform/services/millisecond_clock.h"
#include "platform/services/shell_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Moves settings between the registry and the program's global variables. Tables pair a value's
// name with the variable that holds it, and loadSettings and saveSettings walk these tables
// section by section, with a SectionKey holding the section's key open for one block. A value
// missing from the registry falls back to a built-in default or to what the variable already
// holds, so the variables must have sensible contents before loading. saveSettings first reads
// some groups again through readStoredGroups, so for those the registry wins over memory. Fonts,
// colours, placements and histories have load and save pairs of their own.
const char* const gSettingsSections[kSettingsSectionCount] = {
    "Software\\Quorlen\\VRX\\Pallex\\",
    "Vireon",
    "Vireon Editor",
    "Vireon Communications",
    "Vireon Compiler",
    "Vireon Message Window",
    "Vireon Watch Window",
    "Vireon Stdio Window",
    "Vireon Assembly Window",
    "Vireon Dump Window",
    "Vireon Register Window",
    "Vireon Stack Window",
    "Vireon Library Lookup Window",
    "Vireon Error Editor",
    "Vireon Debug Editor",
    "Vireon Environment",
    "Vireon Personality",
    "Vireon Download Configuration",
    "Pallex Specific File Locations",
    ".DBG",
    "Debug Environment",
};

namespace {

// The default frame function: with it in place gSettingsFrame is never null, and writeMainFrame
// gets a null window and writes nothing.
HWND noFrame()
{
    return nullptr;
}
SettingsFrameFunction gSettingsFrame = noFrame;

// One section's key, open for the length of one operation.
class SectionKey {
public:
    // Opening goes through openSettingsKey, which creates a missing key, so even a plain read
    // leaves the section in the registry. On failure the handle is null; the read helpers then
    // give their defaults and the write helpers return false.
    explicit SectionKey(int section)
        : key_(openSettingsKey(HKEY_CURRENT_USER, settingsKeyPath(section).c_str()))
    {
    }
    ~SectionKey()
    {
        if (key_)
            RegCloseKey(key_);
    }
    // A copy would close the same handle a second time, so the object can't be copied.
    SectionKey(const SectionKey&) = delete;
    SectionKey& operator=(const SectionKey&) = delete;
    // Lets the object be passed straight to the helpers that take an HKEY. The handle is valid
    // only while the object lives.
    operator HKEY() const { return key_; }

private:
    HKEY key_;
};

// ---- Number values: a switch is read as 0 or 1; the others are stored
// ---- into a global of the listed width.
enum class Width : uint8_t { Switch8, Byte, Word, Short, Long };

// One row ties a registry value to a variable. The pointer has no type, so width must match the
// variable's real size and signedness: currentValue and storeValue cast by width alone, and too
// wide a choice would overwrite the neighbouring memory.
struct NumberSetting {
    const char* name;
    Width width;
    void* value;
    // A stored value below the minimum keeps the fallback (a table size of
    // 0, a tab width of 0).
    int32_t minimum;
    // Used only when minimum is something other than kNoMinimum.
    int32_t fallback;
    bool hasBuiltIn;   // the built-in value, not the one in memory, is the default
    int32_t builtIn;
};

constexpr int32_t kNoMinimum = INT32_MIN;

// A missing value leaves the variable as it is, because readNumber then takes the current content
// as the default.
NumberSetting number(const char* name, Width width, void* value)
{
    return {name, width, value, kNoMinimum, 0, false, 0};
}
// A stored value that is too small becomes the fallback and not the minimum: "Tabs" has minimum 1
// and fallback 3, so a stored 0 gives 3.
NumberSetting bounded(const char* name, Width width, void* value, int32_t minimum, int32_t fallback)
{
    return {name, width, value, minimum, fallback, false, 0};
}
// A missing value sets the variable to builtInValue whatever it held before: without a stored "No
// Bouncers", gNoBouncers becomes 1.
NumberSetting builtIn(const char* name, Width width, void* value, int32_t builtInValue)
{
    return {name, width, value, kNoMinimum, 0, true, builtInValue};
}

// Widens the variable to 32 bits by its width. The signedness matters: the bits 0xFFFF read as
// 65535 for Word but as -1 for Short, which is why the frame's edges, negative on a screen to the
// left of the main one, are listed as Short.
int32_t currentValue(const NumberSetting& setting)
{
    switch (setting.width) {
    case Width::Switch8:
    case Width::Byte: return *static_cast<uint8_t*>(setting.value);
    case Width::Word: return *static_cast<uint16_t*>(setting.value);
    case Width::Short: return *static_cast<int16_t*>(setting.value);
    case Width::Long: return *static_cast<int32_t*>(setting.value);
    }
    return 0;
}

// Narrows the number to the variable's width. Switch8 turns a nonzero number into 1, so a stored 2
// is kept as 1, while Byte, Word and Short keep the low bits only.
void storeValue(const NumberSetting& setting, int32_t value)
{
    switch (setting.width) {
    case Width::Switch8: *static_cast<uint8_t*>(setting.value) = value != 0; break;
    case Width::Byte: *static_cast<uint8_t*>(setting.value) = static_cast<uint8_t>(value); break;
    case Width::Word: *static_cast<uint16_t*>(setting.value) = static_cast<uint16_t>(value); break;
    case Width::Short: *static_cast<int16_t*>(setting.value) = static_cast<int16_t>(value); break;
    case Width::Long: *static_cast<int32_t*>(setting.value) = value; break;
    }
}

// The minimum is tested after the default has been chosen, so it also corrects a bad value already
// in memory. The comparison is signed: a stored 0xFFFFFFFF for "Max Rows" reads as -1, lies below
// 1 and becomes 10000.
void readNumber(HKEY key, const NumberSetting& setting)
{
    int32_t value = readSettingNumber(key, setting.name, setting.hasBuiltIn ? setting.builtIn : currentValue(setting));
    if (setting.minimum != kNoMinimum && value < setting.minimum)
        value = setting.fallback;
    storeValue(setting, value);
}

void writeNumber(HKEY key, const NumberSetting& setting)
{
    writeSettingNumber(key, setting.name, currentValue(setting));
}

// ---- Text values: read into their buffer with a default.
struct TextSetting {
    const char* name;
    char* buffer;
    // The buffer's full size in bytes, terminator included; readSettingText fills exactly this
    // many bytes when it finds a value.
    uint32_t size;
    const char* defaultText;   // null: the current content
};

// With a null defaultText the buffer is passed as its own default, which readSettingText
// recognises and leaves untouched.
void readText(HKEY key, const TextSetting& setting)
{
    readSettingText(key, setting.name, setting.buffer, setting.size,
                    setting.defaultText ? setting.defaultText : setting.buffer);
}

// The byte count takes in the terminating zero, as REG_SZ data should: "abc" is stored as 4 bytes.
void writeText(HKEY key, const char* name, const char* text)
{
    writeSettingText(key, name, text, static_cast<uint32_t>(std::strlen(text) + 1));
}

// ---- The tables, in reading order.
const std::vector<NumberSetting>& mainNumbers()
{
    // Built on the first call and then kept. The rows hold addresses, not values, so a read or
    // write through the table works on the variables as they are at that moment. The order counts:
    // saveSettings writes the first kMainSavedNumbers rows by index.
    static const std::vector<NumberSetting> table = {
        number("ToolBarOn", Width::Switch8, &gToolBarOn),
        number("Show32BitRegs", Width::Switch8, &gShow32BitRegs),
        number("VerboseDisassembly", Width::Switch8, &gVerboseDisassembly),
        number("Assume Pallex CPU", Width::Switch8, &gAssumePallexCpu),
        number("Max Errors", Width::Word, &gMaxErrors),
        number("Max Serious Warnings", Width::Word, &gMaxSeriousWarnings),
        number("Max Trivial Warnings", Width::Word, &gMaxTrivialWarnings),
        number("Zoomed", Width::Word, &gFrameZoomed),
        number("Left", Width::Short, &gFrameLeft),
        number("Top", Width::Short, &gFrameTop),
        number("Right", Width::Short, &gFrameRight),
        number("Bottom", Width::Short, &gFrameBottom),
    };
    return table;
}
// Covers rows 0 to 6, "ToolBarOn" to "Max Trivial Warnings". The five rows after them describe the
// frame and are written by writeMainFrame, so a switch or limit added to the table must go before
// "Zoomed" and raise this number.
constexpr size_t kMainSavedNumbers = 7;   // the switches and the limits

// Serves both readCompilerGroup and saveSettings, so a row added here is loaded and saved without
// further code.
const std::vector<NumberSetting>& compilerNumbers()
{
    static const std::vector<NumberSetting> table = {
        builtIn("No Bouncers", Width::Switch8, &gNoBouncers, 1),
        number("String Literal Optimization", Width::Switch8, &gStringLiteralOptimization),
        number("Storage Class Warning", Width::Switch8, &gStorageClassWarning),
        number("Zero Pad Bin File", Width::Switch8, &gZeroPadBinFile),
        number("Include Time Stamp", Width::Switch8, &gIncludeTimeStamp),
        bounded("Function Prototype Table Size", Width::Word, &gFunctionPrototypeTableSize, 1, 8192),
    };
    return table;
}

// Used for reading only: saveSettings writes just "Cursor" and "Max Rows" of these values, by
// name.
const std::vector<NumberSetting>& stdioNumbers()
{
    static const std::vector<NumberSetting> table = {
        number("ANSI Escapes", Width::Switch8, &gStdioOptions.ansiEscapes),
        number("DOS Colors", Width::Switch8, &gStdioOptions.dosColors),
        number("ANSI Arrows", Width::Switch8, &gStdioOptions.ansiArrows),
        number("DOS Arrows", Width::Switch8, &gStdioOptions.dosArrows),
        number("Cursor", Width::Byte, &gStdioOptions.cursor),
        number("Input From File", Width::Switch8, &gStdioOptions.inputFromFile),
        bounded("Max Rows", Width::Long, &gStdioOptions.maxRows, 1, 10000),
        bounded("Max Cols", Width::Long, &gStdioOptions.maxCols, 1, 80),
    };
    return table;
}

const std::vector<NumberSetting>& editorNumbers()
{
    static const std::vector<NumberSetting> table = {
        bounded("Tabs", Width::Word, &gTabWidth, 1, 3),
        number("Auto Indent", Width::Word, &gAutoIndent),
        number("Remove Trailing Whitespace", Width::Word, &gRemoveTrailingWhitespace),
    };
    return table;
}

const std::vector<NumberSetting>& environmentNumbers()
{
    static const std::vector<NumberSetting> table = {
        number("Case Sensitive Search", Width::Word, &gFindOptions.caseSensitive),
        number("Search From Cursor", Width::Word, &gFindOptions.fromCaret),
        number("No Prompt Replace", Width::Word, &gReplaceOptions.noPrompt),
    };
    return table;
}

// Position i names the value held in gDownloadConfiguration[i], so the order must stay in step
// with that array, and the loops over it count to 4.
const char* const kDownloadNames[4] = {"Root Code Top", "Xmem Code Top", "Root Data Bottom", "Xmem Data Bottom"};

// The four document addresses below the program's folder.
struct DocumentUrl {
    const char* name;
    char* buffer;
    // Appended to gExeDir without a separator to form the default address.
    const char* file;
};
const DocumentUrl kDocumentUrls[] = {
    {"DefaultURL", gDocumentUrl, "docs\\default.htm"},
    {"DefaultKeywordURL", gKeywordUrl, "docs\\vr\\9keyword.htm"},
    {"DefaultFunctionURL", gFunctionUrl, "docs\\vr\\11functn.htm"},
    {"DefaultOperatorURL", gOperatorUrl, "docs\\vr\\10operat.htm"},
};

// The font, colour and placement sections of the window kinds, in order.
struct WindowSection {
    int section;
    // Index into gDisplayOptions, whose entry holds the font and colours of this section.
    DisplayKind kind;
    int placement;   // -1: none
};
const WindowSection kWindowSections[] = {
    {kEditorSection, kEditorDisplay, -1},
    {kStdioWindowSection, kStdioDisplay, kStdioPlacement},
    {kMessageWindowSection, kMessageDisplay, kMessagePlacement},
    {kWatchWindowSection, kWatchDisplay, kWatchPlacement},
    {kAssemblyWindowSection, kAssemblyDisplay, kAssemblyPlacement},
    {kDumpWindowSection, kDumpDisplay, kDumpPlacement},
    {kRegisterWindowSection, kRegisterDisplay, kRegisterPlacement},
    {kStackWindowSection, kStackDisplay, kStackPlacement},
    {kLibraryLookupSection, kLibraryDisplay, -1},
    {kErrorEditorSection, kErrorEditorDisplay, kErrorEditorPlacement},
    {kDebugEditorSection, kDebugEditorDisplay, kDebugEditorPlacement},
};

// The placements in their order of loading and saving: the seven debug
// windows, then the two editors.
const std::pair<int, PlacementKind> kPlacementSections[] = {
    {kMessageWindowSection, kMessagePlacement},   {kWatchWindowSection, kWatchPlacement},
    {kStdioWindowSection, kStdioPlacement},       {kAssemblyWindowSection, kAssemblyPlacement},
    {kDumpWindowSection, kDumpPlacement},         {kRegisterWindowSection, kRegisterPlacement},
    {kStackWindowSection, kStackPlacement},       {kErrorEditorSection, kErrorEditorPlacement},
    {kDebugEditorSection, kDebugEditorPlacement},
};

// The member pointer picks one colour out of whichever DisplayOptions is being handled, so one
// table of four names serves the different window kinds.
struct NamedColour {
    const char* name;
    ColorSetting DisplayOptions::*member;
};
const NamedColour kDisplayColours[] = {
    {"Foreground", &DisplayOptions::foreground},
    {"Background", &DisplayOptions::background},
    {"Selection Fg", &DisplayOptions::selectionFg},
    {"Selection Bg", &DisplayOptions::selectionBg},
};

// A colour kept in a variable of its own instead of in DisplayOptions. It belongs to a single
// section, and the colour loops pick it by comparing section numbers.
struct ExtraColour {
    int section;
    const char* name;
    ColorSetting* setting;
};
const ExtraColour kExtraColours[] = {
    {kMessageWindowSection, "Current Message Fg", &gHighlightFg},
    {kMessageWindowSection, "Current Message Bg", &gHighlightBg},
    {kDebugEditorSection, "Execution Cursor Fg", &gExecutionFg},
    {kDebugEditorSection, "Execution Cursor Bg", &gExecutionBg},
    {kDebugEditorSection, "Breakpoint Fg", &gBreakpointFg},
    {kDebugEditorSection, "Breakpoint Bg", &gBreakpointBg},
};

// Handles the four common colours, then the extra ones of this section: the message window ends up
// with six, the debug editor with eight, and a section without extras with four.
void loadWindowColours(int section, DisplayOptions& options)
{
    for (const NamedColour& colour : kDisplayColours)
        loadWindowColour(section, colour.name, options.*colour.member);
    for (const ExtraColour& extra : kExtraColours)
        if (extra.section == section)
            loadWindowColour(section, extra.name, *extra.setting);
}

// Walks the same two tables as loadWindowColours, which keeps the value names equal on both sides.
void saveWindowColours(int section, const DisplayOptions& options)
{
    for (const NamedColour& colour : kDisplayColours)
        saveWindowColour(section, colour.name, options.*colour.member);
    for (const ExtraColour& extra : kExtraColours)
        if (extra.section == section)
            saveWindowColour(section, extra.name, *extra.setting);
}

// A history takes two registry values: its entries joined into one text, and their number, which
// tells split how many entries to take from that text. The two must be written together.
struct History {
    const char* countName;
    const char* textName;
    cComboList* list;
};
// Far more than fifteen entries of any sensible length.
constexpr DWORD kHistoryTextCap = 64 * 1024;

const History kFind{"Number of Find Strings", "Find Strings", &gFindHistory};
const History kReplace{"Number of Replace Strings", "Replace Strings", &gReplaceHistory};
const History kDump{"Number of Dump Strings", "Dump Strings", &gDumpHistory};
const History kFile{"Number of File Strings", "File Strings", &gFileHistory};
const History kDasm{"Number of Dasm Strings", "Dasm Strings", &gDasmHistory};

// A text value of any length up to the cap ("" when missing).
std::string readLongText(HKEY key, const char* name, DWORD cap)
{
    // Asks for the length first, with no data buffer, and then reads into a vector of the right
    // size, since the length of a joined history isn't known in advance.
    DWORD type = 0;
    DWORD length = 0;
    // A missing value, one of another type, an empty one or one above the cap gives an empty
    // string; an overlong text is dropped as a whole and not cut.
    if (!key || RegQueryValueExA(key, name, nullptr, &type, nullptr, &length) != ERROR_SUCCESS || type != REG_SZ ||
        length == 0 || length > cap)
        return std::string();
    // One zero byte more than the stored length, because registry text may have been stored
    // without its terminator.
    std::vector<char> text(length + 1, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &length) != ERROR_SUCCESS)
        return std::string();
    // Built from a plain char pointer, so the string stops at the first zero and the stored
    // terminator doesn't become part of it.
    return std::string(text.data());
}

// The vertical resolution, by which font heights are converted in both directions. The result is
// positive in every case, as saveWindowFont divides by it.
int screenPixelsPerInch()
{
    HDC screen = GetDC(nullptr);
    int pixels = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return pixels > 0 ? pixels : 96;
}

// Wants three decimal numbers with commas between them, and leaves colour alone when it fails.
// Callers rely on failure for the word "Default", which saveWindowColour writes for a colour that
// isn't set.
bool parseColour(const char* text, COLORREF& colour)
{
    int red = 0;
    int green = 0;
    int blue = 0;
    if (std::sscanf(text, "%d,%d,%d", &red, &green, &blue) != 3)
        return false;
    // Each part keeps its low 8 bits only, so 255 stays 255 while 256 becomes 0.
    colour = RGB(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue));
    return true;
}

// Writes the form parseColour reads. The longest result, "255,255,255", needs 12 bytes with its
// terminator.
void formatColour(char* text, size_t size, COLORREF colour)
{
    std::snprintf(text, size, "%d,%d,%d", GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// Stores how the main frame stands on the screen, into the key the caller has open. Without a
// frame window nothing is written and the earlier values stay.
void writeMainFrame(HKEY key)
{
    HWND frame = gSettingsFrame();
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement requires the length to be set before the call.
    placement.length = sizeof placement;
    if (!frame || !GetWindowPlacement(frame, &placement))
        return;
    bool zoomed = IsZoomed(frame) != 0;
    writeSettingNumber(key, "Zoomed", zoomed ? 1 : 0);
    // A maximised or minimised window's rectangle isn't the one it returns to, so the stored edges
    // from an earlier save are left in place. A minimised frame has already been stored as not
    // zoomed.
    if (zoomed || IsIconic(frame))
        return;
    RECT rect{};
    GetWindowRect(frame, &rect);
    writeSettingNumber(key, "Left", rect.left);
    writeSettingNumber(key, "Top", rect.top);
    writeSettingNumber(key, "Right", rect.right);
    writeSettingNumber(key, "Bottom", rect.bottom);
}

} // namespace

// Returns the function that was in place, so a caller can put it back later. Passing null restores
// noFrame.
SettingsFrameFunction setSettingsFrameFunction(SettingsFrameFunction function)
{
    SettingsFrameFunction old = gSettingsFrame;
    gSettingsFrame = function ? function : noFrame;
    return old;
}

// The section number must be a valid index into gSettingsSections; it isn't checked here. The root
// text and the version are joined without a separator, so the root text has to end in its own
// backslash, while the one before the section name is added here.
std::string settingsKeyPath(int section)
{
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s%s\\%s", gSettingsSections[kRootSection], gSettingsVersion,
                  gSettingsSections[section]);
    return path;
}

// Opens the key, or creates it along with any missing levels above it. The caller owns the handle
// and must close it with RegCloseKey, as SectionKey does; null means failure. Full access lets one
// handle serve both reading and writing.
HKEY openSettingsKey(HKEY parent, const char* subKey)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(parent, subKey, 0, const_cast<char*>(""), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Reads a text into buffer, or copies the default there. True means that buffer holds a usable
// text, stored or default; it doesn't tell which. A stored text too long for size makes the query
// fail and so counts as missing, and REG_EXPAND_SZ text is taken without expanding its variables.
bool readSettingText(HKEY key, const char* name, char* buffer, uint32_t size, const char* defaultText)
{
    if (key && size > 0) {
        // A scratch copy, because the query may fail halfway and the buffer, which can also be the
        // default text, must then still be intact.
        std::vector<char> value(size);
        DWORD type = 0;
        DWORD length = size;
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &length) ==
                ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ)) {
            // Forces a terminator, since the registry doesn't promise one. With size 80 and 80
            // stored bytes, index 79 is overwritten; with 5 stored bytes, index 5 is set.
            value[std::min<DWORD>(length, size - 1)] = '\0';
            // Copies size bytes and not just the text, so buffer must really be that large.
            std::memcpy(buffer, value.data(), size);
            return true;
        }
    }
    // Without a default the buffer stays untouched, and false tells the caller that nothing was
    // stored; loadWindowColour depends on this.
    if (!defaultText)
        return false;
    // Copying a buffer onto itself is skipped; its content already is the default. Any other
    // default is cut to size - 1 characters.
    if (defaultText != buffer)
        lstrcpynA(buffer, defaultText, static_cast<int>(size));
    return true;
}

// Only a REG_DWORD is accepted; a number stored as text gives the default. The bits are taken as
// signed, so 0xFFFFFFFF comes back as -1, which undoes the cast in writeSettingNumber.
int32_t readSettingNumber(HKEY key, const char* name, int32_t defaultValue)
{
    DWORD value = 0;
    DWORD type = 0;
    DWORD length = sizeof value;
    if (!key || RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &length) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return defaultValue;
    return static_cast<int32_t>(value);
}

// byteCount must include the terminating zero. A null key gives false without a registry call, and
// the savers in this file go on regardless of the result.
bool writeSettingText(HKEY key, const char* name, const char* text, uint32_t byteCount)
{
    return key && RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), byteCount) ==
                      ERROR_SUCCESS;
}

bool writeSettingNumber(HKEY key, const char* name, int32_t number)
{
    DWORD value = static_cast<DWORD>(number);
    return key && RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
                      ERROR_SUCCESS;
}

// The path variable is buffer and default in one, so a missing value leaves the path as it was. It
// can be called on its own, before the other settings are loaded.
void readResourceModuleName()
{
    SectionKey key(kMainSection);
    readSettingText(key, "Resource Module", gResourceModulePath, MAX_PATH, gResourceModulePath);
}

namespace {

// The compiler group holds "No Bouncers", which the compiler options change:
// it is read at start only, and saved as the user left it.
void readCompilerGroup()
{
    SectionKey key(kCompilerSection);
    // The registry holds one less than gMessageRows, hence the - 1 in the default, which brings
    // back the current number when nothing is stored.
    int32_t rows = readSettingNumber(key, "Max Rows", gMessageRows - 1);
    // The stored number is cut to 16 bits before the 1 is added, and the result is at least 2: a
    // stored 99 gives 100, a stored 0 gives 1 and is raised to 2, and a stored -1 counts as 65535
    // and gives 65536.
    gMessageRows = std::max<int32_t>(static_cast<uint16_t>(rows) + 1, 2);
    for (const NumberSetting& setting : compilerNumbers())
        readNumber(key, setting);
}

// The groups whose stored values stand over what changed in memory during
// the run (project file names, the stdio window's own adjustments).
void readStoredGroups();

} // namespace

// loadSettings needs this to run first, because it builds the default project path from
// gDefaultProjectName, which is filled here.
void loadSettingDefaults()
{
    readStoredGroups();
    readCompilerGroup();
}

namespace {

void readStoredGroups()
{
    readResourceModuleName();
    {
        SectionKey key(kPersonalitySection);
        readNumber(key, number("Mode", Width::Word, &gSettingsMode));
        // These defaults are fixed texts, so a missing value replaces whatever the variable held,
        // unlike the number rows that keep the content in memory.
        const TextSetting texts[] = {
            {"FactoryProject", gFactoryProjectName, kShellPathSize, "factory.vrp"},
            {"DefaultProject", gDefaultProjectName, kShellPathSize, "default.vrp"},
            {"DefaultH", gDefaultHeader, kShellPathSize, "default.h"},
            {"HelpFile", gHelpFile, kShellPathSize, "vrx.hlp"},
            {"HelpIRFile", gAsmHelpFile, kShellPathSize, "vr_asm.hlp"},
        };
        for (const TextSetting& text : texts)
            readText(key, text);
        // Only the built-in caption is a format; a stored one is taken as it is.
        // The caption names the program's version: the settings text only
        // chooses the settings, and earlier runs that saved it glued to the
        // version get the built-in caption back.
        const std::string distribution = "Vireon Dist. " + versionNumberText();
        readSettingText(key, "Distribution", gDistribution, sizeof gDistribution, distribution.c_str());
        if (std::string(gDistribution) == std::string("Vireon Dist. ") + gSettingsVersion)
            lstrcpynA(gDistribution, distribution.c_str(), sizeof gDistribution);
        for (const DocumentUrl& url : kDocumentUrls) {
            // Built afresh for each address from the program's folder. No separator is added, so
            // gExeDir has to end in a backslash.
            char fallback[kShellPathSize];
            std::snprintf(fallback, sizeof fallback, "%s%s", gExeDir, url.file);
            readSettingText(key, url.name, url.buffer, kShellPathSize, fallback);
        }
        // Writes the addresses back at once, so the registry holds complete values after a load
        // and not only after the next save.
        for (const DocumentUrl& url : kDocumentUrls)
            writeText(key, url.name, url.buffer);
        readNumber(key, number("NDM", Width::Switch8, &gNoDelayMessage));
    }
    {
        SectionKey key(kCommunicationsSection);
        int32_t timer = readSettingNumber(key, "ToolHelpTimer", 1);
        // Replaces the low 16 bits only and keeps the high half: 0x00050000 with a stored 1
        // becomes 0x00050001.
        gHighResolutionClock = (gHighResolutionClock & 0xFFFF0000u) | (static_cast<uint32_t>(timer) & 0xFFFFu);
        readNumber(key, number("EnableTCP", Width::Switch8, &gEnableTcp));
        readNumber(key, number("TCP Download Only", Width::Switch8, &gTcpDownloadOnly));
        readNumber(key, number("Enable TC Logging", Width::Switch8, &gTcTraceSettings.enabled));
        // These four are set to fixed values each time the group is read and aren't loaded into
        // gTcTraceSettings here. saveSettings calls this function first and afterwards writes the
        // values from memory over them.
        writeSettingNumber(key, "Log Verbose", 1);
        writeSettingNumber(key, "Log Non-packet Writes", 0);
        writeSettingNumber(key, "Log Non-packet Reads", 1);
        writeSettingNumber(key, "Log Packet Data", 1);
        readNumber(key, number("Port", Width::Long, &gPortSetting));
    }
    {
        SectionKey key(kStdioWindowSection);
        for (const NumberSetting& setting : stdioNumbers())
            readNumber(key, setting);
        // Needs a row of its own because the stdio table holds numbers only.
        readText(key, {"Input Path", gStdioOptions.inputPath, sizeof gStdioOptions.inputPath, "VR.IN"});
        readNumber(key, number("Half Duplex", Width::Switch8, &gStdioOptions.halfDuplex));
    }
    {
        SectionKey key(kFileLocationsSection);
        // Each row must carry its own buffer's size, as two different size constants are in use
        // and readSettingText fills the whole size.
        const TextSetting texts[] = {
            {"Coldloader", gColdLoaderFileName, kSettingPathSize, "bios\\coldload.bin"},
            {"PilotBIOS", gPilotBiosFileName, kSettingPathSize, "bios\\pilot.bin"},
            {"DefaultLibDir", gDefaultLibDirName, kSettingPathSize, "Lib.dir"},
            {"DefaultBIOS", gDefaultBios, kShellPathSize, "PallexBios.c"},
            {"Precompile", gPrecompileFile, kShellPathSize, "precomp.c"},
            {"Flash table", gFlashTable, kShellPathSize, "Flash.ini"},
        };
        for (const TextSetting& text : texts)
            readText(key, text);
    }
}

} // namespace

void loadSettings()
{
    loadSettingDefaults();
    // A project name that is already set wins over the stored one.
    if (gProjectName.empty()) {
        char project[kShellPathSize];
        std::snprintf(project, sizeof project, "%s%s", gExeDir, gDefaultProjectName);
        SectionKey key(kFileLocationsSection);
        // project serves as buffer and default, so without a stored name the path built just above
        // remains.
        readSettingText(key, "Project", project, sizeof project, project);
        gProjectName = project;
    }
    {
        SectionKey key(kMainSection);
        for (const NumberSetting& setting : mainNumbers())
            readNumber(key, setting);
    }
    {
        SectionKey key(kEditorSection);
        for (const NumberSetting& setting : editorNumbers())
            readNumber(key, setting);
    }
    {
        // A missing entry keeps the text that its gDownloadConfiguration slot already holds.
        SectionKey key(kDownloadSection);
        for (int i = 0; i < 4; ++i)
            readSettingText(key, kDownloadNames[i], gDownloadConfiguration[i], sizeof gDownloadConfiguration[i],
                            gDownloadConfiguration[i]);
    }
    for (const WindowSection& window : kWindowSections)
        loadWindowFont(window.section, gDisplayOptions[window.kind].font);
    for (const WindowSection& window : kWindowSections)
        loadWindowColours(window.section, gDisplayOptions[window.kind]);
    { SectionKey stdio(kStdioWindowSection); }
    {
        SectionKey key(kEnvironmentSection);
        for (const NumberSetting& setting : environmentNumbers())
            readNumber(key, setting);
    }
    // The start location comes from the process's current directory at load time, not from the
    // registry; saveSettings stores it.
    GetCurrentDirectoryA(sizeof gStartLocation, gStartLocation);
    loadCustomColours();
    // The second element of each pair is the index into gPlacements.
    for (const auto& [section, placement] : kPlacementSections)
        loadFramePlacement(section, gPlacements[placement]);
    loadHistories();
}

// Writes the settings back, partly from memory and partly from values just read again. The main
// numbers, compiler, editor, environment, font, colour and placement values go out as the run left
// them.
void saveSettings()
{
    // Must come before the writes. It overwrites the variables of these groups with the stored
    // values, so a change made only in memory is lost here; to last, such a change has to be in
    // the registry before saveSettings runs.
    readStoredGroups();
    {
        SectionKey key(kMainSection);
        writeText(key, "Resource Module", gResourceModulePath);
        writeText(key, "Executable Directory", gExeDir);
        // Stops before the frame's rows: their variables hold what was loaded, while
        // writeMainFrame asks the window itself for its present position.
        for (size_t i = 0; i < kMainSavedNumbers; ++i)
            writeNumber(key, mainNumbers()[i]);
        writeMainFrame(key);
    }
    {
        SectionKey key(kPersonalitySection);
        writeSettingNumber(key, "Mode", gSettingsMode);
        const std::pair<const char*, const char*> texts[] = {
            {"FactoryProject", gFactoryProjectName}, {"DefaultProject", gDefaultProjectName},
            {"DefaultH", gDefaultHeader},            {"DefaultURL", gDocumentUrl},
            {"DefaultOperatorURL", gOperatorUrl},    {"DefaultKeywordURL", gKeywordUrl},
            {"DefaultFunctionURL", gFunctionUrl},    {"HelpFile", gHelpFile},
            {"HelpIRFile", gAsmHelpFile},            {"Distribution", gDistribution},
        };
        for (const auto& [name, text] : texts)
            writeText(key, name, text);
        writeSettingNumber(key, "NDM", gNoDelayMessage);
    }
    {
        // "Project" comes from gProjectName, which readStoredGroups doesn't touch, so the project
        // of this run is what the next loadSettings finds.
        SectionKey key(kFileLocationsSection);
        const std::pair<const char*, const char*> texts[] = {
            {"DefaultLibDir", gDefaultLibDirName}, {"Coldloader", gColdLoaderFileName},
            {"PilotBIOS", gPilotBiosFileName},     {"DefaultBIOS", gDefaultBios},
            {"Project", gProjectName.c_str()},     {"Precompile", gPrecompileFile},
            {"Flash table", gFlashTable},
        };
        for (const auto& [name, text] : texts)
            writeText(key, name, text);
    }
    {
        SectionKey key(kDownloadSection);
        for (int i = 0; i < 4; ++i)
            writeText(key, kDownloadNames[i], gDownloadConfiguration[i]);
    }
    {
        SectionKey key(kCommunicationsSection);
        // The port in memory isn't stored: the value is set to -1, and that is what the next load
        // puts into gPortSetting.
        writeSettingNumber(key, "Port", -1);
        writeSettingNumber(key, "EnableTCP", gEnableTcp);
        writeSettingNumber(key, "TCP Download Only", gTcpDownloadOnly);
        writeSettingNumber(key, "Enable TC Logging", gTcTraceSettings.enabled);
        // From here on the values in memory replace the fixed ones that readStoredGroups has just
        // written under the same four names.
        writeSettingNumber(key, "Log Verbose", gTcTraceSettings.verbose);
        writeSettingNumber(key, "Log Non-packet Writes", gTcTraceSettings.nonPacketWrites);
        writeSettingNumber(key, "Log Non-packet Reads", gTcTraceSettings.nonPacketReads);
        writeSettingNumber(key, "Log Packet Data", gTcTraceSettings.packetData);
    }
    {
        SectionKey key(kCompilerSection);
        // The reverse of the + 1 in readCompilerGroup: 100 rows are stored as 99.
        writeSettingNumber(key, "Max Rows", gMessageRows - 1);
        for (const NumberSetting& setting : compilerNumbers())
            writeNumber(key, setting);
    }
    {
        SectionKey key(kEditorSection);
        for (const NumberSetting& setting : editorNumbers())
            writeNumber(key, setting);
    }
    for (const WindowSection& window : kWindowSections)
        saveWindowFont(window.section, gDisplayOptions[window.kind].font);
    for (const WindowSection& window : kWindowSections)
        saveWindowColours(window.section, gDisplayOptions[window.kind]);
    {
        SectionKey key(kStdioWindowSection);
        // The other stdio values aren't written, so the registry keeps them as they were.
        writeSettingNumber(key, "Cursor", gStdioOptions.cursor);
        writeSettingNumber(key, "Max Rows", gStdioOptions.maxRows);
    }
    {
        SectionKey key(kEnvironmentSection);
        for (const NumberSetting& setting : environmentNumbers())
            writeNumber(key, setting);
        writeText(key, "Start Location", gStartLocation);
    }
    saveCustomColours();
    for (const auto& [section, placement] : kPlacementSections)
        saveFramePlacement(section, gPlacements[placement]);
    saveHistories();
}

namespace {

// Windows calls this for each font that matches the name. One match is enough, so it sets the
// caller's flag through the pointer in found and returns 0 to end the enumeration.
int CALLBACK noteFaceFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// The stored face when the system has it; else the fixed-pitch face the font
// mapper gives for the font, so that the windows and the font dialog show
// one and the same font that exists (a fresh system may lack the stored one).
void useExistingFace(LOGFONTA& font)
{
    // Without a screen context the face can't be checked, and the stored name is kept.
    HDC screen = GetDC(nullptr);
    if (!screen)
        return;
    LOGFONTA probe{};
    // With this character set the enumeration finds the face by its name, whichever scripts it
    // covers.
    probe.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(probe.lfFaceName, font.lfFaceName, LF_FACESIZE);
    bool found = false;
    // An empty name would list one font of every family and so report a match; it is skipped, and
    // the mapper chooses a face instead.
    if (probe.lfFaceName[0])
        EnumFontFamiliesExA(screen, &probe, noteFaceFound, reinterpret_cast<LPARAM>(&found), 0);
    if (!found) {
        // A copy keeps the height, weight and italic style. The cleared name leaves the mapper to
        // choose by pitch and family.
        LOGFONTA mapped = font;
        mapped.lfFaceName[0] = '\0';
        mapped.lfCharSet = DEFAULT_CHARSET;
        mapped.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        if (HFONT handle = CreateFontIndirectA(&mapped)) {
            HGDIOBJ old = SelectObject(screen, handle);
            char face[LF_FACESIZE] = {};
            // Asks which face Windows really selected for the font. If the call fails, the stored
            // name stays.
            if (GetTextFaceA(screen, LF_FACESIZE, face) > 0 && face[0])
                lstrcpynA(font.lfFaceName, face, LF_FACESIZE);
            // The old font goes back first, because a font must not be deleted while it is
            // selected into a device context.
            SelectObject(screen, old);
            DeleteObject(handle);
        }
    }
    ReleaseDC(nullptr, screen);
}

}  // namespace

// Builds the font from its stored parts; whatever isn't read here stays zero from the clearing.
// The face check comes last because the mapper works from the height, weight and style set before
// it.
void loadWindowFont(int section, LOGFONTA& font)
{
    SectionKey key(section);
    font = LOGFONTA{};
    int32_t points = readSettingNumber(key, "Font Height", 10);
    // Points become a negative height, which Windows takes as the character height in pixels. The
    // 71 rounds the size up: at 96 pixels per inch 10 points give (960 + 71) / -72 = -14, where
    // the exact figure is 13.33.
    font.lfHeight = (screenPixelsPerInch() * points + 71) / -72;
    // The limit of 31 bytes takes names of up to 30 characters; a longer stored name counts as
    // missing and gives the default face.
    readSettingText(key, "Font Name", font.lfFaceName, 31, "Courier New");
    font.lfWeight = readSettingNumber(key, "Font Weight", FW_NORMAL);
    font.lfCharSet = static_cast<BYTE>(readSettingNumber(key, "Character Set", 1));
    font.lfItalic = readSettingNumber(key, "Font Italic", 0) != 0;
    font.lfPitchAndFamily = FIXED_PITCH;
    useExistingFace(font);
}

void saveWindowFont(int section, const LOGFONTA& font)
{
    SectionKey key(section);
    // Turns the negative height back into points, cutting the fraction: -14 at 96 pixels per inch
    // gives 1008 / 96 = 10, the size that loadWindowFont started from.
    writeSettingNumber(key, "Font Height", font.lfHeight * -72 / screenPixelsPerInch());
    writeText(key, "Font Name", font.lfFaceName);
    writeSettingNumber(key, "Font Weight", font.lfWeight);
    // The font dialog offers the script and the italic style too.
    writeSettingNumber(key, "Character Set", font.lfCharSet);
    writeSettingNumber(key, "Font Italic", font.lfItalic ? 1 : 0);
}

// There are three outcomes: a missing value changes nothing, three numbers set a colour, and any
// other text selects the default colour.
void loadWindowColour(int section, const char* name, ColorSetting& setting)
{
    SectionKey key(section);
    char text[80];
    // A missing value keeps the colour the window kind starts with.
    if (!readSettingText(key, name, text, sizeof text, nullptr))
        return;
    COLORREF colour = 0;
    if (parseColour(text, colour)) {
        setting.useDefault = 0;
        setting.colour = colour;
    } else {
        // The colour stored in setting stays as it was; only the flag changes.
        setting.useDefault = 1;
    }
}

// Writes the word "Default" or the three numbers, so loading restores the flag as well as the
// colour.
void saveWindowColour(int section, const char* name, const ColorSetting& setting)
{
    SectionKey key(section);
    char text[80] = "Default";
    if (!setting.useDefault)
        formatColour(text, sizeof text, setting.colour);
    writeText(key, name, text);
}

void loadCustomColours()
{
    SectionKey key(kEnvironmentSection);
    for (int i = 0; i < 16; ++i) {
        char name[20];
        std::snprintf(name, sizeof name, "CustomColor%d", i);
        char text[80];
        readSettingText(key, name, text, sizeof text, "");
        // parseColour fills the array entry itself when it succeeds; a missing or unreadable entry
        // becomes white.
        if (!parseColour(text, gCustomColors[i]))
            gCustomColors[i] = RGB(255, 255, 255);
    }
}

// Writes all 16 entries, the white ones included, under the names loadCustomColours reads.
void saveCustomColours()
{
    SectionKey key(kEnvironmentSection);
    for (int i = 0; i < 16; ++i) {
        char name[20];
        std::snprintf(name, sizeof name, "CustomColor%d", i);
        char text[80];
        formatColour(text, sizeof text, gCustomColors[i]);
        writeText(key, name, text);
    }
}

void loadFramePlacement(int section, FramePlacement& record)
{
    SectionKey key(section);
    RECT rect{readSettingNumber(key, "Left", 0), readSettingNumber(key, "Top", 0), readSettingNumber(key, "Right", 0),
              readSettingNumber(key, "Bottom", 0)};
    // Missing edges read as 0, and a rectangle without width or height counts as not stored. The
    // record then keeps its position and state.
    if (rect.left != rect.right && rect.top != rect.bottom) {
        record.placement.rcNormalPosition = rect;
        record.state = 1;
    }
    // Read apart from the rectangle, so the open flag is restored even when no position is stored;
    // when it is missing too, the record's own flag stays.
    record.open = readSettingNumber(key, "Open", record.open) != 0;
}

void saveFramePlacement(int section, const FramePlacement& record)
{
    SectionKey key(section);
    // The normal position is stored, the one a window returns to from being maximised or
    // minimised.
    const RECT& rect = record.placement.rcNormalPosition;
    writeSettingNumber(key, "Left", rect.left);
    writeSettingNumber(key, "Top", rect.top);
    writeSettingNumber(key, "Right", rect.right);
    writeSettingNumber(key, "Bottom", rect.bottom);
    writeSettingNumber(key, "Open", record.open);
}

void loadHistories()
{
    SectionKey key(kEnvironmentSection);
    for (const History* history : {&kFind, &kReplace, &kDump, &kFile, &kDasm}) {
        // The count is clamped to the list's capacity and every piece is cut
        // to a node's length, whatever the registry holds.
        int32_t count = std::clamp<int32_t>(readSettingNumber(key, history->countName, 0), 0,
                                            cComboList::kDefaultCapacity);
        // With a count of 0, or a negative one clamped to 0, the list is left as it is.
        if (count > 0)
            history->list->split(readLongText(key, history->textName, kHistoryTextCap), count);
    }
}

void saveHistories()
{
    SectionKey key(kEnvironmentSection);
    for (const History* history : {&kFind, &kReplace, &kFile, &kDump, &kDasm}) {
        std::string joined = history->list->join();
        writeText(key, history->textName, joined.c_str());
        // An empty text is stored with count 0, whatever the list's own count, so that
        // loadHistories skips it and doesn't split an empty text into entries.
        writeSettingNumber(key, history->countName, joined.empty() ? 0 : history->list->count());
    }
}
