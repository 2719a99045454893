// The project object: one ".vrp" file read and written key by key into the
// settings of the compiler, the target link and the IDE, and the project's
// defines that every BIOS compile pushes into the macro table.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Name and value of one definition.
using DefinePair = std::pair<std::string, std::string>;
using DefineList = std::vector<DefinePair>;

// The five debug-kernel macros that every BIOS compile defines.
constexpr int kKernelMacroCount = 5;

class TVRProject {
public:
    // Keeps the path and makes it the current project path; reads nothing.
    explicit TVRProject(const std::string& path);
    TVRProject(const TVRProject&) = delete;
    TVRProject& operator=(const TVRProject&) = delete;

    // The virtual operations, in the order of the virtual table.
    virtual void rebuildDefines();
    virtual std::string parseDefines(const std::string& text);
    virtual void addBaseDefine(const std::string& name, const std::string& value);
    virtual void addDefine(std::string name, std::string value);
    virtual bool replaceDefine(const std::string& name, const std::string& value);
    virtual void clearDefines();
    virtual void readDefines();
    virtual void readComm();
    virtual void readTargetless();
    virtual void readMessageLimits();
    virtual void readCompilerOptions();
    virtual void readDebugOptions();
    virtual void readInRam();
    virtual void readIncludeRst();
    virtual void readIncludeBios();
    virtual void readPollTarget();
    virtual void readRestrictWatch();
    virtual void readOutputFile();
    virtual void readFiles();
    virtual void readFileLists();
    virtual void writeFileLists();
    virtual void writeDefines();
    virtual void writeMessageLimits();
    virtual void writeInRam();
    virtual void writeRestrictWatch();
    virtual void writeFiles();
    virtual void writeFactoryDefaults();
    virtual ~TVRProject();
    virtual void setDefinesText(const std::string& text);
    virtual void writeTargetless();
    virtual void writeComm();
    virtual void writeCompilerOptions();
    virtual void writeDebugOptions();
    virtual void writeIncludeRst();
    virtual void writeIncludeBios();
    virtual void writePollTarget();
    virtual void writeOutputFile();
    virtual bool checkDefines(const std::string& text);

    // Reads the project file into the settings and applies them; false only
    // when the file does not exist (then nothing changes).
    bool load();
    // Writes every settings group (nothing for the factory project); false
    // when a write did not reach the file.
    bool save();
    // Makes the path the project's and saves there; when a write does not
    // reach the file, or the path is the factory project's, the project
    // keeps its old path and the result is false.
    bool saveAs(const std::string& path);
    // Writes the factory settings into the project's path and loads them.
    void loadFactoryDefaults();
    // Defines the effective pairs and the debug-kernel macros; always true.
    bool pushDefines();

    const std::string& path() const { return path_; }
    const std::string& definesText() const { return definesText_; }
    const DefineList& baseDefines() const { return baseDefines_; }
    const DefineList& effectiveDefines() const { return effectiveDefines_; }

private:
    const char* file() const;
    int32_t readIntKey(int section, int key) const;
    uint8_t readFlagKey(int section, int key) const;
    std::string readTextKey(int section, int key) const;
    void writeIntKey(int section, int key, int32_t value) const;
    void writeTextKey(int section, int key, const char* value) const;
    void setRecentDigit(char digit);
    void setOpenNumber(int number);
    void readRecentFiles();
    void readOpenFiles();
    void writeOpenEditors();
    void restorePath(const std::string& path);

    DefineList baseDefines_;
    DefineList effectiveDefines_;
    std::string path_;
    std::string definesText_;
    std::string maxErrorsShown_;
    std::string maxWarningsShown_;
    std::string libFile_;
    std::string biosFile_;
    std::string bqdFile_;
    std::string coldLoaderFile_;
    std::string pilotBiosFile_;
    const char* kernelMacroNames_[kKernelMacroCount];
    // Writable copies of the "MRU n" and "OpenFilenn" section and key names.
    std::string recentSection_;
    std::string recentKeys_[9];
    std::string openSection_;
    std::string openKeys_[9];
};

// The current project object, owned by the IDE shell.
extern TVRProject* gCurrentProject;

// The defines text in the file: every line end (CR LF, or a lone CR or LF) as
// one 0xFF byte; back, every 0xFF byte as CR LF.
std::string definesToFileForm(const std::string& text);
std::string definesFromFileForm(const std::string& text);
