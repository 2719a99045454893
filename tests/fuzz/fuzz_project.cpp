// Fuzz driver of the project file: each input is a ".vrp" file, loaded as
// the IDE opens a project (every settings group, the file lists and the
// defines with their check), whose defines are then pushed as a BIOS
// compile pushes them.
#include "compcore/driver/map_file.h"
#include "compcore/input/macro_table.h"
#include "compcore/project/project_paths.h"
#include "compcore/project/project_main_window.h"
#include "compcore/project/vr_project.h"
#include "platform/services/shell_settings.h"
#include "tests/fuzz/fuzz_compiler.h"
#include "tests/fuzz/fuzz_support.h"

#include <windows.h>

namespace {

constexpr uint32_t kFirstTime = 1600000000;

class ProjectTarget : public FuzzTarget {
public:
    const char* name() const override { return "project"; }

    void setUp() override
    {
        setUpCompilerServices();
        char current[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, current);
        const std::string folder = std::string(current) + "\\";
        gFactoryProjectPath = folder + "factory.vrp";
        gDefaultProjectPath = folder + "default.vrp";
        lstrcpynA(gExeDir, folder.c_str(), MAX_PATH);
        path_ = folder + "FUZZ.VRP";
    }

    std::vector<std::string> corpus() override { return corpusOf("project"); }

    std::vector<std::string> tokens() override
    {
        return {"[COMM]", "[Compiler Options]", "[Debug Options]", "[DEFINES]", "[Targetless Compile]",
                "[Include BIOS]", "[Include RST 28]", "[Poll Target]", "[MRU 1]", "[Open Files]", "Defines=",
                "port=", "bios baud=", "Max Errors Shown=", "Max Warnings Shown=", "All Serious None=",
                "Board ID=", "Crystal Speed MHz=", "RAM Size KBytes=", "File1=", "OpenFile01=", "Description=",
                "Max Breakpoints=", "TCP Name=", "Net Address=", "=", ";", "\\;", "\\", "\xFF", "A=1", "B",
                "F(x)", "0x", "-1", "4294967296", "99999999999", "[", "]", "\r\n", "\t", "\"", "C:\\", ""};
    }

    void run(const std::string& input) override
    {
        writeFuzzInputFile(path_, input);
        setFuzzFileTime(path_, ++time_);
        TVRProject project(path_);
        project.load();
        project.pushDefines();
    }

    std::string cleanUp() override
    {
        // A define's record in the map goes with it, as a compile's map
        // starts empty.
        gMacroTable.clear();
        clearMapEntries();
        takeShownBoxCount();
        return takeMessageListState();
    }

private:
    std::string path_;
    uint32_t time_ = kFirstTime;
};

}  // namespace

int main(int argc, char** argv)
{
    ProjectTarget target;
    return runFuzzDriver(argc, argv, target);
}
