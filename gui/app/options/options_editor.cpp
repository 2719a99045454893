// The editor, compiler and debugger options dialogs.
#include "gui/app/options/options_editor.h"

#include "compcore/codegen/emission.h"
#include "compcore/input/compile_switches.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/option_records.h"
#include "compcore/project/vr_project.h"
#include "gui/app/files/file_dialogs.h"
#include "gui/app/options/options_info.h"
#include "gui/app/options/range_scroller.h"
#include "gui/app/shell/vrxmainw.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textwin/window_settings.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace {

// Runs the editor, compiler and debugger options dialogs over the global settings and the current
// project. In each one SetupWindow loads the settings into the controls and CanClose, reached by
// OK, reads them back. The compiler dialog works on a copy of the compiler switches and refuses
// bad limits before storing; the debugger dialog lets its scrollers edit copies of the two
// maximums. Both then have an open project write its sections. Changes to the defines, the bouncer
// setting or the debug-kernel options also mark the BIOS stale.
constexpr uint32_t kCaption = 16;
// The text is filled with the field's name and the two limits, as in "Errors", 1 and 100.
constexpr uint32_t kRangeText = 4027;

// Editor options.
constexpr int kTabWidthEdit = 101;
constexpr int kAutoIndentCheck = 102;
constexpr int kTrailingCheck = 103;

// Compiler options.
constexpr int kIndexChecks = 104;
constexpr int kPointerChecks = 105;
constexpr int kWarnAll = 101;
constexpr int kWarnSerious = 103;
constexpr int kWarnNone = 102;
constexpr int kOptimizeSize = 107;
constexpr int kOptimizeSpeed = 108;
constexpr int kPrototypes = 117;
constexpr int kPointers = 119;
constexpr int kDemotion = 118;
constexpr int kSeparateSpaces = 134;
constexpr int kCombinedSpaces = 137;
// The position is the value kept in gDebugOptions.inRam: button 128 stands for 0, 125 for 1 and
// 136 for 2. Reordering the ids would change the meaning of stored settings.
constexpr int kInRamRadios[] = {128, 125, 136};
constexpr int kRestrictWatch = 110;
constexpr int kUnrestrictedWatch = 109;
constexpr int kUseLibFile = 113;
constexpr int kLibFileEdit = 114;
constexpr int kLibBrowse = 115;
constexpr int kUseBiosFile = 130;
constexpr int kBiosFileEdit = 132;
constexpr int kBiosBrowse = 131;
constexpr int kMaxErrorsEdit = 116;
constexpr int kMaxWarningsEdit = 111;
constexpr int kDefinesButton = 106;
constexpr int kNoBouncers = 138;
// One character less than the buffer, which leaves room for the closing zero.
constexpr int kFileNameLimit = kSettingPathSize - 1;
// Both the error limit and the total warning limit must lie in this range, ends included.
constexpr long kLimitLow = 1;
constexpr long kLimitHigh = 100;

// Bars separate description and pattern. The closing bar is needed: browse turns it into one of
// the two zeros that end the list.
const char* const kLibraryFilter = "Library Directory Files (*.dir)|*.dir|Text Files (*.txt)|*.txt|Any File (*.*)|*.*|";
const char* const kLibraryTitle = "Choose a Library Directory File";
const char* const kBiosFilter = "BIOS Files (*.C)|*.c|";
const char* const kBiosTitle = "Choose a BIOS to Compile";

// Debugger options.
constexpr int kLogNameEdit = 101;
constexpr int kAutoOpenStdio = 102;
constexpr int kLogStdio = 103;
constexpr int kAppendLog = 104;
constexpr int kEnableBreakpoints = 105;
constexpr int kEnableStep = 106;
constexpr int kEnableWatches = 107;
constexpr int kBreakpointText = 108;
constexpr int kWatchText = 109;
constexpr int kBreakpointBar = 110;
constexpr int kWatchBar = 111;
constexpr int kBreakpointLabel = 112;
constexpr int kWatchLabel = 113;
constexpr ScrollRange kBreakpointRange{1, 8, 2, 1};
constexpr ScrollRange kWatchRange{0, 16, 1, 0};

void writeDecimal(HWND dialog, int id, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetDlgItemTextA(dialog, id, text);
}

} // namespace

// ---- Editor options.

cDlgEdOpt::cDlgEdOpt(TWindow* parent) : cDialogOpt(parent, "DIALOG_EDOPT", kEditorOptionsHelp) {}

// The stored width is only the starting value; when there is a main window, getTabWidth can
// replace it before it is shown.
void cDlgEdOpt::SetupWindow()
{
    cDialogOpt::SetupWindow();
    check(kAutoIndentCheck, gAutoIndent != 0);
    check(kTrailingCheck, gRemoveTrailingWhitespace != 0);
    uint16_t width = gTabWidth;
    if (gMainWindow)
        gMainWindow->getTabWidth(width);
    writeDecimal(GetHandle(), kTabWidthEdit, width);
}

// A width that is not a number from 1 to 65535 is passed over without a message: the old width
// stays, the two switches are stored and the dialog closes.
bool cDlgEdOpt::CanClose()
{
    gAutoIndent = isChecked(kAutoIndentCheck);
    gRemoveTrailingWhitespace = isChecked(kTrailingCheck);
    long width = 0;
    if (readDecimalField(itemText(kTabWidthEdit), width) && width > 0 && width <= 0xFFFF) {
        // With a main window the width goes through setTabWidth rather than straight into the
        // global, matching where SetupWindow reads it.
        if (gMainWindow)
            gMainWindow->setTabWidth(static_cast<uint16_t>(width));
        else
            gTabWidth = static_cast<uint16_t>(width);
    }
    return true;
}

void runEditorOptions(TWindow* parent)
{
    cDlgEdOpt dialog(parent);
    dialog.Execute();
}

// ---- Compiler options.

cDlgCCOpt::cDlgCCOpt(TWindow* parent) : cDialogOpt(parent, "DIALOG_CCOPT", kCompilerOptionsHelp)
{
    // The whole option group is fetched, including values that have no control here, such as lit_
    // and sym_. CanClose must pass those back unchanged, because setCompilerOptions takes the
    // group in one call.
    getCompilerOptions(warningLevel_, indexChecks_, pointerChecks_, reservedWord_, optimizeForSize_, lit_, mac_, sym_,
                       unused_, cchexf_, warnings_, romc_, separateInstData_);
    // The defines dialog lives as long as this one, so its text survives between openings and can
    // be read on OK.
    defines_ = std::make_unique<cDefines>(this);
    // Controls whose enabling follows a check box.
    new TEdit(this, kLibFileEdit);
    // The parent window owns and deletes its child objects, so no pointer is kept.
    new TButton(this, kLibBrowse);
    new TEdit(this, kBiosFileEdit);
    new TButton(this, kBiosBrowse);
}

// Defined where cDefines is a complete type, which destroying the owned defines dialog requires.
cDlgCCOpt::~cDlgCCOpt() = default;

const TResponseTable& cDlgCCOpt::GetResponseTable() const
{
    using D = cDlgCCOpt;
    static const TResponseEntry entries[] = {
        OnCommand(kLibBrowse, &D::cmBrowseLibrary),
        OnCommand(kBiosBrowse, &D::cmBrowseBios),
        OnCommand(kDefinesButton, &D::cmDefines),
        OnEnable(kLibFileEdit, &D::ceFollowsLibrary),
        OnEnable(kLibBrowse, &D::ceFollowsLibrary),
        OnEnable(kBiosFileEdit, &D::ceFollowsBios),
        OnEnable(kBiosBrowse, &D::ceFollowsBios),
    };
    static const TResponseTable table{&cDialogOpt::GetResponseTable(), entries, std::size(entries)};
    return table;
}

void cDlgCCOpt::SetupWindow()
{
    cDialogOpt::SetupWindow();
    check(kIndexChecks, indexChecks_ != 0);
    check(kPointerChecks, pointerChecks_ != 0);
    // Level 2 selects all warnings and level 1 the serious ones; any other value shows as none and
    // is stored as 0 on OK.
    check(warningLevel_ == 2 ? kWarnAll : warningLevel_ == 1 ? kWarnSerious : kWarnNone, true);
    check(optimizeForSize_ ? kOptimizeSize : kOptimizeSpeed, true);
    check(kPrototypes, warnings_.prototypes != 0);
    check(kPointers, warnings_.pointers != 0);
    check(kDemotion, warnings_.demotion != 0);
    check(separateInstData_ ? kSeparateSpaces : kCombinedSpaces, true);
    const uint16_t inRam = gDebugOptions.inRam;
    // A stored value outside the table, such as 3, falls back to the first button instead of
    // reading past the array.
    check(kInRamRadios[inRam < std::size(kInRamRadios) ? inRam : 0], true);
    check(gDebugOptions.restrictWatch ? kRestrictWatch : kUnrestrictedWatch, true);
    check(kUseLibFile, gDebugOptions.useLibFile != 0);
    check(kUseBiosFile, gDebugOptions.useBiosFile != 0);
    check(kNoBouncers, gNoBouncers != 0);
    SendDlgItemMessageA(GetHandle(), kLibFileEdit, EM_LIMITTEXT, kFileNameLimit, 0);
    SendDlgItemMessageA(GetHandle(), kBiosFileEdit, EM_LIMITTEXT, kFileNameLimit, 0);
    setItemText(kLibFileEdit, gLibFileName);
    setItemText(kBiosFileEdit, gBiosFileName);
    writeDecimal(GetHandle(), kMaxErrorsEdit, gMaxErrors);
    // The field shows the sum of the two warning limits; CanClose splits the number again.
    writeDecimal(GetHandle(), kMaxWarningsEdit, gMaxSeriousWarnings + gMaxTrivialWarnings);
    // Without a project the defines start empty, and CanClose then has nowhere to store them.
    defines_->setText(gCurrentProject ? gCurrentProject->definesText() : std::string());
}

// The state is read from the check box at each enabling request, so the file name and its browse
// button follow a click without a click handler.
void cDlgCCOpt::ceFollowsLibrary(TCommandEnabler& enabler)
{
    enabler.Enable(isChecked(kUseLibFile));
}

void cDlgCCOpt::ceFollowsBios(TCommandEnabler& enabler)
{
    enabler.Enable(isChecked(kUseBiosFile));
}

// The edit's text seeds the file dialog, and the same buffer receives the chosen name. A cancelled
// dialog leaves the edit unchanged.
void cDlgCCOpt::browse(int editId, const char* filter, const char* title)
{
    char fileName[kSettingPathSize] = "";
    // lstrcpynA cuts a long name to the buffer and still ends it with a zero.
    lstrcpynA(fileName, itemText(editId).c_str(), sizeof fileName);
    // The common dialog takes its filter with zeros between the parts.
    std::string filters = filter;
    // The bar at the end of the filter becomes a zero and c_str() adds another, giving the double
    // zero that closes the list. The string keeps its full length although it now holds zeros.
    for (char& c : filters)
        if (c == '|')
            c = '\0';
    const std::string initialFolder = fileName[0] ? fileName : gExeDir;
    OPENFILENAMEA record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = GetHandle();
    record.lpstrFilter = filters.c_str();
    record.lpstrFile = fileName;
    record.nMaxFile = sizeof fileName;
    record.lpstrInitialDir = initialFolder.c_str();
    record.lpstrTitle = title;
    record.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (showOpenFileDialog(record))
        setItemText(editId, fileName);
}

void cDlgCCOpt::cmBrowseLibrary()
{
    browse(kLibFileEdit, kLibraryFilter, kLibraryTitle);
}

void cDlgCCOpt::cmBrowseBios()
{
    browse(kBiosFileEdit, kBiosFilter, kBiosTitle);
}

void cDlgCCOpt::cmDefines()
{
    // Comparing the text before and after avoids marking the BIOS stale when the defines dialog
    // was opened but nothing changed. The new text reaches the project only when this dialog is
    // accepted.
    const std::string before = defines_->getText();
    defines_->Execute();
    if (defines_->getText() != before)
        setBiosStale(1);
}

bool cDlgCCOpt::CanClose()
{
    // The limits are checked before anything is stored, so that Cancel after
    // a refused OK leaves every option as it was.
    char caption[256];
    loadResourceStringInto(kCaption, caption, sizeof caption);
    long errors = 0;
    const std::string errorsText = itemText(kMaxErrorsEdit);
    // An empty field passes and keeps the stored limit. A field of blanks only is not empty, so it
    // is refused, as are "0" and "101"; "1" and "100" pass.
    if (!errorsText.empty() &&
        (!readDecimalField(errorsText, errors) || errors < kLimitLow || errors > kLimitHigh)) {
        refuseField(kMaxErrorsEdit, formatNumberedText(kRangeText, "Errors", int(kLimitLow), int(kLimitHigh)),
                    caption);
        // Returning false keeps the dialog open, with the focus already on the refused field.
        return false;
    }
    long total = 0;
    const std::string warningsText = itemText(kMaxWarningsEdit);
    if (!warningsText.empty() &&
        (!readDecimalField(warningsText, total) || total < kLimitLow || total > kLimitHigh)) {
        refuseField(kMaxWarningsEdit, formatNumberedText(kRangeText, "Warnings", int(kLimitLow), int(kLimitHigh)),
                    caption);
        return false;
    }
    // This has to come before setCompilerOptions, which passes on the members that storeChoices
    // fills from the controls.
    storeChoices();
    if (!errorsText.empty())
        gMaxErrors = static_cast<uint16_t>(errors);
    if (!warningsText.empty()) {
        // The odd warning goes to the trivial share: 25 becomes 12 serious and 13 trivial, and 1
        // becomes 0 and 1. Subtracting the half keeps the sum equal to the number typed.
        gMaxSeriousWarnings = static_cast<uint16_t>(total / 2);
        gMaxTrivialWarnings = static_cast<uint16_t>(total - total / 2);
        gMessageListCap = static_cast<uint16_t>(errors + total + 2);
    }

    setCompilerOptions(warningLevel_, indexChecks_, pointerChecks_, reservedWord_, optimizeForSize_, lit_, mac_, sym_,
                       unused_, cchexf_, warnings_, separateInstData_);
    // The project's write takes no arguments, so it follows the storing of the new options.
    // Without a project the choices last only in the global settings.
    if (gCurrentProject) {
        gCurrentProject->writeCompilerOptions();
        gCurrentProject->setDefinesText(defines_->getText());
    }
    return true;
}

// Reads every control back without checking anything, so it may run only after CanClose has
// accepted the limits. The members it sets take effect with setCompilerOptions; the globals change
// at once.
void cDlgCCOpt::storeChoices()
{
    // The switches go into the copy of the option group, the rest straight
    // into the settings.
    indexChecks_ = isChecked(kIndexChecks);
    pointerChecks_ = isChecked(kPointerChecks);
    warningLevel_ = isChecked(kWarnAll) ? 2 : isChecked(kWarnSerious) ? 1 : 0;
    optimizeForSize_ = isChecked(kOptimizeSize);
    warnings_.prototypes = isChecked(kPrototypes);
    warnings_.pointers = isChecked(kPointers);
    warnings_.demotion = isChecked(kDemotion);
    separateInstData_ = isChecked(kSeparateSpaces);
    // The first checked button decides; with none checked the value stays 0.
    gDebugOptions.inRam = 0;
    for (uint16_t which = 0; which < std::size(kInRamRadios); ++which)
        if (isChecked(kInRamRadios[which])) {
            gDebugOptions.inRam = which;
            break;
        }
    gDebugOptions.useLibFile = isChecked(kUseLibFile);
    gDebugOptions.useBiosFile = isChecked(kUseBiosFile);
    lstrcpynA(gLibFileName, itemText(kLibFileEdit).c_str(), kSettingPathSize);
    lstrcpynA(gBiosFileName, itemText(kBiosFileEdit).c_str(), kSettingPathSize);
    gDebugOptions.restrictWatch = isChecked(kRestrictWatch);
    // The setting shapes the start-up code the BIOS compile lays down too.
    const uint8_t noBouncers = isChecked(kNoBouncers) ? 1 : 0;
    // The old value must be compared before it is overwritten, so that pressing OK without
    // touching the box does not make the BIOS stale.
    if (noBouncers != gNoBouncers) {
        gNoBouncers = noBouncers;
        setBiosStale(1);
    }

    // The named file is used only if the box is checked and the name is not empty; a checked box
    // with an empty name still gives the default. The default path joins folder and name with no
    // separator added, and snprintf cuts it to the buffer size.
    if (gDebugOptions.useLibFile && gLibFileName[0] != '\0')
        lstrcpynA(gLibDirFile, gLibFileName, kSettingPathSize);
    else
        std::snprintf(gLibDirFile, kSettingPathSize, "%s%s", gExeDir, gDefaultLibDirName);
}

void runCompilerOptions(TWindow* parent)
{
    cDlgCCOpt dialog(parent);
    dialog.Execute();
}

// ---- Debugger options.

cDlgDbgOpt::cDlgDbgOpt(TWindow* parent)
    : cDialogOpt(parent, "DIALOG_DBGOPT", kDebuggerOptionsHelp), maxBreakpoints_(gDebugOptions.maxBreakpoints),
      maxWatches_(gDebugOptions.maxWatchExpressions)
{
    // The scrollers get the addresses of this dialog's copies, not of the settings, so Cancel
    // drops whatever was scrolled. CanClose moves the copies into gDebugOptions.
    breakpointBar_ = new cRangeScroller(this, kBreakpointBar, &maxBreakpoints_, kBreakpointText, "%d",
                                        kBreakpointRange);
    watchBar_ = new cRangeScroller(this, kWatchBar, &maxWatches_, kWatchText, "%d", kWatchRange);
    // The texts and labels get window objects because the response table enables them together
    // with their scroll bar.
    new TStatic(this, kBreakpointText);
    new TStatic(this, kBreakpointLabel);
    new TStatic(this, kWatchText);
    new TStatic(this, kWatchLabel);
}

const TResponseTable& cDlgDbgOpt::GetResponseTable() const
{
    using D = cDlgDbgOpt;
    static const TResponseEntry entries[] = {
        OnEnable(kBreakpointBar, &D::ceFollowsBreakpoints),
        OnEnable(kBreakpointText, &D::ceFollowsBreakpoints),
        OnEnable(kBreakpointLabel, &D::ceFollowsBreakpoints),
        OnEnable(kWatchBar, &D::ceFollowsWatches),
        OnEnable(kWatchText, &D::ceFollowsWatches),
        OnEnable(kWatchLabel, &D::ceFollowsWatches),
    };
    static const TResponseTable table{&cDialogOpt::GetResponseTable(), entries, std::size(entries)};
    return table;
}

void cDlgDbgOpt::SetupWindow()
{
    cDialogOpt::SetupWindow();
    check(kAutoOpenStdio, gStdioAutoOpen != 0);
    check(kLogStdio, gStdioLog != 0);
    check(kAppendLog, gStdioAppend != 0);
    check(kEnableBreakpoints, gDebugOptions.enableBreakpoints != 0);
    check(kEnableStep, gDebugOptions.enableInstructionStep != 0);
    check(kEnableWatches, gDebugOptions.enableWatchExpressions != 0);
    SendDlgItemMessageA(GetHandle(), kLogNameEdit, EM_LIMITTEXT, kSettingPathSize - 1, 0);
    setItemText(kLogNameEdit, gStdioLogName);
    // The scrollers are set up after the base SetupWindow, once the dialog's window exists.
    breakpointBar_->setup();
    watchBar_->setup();
}

void cDlgDbgOpt::ceFollowsBreakpoints(TCommandEnabler& enabler)
{
    enabler.Enable(isChecked(kEnableBreakpoints));
}

void cDlgDbgOpt::ceFollowsWatches(TCommandEnabler& enabler)
{
    enabler.Enable(isChecked(kEnableWatches));
}

// Nothing is refused here, so OK closes the dialog every time. The settings change with or without
// a project; only the writing to the project depends on one.
bool cDlgDbgOpt::CanClose()
{
    gStdioAutoOpen = isChecked(kAutoOpenStdio);
    gStdioLog = isChecked(kLogStdio);
    gStdioAppend = isChecked(kAppendLog);
    gDebugOptions.enableBreakpoints = isChecked(kEnableBreakpoints);
    gDebugOptions.enableInstructionStep = isChecked(kEnableStep);
    gDebugOptions.enableWatchExpressions = isChecked(kEnableWatches);
    gDebugOptions.maxBreakpoints = maxBreakpoints_;
    gDebugOptions.maxWatchExpressions = maxWatches_;
    // The edit limit set in SetupWindow matches this buffer, and the bounded copy holds even if a
    // longer name gets into the field.
    lstrcpynA(gStdioLogName, itemText(kLogNameEdit).c_str(), kSettingPathSize);
    if (gCurrentProject) {
        gCurrentProject->writeOutputFile();
        gCurrentProject->writeDebugOptions();
    }
    return true;
}

namespace {

// The debug-kernel options that every compile makes into macros.
struct KernelOptions {
    // A field added here must also be filled in kernelOptions and compared in operator==, or a
    // change to it would not mark the BIOS stale.
    uint8_t breakpoints, step, watches;
    uint16_t maxBreakpoints, maxWatches;
    bool operator==(const KernelOptions& other) const
    {
        return breakpoints == other.breakpoints && step == other.step && watches == other.watches &&
               maxBreakpoints == other.maxBreakpoints && maxWatches == other.maxWatches;
    }
};

// Returns the values themselves, so a snapshot taken before the dialog is unaffected when CanClose
// changes the settings.
KernelOptions kernelOptions()
{
    const DebugOptions& d = gDebugOptions;
    return {d.enableBreakpoints, d.enableInstructionStep, d.enableWatchExpressions, d.maxBreakpoints,
            d.maxWatchExpressions};
}

} // namespace

// Takes a snapshot on each side of the dialog. Cancel leaves the two equal, as does a change of
// the log name alone; raising the breakpoint maximum from 4 to 5 makes them differ and marks the
// BIOS stale.
void runDebuggerOptions(TWindow* parent)
{
    const KernelOptions before = kernelOptions();
    {
        cDlgDbgOpt dialog(parent);
        dialog.Execute();
    }
    if (!(kernelOptions() == before))
        setBiosStale(1);
}
