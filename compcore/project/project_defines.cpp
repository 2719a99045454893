// The project's defines: scanning the defines text, the two define lists, the
// check with its question, the file form and the push into the macro table.
#include "compcore/project/option_records.h"
#include "compcore/project/profile_io.h"
#include "compcore/project/project_keys.h"
#include "compcore/project/project_paths.h"
#include "compcore/input/macro_table.h"
#include "compcore/project/project_main_window.h"
#include "compcore/project/vr_project.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kDefinesErrorCaption = 2136;
constexpr uint32_t kDefinesErrorQuestion = 2138;
constexpr int kCaptionChars = 63;

// Character classes of the scanner; the end of the text is a class of its own.
enum CharClass : uint8_t { kBlank, kSemicolon, kEquals, kBackslash, kLetter, kDigit, kOther, kEnd };
constexpr int kClassCount = 8;

CharClass classOf(const std::string& text, std::size_t i)
{
    if (i >= text.size())
        return kEnd;
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ')
        return kBlank;
    if (c == ';')
        return kSemicolon;
    if (c == '=')
        return kEquals;
    if (c == '\\')
        return kBackslash;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
        return kLetter;
    if (c >= '0' && c <= '9')
        return kDigit;
    return kOther;
}

enum class Action : uint8_t {
    None,
    BeginName,        // the name begins at this character
    EndName,          // the name ends at this character ('=')
    CompleteEmpty,    // complete the definition with an empty value
    BeginValue,       // the value begins at this character
    CompleteValue,    // complete the definition with the value
    ErrorCharacter,   // error text: this character
    ErrorName,        // error text: from the name's start through this character
};

struct Step {
    Action action;
    uint8_t next;
};

// Scanner states: 0 before a definition, 1 in the name, 2 after the name,
// 3 after '=', 4 in the value, 5 after '\' in the value.
constexpr int kStateCount = 6;

using A = Action;
// Rows: states; columns: kBlank, kSemicolon, kEquals, kBackslash, kLetter,
// kDigit, kOther, kEnd.
const Step kScanTable[kStateCount][kClassCount] = {
    {{A::None, 0}, {A::None, 0}, {A::ErrorCharacter, 0}, {A::ErrorCharacter, 0},
     {A::BeginName, 1}, {A::ErrorCharacter, 0}, {A::ErrorCharacter, 0}, {A::None, 0}},
    {{A::None, 2}, {A::CompleteEmpty, 0}, {A::EndName, 3}, {A::ErrorName, 1},
     {A::None, 1}, {A::None, 1}, {A::ErrorName, 1}, {A::CompleteEmpty, 1}},
    {{A::None, 2}, {A::CompleteEmpty, 0}, {A::EndName, 3}, {A::ErrorName, 2},
     {A::ErrorName, 2}, {A::ErrorName, 2}, {A::ErrorName, 2}, {A::CompleteEmpty, 2}},
    {{A::None, 3}, {A::CompleteEmpty, 0}, {A::BeginValue, 4}, {A::BeginValue, 4},
     {A::BeginValue, 4}, {A::BeginValue, 4}, {A::BeginValue, 4}, {A::CompleteEmpty, 3}},
    {{A::None, 4}, {A::CompleteValue, 0}, {A::None, 4}, {A::None, 5},
     {A::None, 4}, {A::None, 4}, {A::None, 4}, {A::CompleteValue, 4}},
    {{A::None, 4}, {A::None, 4}, {A::None, 4}, {A::None, 4},
     {A::None, 4}, {A::None, 4}, {A::None, 4}, {A::CompleteValue, 5}},
};

// Removes each backslash that stands before the character; the character
// after a removed backslash is not examined again.
std::string removeEscapes(const std::string& value, char escaped)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == escaped)
            ++i;
        out += value[i];
    }
    return out;
}

std::string trimSpacesAndTabs(const std::string& text)
{
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

std::string TVRProject::parseDefines(const std::string& text)
{
    baseDefines_.clear();
    const std::string scan = text;
    std::string error;
    std::size_t nameStart = 0, nameEnd = 0, valueStart = 0;
    uint8_t state = 0;

    for (std::size_t i = 0; i <= scan.size() && error.empty(); ++i) {
        CharClass cls = classOf(scan, i);
        const Step& step = kScanTable[state][cls];
        switch (step.action) {
        case Action::None:
            break;
        case Action::BeginName:
            nameStart = i;
            break;
        case Action::EndName:
            nameEnd = i;
            break;
        case Action::CompleteEmpty:
            // A name completed in state 1 or 2 ends here; after '=' it ended there.
            if (state != 3)
                nameEnd = i;
            addBaseDefine(scan.substr(nameStart, nameEnd - nameStart), std::string());
            break;
        case Action::BeginValue:
            valueStart = i;
            break;
        case Action::CompleteValue:
            addBaseDefine(scan.substr(nameStart, nameEnd - nameStart),
                          scan.substr(valueStart, i - valueStart));
            break;
        case Action::ErrorCharacter:
            error = scan.substr(i, 1);
            break;
        case Action::ErrorName:
            error = scan.substr(nameStart, i - nameStart + 1);
            break;
        }
        state = step.next;
    }
    return error;
}

void TVRProject::addBaseDefine(const std::string& name, const std::string& value)
{
    baseDefines_.emplace_back(name, value);
}

void TVRProject::addDefine(std::string name, std::string value)
{
    value = removeEscapes(value, ';');
    value = removeEscapes(value, '"');
    value = removeEscapes(value, '\\');
    name = trimSpacesAndTabs(name);
    value = trimSpacesAndTabs(value);
    if (!replaceDefine(name, value))
        effectiveDefines_.emplace_back(name, value);
}

bool TVRProject::replaceDefine(const std::string& name, const std::string& value)
{
    for (DefinePair& pair : effectiveDefines_) {
        if (pair.first == name) {
            pair.second = value;
            return true;
        }
    }
    return false;
}

void TVRProject::clearDefines()
{
    effectiveDefines_.clear();
}

void TVRProject::rebuildDefines()
{
    clearDefines();
    for (const DefinePair& pair : baseDefines_)
        addDefine(pair.first, pair.second);
}

bool TVRProject::checkDefines(const std::string& text)
{
    std::string error = parseDefines(text);
    if (error.empty())
        return true;
    char caption[kCaptionChars + 1];
    loadResourceStringInto(kDefinesErrorCaption, caption, sizeof caption);
    // At start-up and under any other busy box the pairs before the error are
    // taken without asking.
    if (gBusyBoxOpen)
        return true;
    char format[1024];
    loadResourceStringInto(kDefinesErrorQuestion, format, sizeof format);
    std::vector<char> message(sizeof format + error.size());
    std::snprintf(message.data(), message.size(), format, error.c_str());
    return showModalBox(GetActiveWindow(), message.data(), caption, MB_YESNO | MB_ICONERROR) !=
           IDYES;
}

void TVRProject::setDefinesText(const std::string& text)
{
    definesText_ = text;
    rebuildDefines();
    writeDefines();
}

void TVRProject::readDefines()
{
    definesText_ = definesFromFileForm(readProfileTextWhole(
        projectKeyTable[kDefinesSection], projectKeyTable[kDefinesKey], "", file()));
}

void TVRProject::writeDefines()
{
    if (isFactoryProject())
        return;
    writeProfileText(projectKeyTable[kDefinesSection], projectKeyTable[kDefinesKey],
                     definesToFileForm(definesText_).c_str(), file());
}

bool TVRProject::pushDefines()
{
    for (const DefinePair& pair : effectiveDefines_) {
        if (pair.second == projectKeyTable[kUndefineMarker])
            undefineMacro(pair.first.c_str());
        else
            defineMacro(pair.first.c_str(), pair.second.c_str());
    }
    const DebugOptions& d = gDebugOptions;
    defineMacro(kernelMacroNames_[0], d.enableBreakpoints ? "1" : "0");
    defineMacro(kernelMacroNames_[1], d.enableInstructionStep ? "1" : "0");
    defineMacro(kernelMacroNames_[2], d.enableWatchExpressions ? "1" : "0");
    char number[16];
    std::snprintf(number, sizeof number, "%d", static_cast<int>(d.maxBreakpoints));
    defineMacro(kernelMacroNames_[3], number);
    std::snprintf(number, sizeof number, "%d", static_cast<int>(d.maxWatchExpressions));
    defineMacro(kernelMacroNames_[4], number);
    return true;
}

std::string definesToFileForm(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone CR or LF would end the profile line and cut the defines
        // there; every line end is stored as the pair's byte.
        if (text[i] == '\r' || text[i] == '\n') {
            out += '\xff';
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string definesFromFileForm(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\xff')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}
