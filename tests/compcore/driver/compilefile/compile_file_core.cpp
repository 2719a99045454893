// The core of the compilefile test tool (see compile_file_core.h).
#include "tests/compcore/driver/compilefile/compile_file_core.h"

#include "tests/compcore/asm/tool_options.h"

#include "compcore/base/exceptions.h"
#include "compcore/base/qn_string.h"
#include "compcore/base/target_cpu.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/compile_driver.h"
#include "compcore/driver/compile_entry.h"
#include "compcore/driver/compile_info.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/lib_directory.h"
#include "compcore/codegen/emission.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/project_paths.h"
#include "compcore/project/vr_project.h"
#include "compcore/tables/compiler_options.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

namespace {

constexpr unsigned kErrorFormatText = 809;
constexpr unsigned kWarningFormatText = 743;
constexpr char kTool[] = "compilefile";

std::string programDirectory()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text(path, length);
    const size_t slash = text.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

std::string fullPath(const std::string& path)
{
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return length && length < sizeof full ? std::string(full, length) : path;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool readable(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// --- Numbers of listed texts ---------------------------------------------------

// The characters of a pattern that are not conversions.
size_t literalLength(const std::string& pattern)
{
    size_t length = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] != '%') {
            while (++i < pattern.size() && !std::strchr("sdxXucioefg", pattern[i])) {
            }
            continue;
        }
        ++length;
    }
    return length;
}

struct NumberedText {
    unsigned number;
    std::string pattern;   // the message part, as the list keeps it
};

BOOL CALLBACK collectBlock(HMODULE, LPCSTR, LPSTR name, LONG_PTR list)
{
    if (!IS_INTRESOURCE(name))
        return TRUE;
    auto& texts = *reinterpret_cast<std::vector<NumberedText>*>(list);
    const unsigned first = (static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)) - 1) * 16;
    for (unsigned number = first; number < first + 16; ++number) {
        const char* text = loadResourceString(number);
        if (!text || !*text)
            continue;
        std::vector<char> message(kSplitLimit + 1);
        splitMessageText(text, message.data(), nullptr);
        if (message[0])
            texts.push_back({number, message.data()});
    }
    return TRUE;
}

// Every numbered text of the language library, read once.
const std::vector<NumberedText>& numberedTexts()
{
    static std::vector<NumberedText> texts;
    static bool read = false;
    if (!read && gResourceModuleHandle) {
        read = true;
        EnumResourceNamesA(gResourceModuleHandle, RT_STRING, collectBlock, reinterpret_cast<LONG_PTR>(&texts));
    }
    return texts;
}

// The text after the "FILE: ERROR: " the list composes in front.
std::string messagePart(int kind, const char* entryText)
{
    const std::string format = loadResourceString(kind == kErrorKind ? kErrorFormatText : kWarningFormatText);
    const size_t first = format.find("%s");
    const size_t second = first == std::string::npos ? std::string::npos : format.find("%s", first + 2);
    const std::string text = entryText ? entryText : "";
    if (second == std::string::npos)
        return text;
    const std::string middle = format.substr(first + 2, second - first - 2);
    const size_t at = text.find(middle);
    return at == std::string::npos ? text : text.substr(at + middle.size());
}

// --- Boxes -------------------------------------------------------------------------

std::vector<std::string>* gBoxLines = nullptr;

int printBox(HWND, const char* text, const char* caption, UINT)
{
    if (gBoxLines)
        gBoxLines->push_back("box: " + oneLine(caption ? caption : "") + ": " + oneLine(text ? text : ""));
    return IDOK;
}

// Routes boxes into the lines for its lifetime.
class BoxesAsLines {
public:
    explicit BoxesAsLines(std::vector<std::string>& lines) : previous_(setModalBoxFunction(printBox))
    {
        gBoxLines = &lines;
    }
    ~BoxesAsLines()
    {
        gBoxLines = nullptr;
        setModalBoxFunction(previous_);
    }
    BoxesAsLines(const BoxesAsLines&) = delete;
    BoxesAsLines& operator=(const BoxesAsLines&) = delete;

private:
    ModalBoxFunction previous_;
};

// --- The compile ---------------------------------------------------------------

void listEntries(std::vector<std::string>& lines)
{
    for (const sError* entry = gErrorState.head; entry; entry = entry->next) {
        const std::string file = entry->file ? entry->file : "";
        lines.push_back(file + "(" + std::to_string(entry->line) + "," + std::to_string(entry->column) +
                        "): " + numberedMessage(entry->kind, entry->text));
    }
}

// Milliseconds between laps, from the performance counter.
class Stopwatch {
public:
    Stopwatch()
    {
        QueryPerformanceFrequency(&frequency_);
        QueryPerformanceCounter(&last_);
    }
    double lap()
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        const double milliseconds = 1000.0 * static_cast<double>(now.QuadPart - last_.QuadPart) /
                                    static_cast<double>(frequency_.QuadPart);
        last_ = now;
        return milliseconds;
    }

private:
    LARGE_INTEGER frequency_;
    LARGE_INTEGER last_;
};

// The factory project as the IDE makes it on its first start, written to a
// file of its own in the temporary folder (compiles run side by side never
// share one) and loaded; it is the current project while it lives, and the
// one before it is current again afterwards, with the compiler options it
// had.
class FactoryProject {
public:
    FactoryProject() : previous_(gCurrentProject), warnings_(gWarningWords), separateInstData_(gSeparateInstData)
    {
        std::copy(std::begin(gCompilerOptions), std::end(gCompilerOptions), options_);
        char folder[MAX_PATH];
        char path[MAX_PATH];
        // The empty file GetTempFileNameA makes stays while the project is
        // written into it: deleted at once, its name could be handed to a
        // compile running beside this one.
        if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "vrp", 0, path))
            return;
        const std::string keptPath = gFactoryProjectPath;
        gFactoryProjectPath = path;
        project_ = std::make_unique<TVRProject>(path);
        gCurrentProject = project_.get();
        project_->loadFactoryDefaults();
        WIN32_FILE_ATTRIBUTE_DATA written{};
        loaded_ = GetFileAttributesExA(path, GetFileExInfoStandard, &written) &&
                  (written.nFileSizeLow != 0 || written.nFileSizeHigh != 0);
        DeleteFileA(path);
        gFactoryProjectPath = keptPath;
    }
    ~FactoryProject()
    {
        if (gCurrentProject == project_.get())
            gCurrentProject = previous_;
        std::copy(std::begin(options_), std::end(options_), gCompilerOptions);
        gWarningWords = warnings_;
        gSeparateInstData = separateInstData_;
    }
    FactoryProject(const FactoryProject&) = delete;
    FactoryProject& operator=(const FactoryProject&) = delete;
    bool loaded() const { return loaded_; }

private:
    TVRProject* previous_;
    int16_t options_[kCompilerOptionCount];
    WarningWords warnings_;
    uint8_t separateInstData_;
    std::unique_ptr<TVRProject> project_;
    bool loaded_ = false;
};

// The project and the settings the compile runs with; false (with a line)
// when a project cannot be read or made.
bool applySettings(const CompileFileOptions& options, std::unique_ptr<FactoryProject>& factory,
                   std::vector<std::string>& lines)
{
    gNoBouncers = options.ideSettings ? 1 : 0;
    if (!options.project.empty()) {
        delete gCurrentProject;
        gCurrentProject = new TVRProject(fullPath(options.project));
        if (!gCurrentProject->load()) {
            lines.push_back(std::string(kTool) + ": cannot read " + gCurrentProject->path());
            return false;
        }
    } else if (options.ideSettings) {
        factory = std::make_unique<FactoryProject>();
        if (!factory->loaded()) {
            lines.push_back(std::string(kTool) + ": cannot write the factory project");
            return false;
        }
    }
    return true;
}

// compileProgram's status, with kEndedByException added when an exception
// ended the compile; its text goes to failure.
constexpr int kEndedByException = 0x100;

int compileOne(const std::string& path, bool withBios, std::string& failure)
{
    storeCompileOf(path, withBios);
    int status = 0;
    try {
        status = compileProgram();
    } catch (const xErr& error) {
        char text[kExceptionBoxTextSize];
        error.getMessage(text, sizeof text);
        failure = std::string(kTool) + ": " + oneLine(text);
        status = kEndedByException | 2;
    } catch (const std::exception& error) {
        failure = std::string(kTool) + ": internal failure: " + error.what();
        status = kEndedByException | 2;
    } catch (...) {
        failure = std::string(kTool) + ": internal failure";
        status = kEndedByException | 2;
    }
    gCompileWithBios = 0;
    return status;
}

// The lines of one compile; answers the tool's exit code for its status.
int reportCompile(int status, const std::string& failure, std::vector<std::string>& lines)
{
    // 2 alone: the library directory file is missing (its box was printed).
    if (status == 2)
        return kCompileCouldNotStart;
    listEntries(lines);
    if (!failure.empty())
        lines.push_back(failure);
    return (status & 2) ? kCompileFailed : kCompileClean;
}

}  // namespace

void storeCompileOf(const std::string& path, bool withBios)
{
    gCompileWithBios = withBios ? 1 : 0;
    lstrcpynA(gCompileFileName, path.c_str(), sizeof gCompileFileName);
    // A BIOS load lays the memory out from 0x80000; a program compile starts
    // at code address 0.
    static const uint32_t kBiosLayout[4] = {0, 0, 0x80000, 0x80000};
    static const uint32_t kProgramLayout[4] = {0, 0, 0, 0};
    const uint32_t* const layout = withBios ? kBiosLayout : kProgramLayout;
    std::copy(layout, layout + 4, gCompileLayout);
}

std::string kitFolderBesideProgram()
{
    return programDirectory() + "..\\fixtures\\target\\";
}

std::string kitBiosFor(const std::string& kitFolder, int cpu)
{
    return kitFolder + (cpu == kZ180Cpu ? "bios\\Z180Bios.c" : "bios\\PallexBios.c");
}

std::string numberedMessage(int kind, const char* entryText)
{
    const std::string message = messagePart(kind, entryText);
    const char* const word = kind == kErrorKind ? "error" : "warning";
    const NumberedText* best = nullptr;
    size_t bestLength = 0;
    for (const NumberedText& text : numberedTexts()) {
        const std::string& pattern = text.pattern;
        if (!matchesMessagePattern(message.c_str(), pattern.c_str()))
            continue;
        // A text that is only a conversion (a carrier of literal texts)
        // names no message of its own.
        const size_t length = literalLength(pattern);
        if (length == 0)
            continue;
        if (!best || length > bestLength) {
            best = &text;
            bestLength = length;
        }
    }
    if (!best)
        return std::string(word) + ": " + message;
    return std::string(word) + " " + std::to_string(best->number) + ": " + message;
}

int compileFileToImages(const CompileFileOptions& options, std::vector<std::string>& lines, CompileTimes* times)
{
    if (!gResourceModuleHandle)
        gResourceModuleHandle = LoadLibraryA((programDirectory() + "ENGLISH.DLL").c_str());
    if (!gStringTable)
        initQnStrings();
    const BoxesAsLines boxes(lines);

    const std::string kit = kitFolderBesideProgram();
    const std::string program = fullPath(options.program);
    const std::string bios = fullPath(options.bios.empty() ? kitBiosFor(kit, options.cpu) : options.bios);
    for (const std::string* path : {&program, &bios}) {
        if (!readable(*path)) {
            lines.push_back(std::string(kTool) + ": cannot read " + *path);
            return kCompileCouldNotStart;
        }
    }

    std::unique_ptr<FactoryProject> factory;
    if (!applySettings(options, factory, lines))
        return kCompileCouldNotStart;
    // Unless named, the library directory's folder serves as the IDE folder.
    const std::string libDir = fullPath(options.libDir.empty() ? kit + "Lib.dir" : options.libDir);
    std::string ideFolder = options.ideFolder.empty() ? folderOf(libDir) : fullPath(options.ideFolder);
    if (!ideFolder.empty() && ideFolder.back() != '\\')
        ideFolder += '\\';
    lstrcpynA(gExeDir, ideFolder.c_str(), sizeof gExeDir);
    lstrcpynA(gLibDirFile, libDir.c_str(), sizeof gLibDirFile);
    gLibFolder[0] = 0;
    gLibDirTime = 0;

    // The set-up the IDE runs once at its start (after its folder is known): the compile itself loads the
    // library directory before it builds the character classes.
    if (gCompilerSetupState == 0) {
        try {
            setupCompiler(false);
        } catch (const xErr&) {
            resetCompilerTables();
        }
    }

    // The targetless compile to files: the BIOS first, then the program. The
    // BIOS's own warnings are shown only when it fails.
    gCompileToFile = 1;
    gBiosLoaded = 0;
    std::string failure;
    Stopwatch watch;
    const int biosStatus = compileOne(bios, true, failure);
    if (times)
        times->bios = watch.lap();
    if (biosStatus == 2 || (biosStatus & 2))
        return reportCompile(biosStatus, failure, lines);
    // A repeated compile lists the lines of its last compile alone.
    const size_t biosLines = lines.size();
    int status = 0;
    for (int compile = 0; compile < std::max(options.programCompiles, 1); ++compile) {
        lines.resize(biosLines);
        failure.clear();
        status = compileOne(program, false, failure);
        if (times)
            times->program.push_back(watch.lap());
        if (status == 2 || (status & 2))
            break;
    }
    return reportCompile(status, failure, lines);
}
