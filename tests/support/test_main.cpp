// The main routine of every test program: loads ENGLISH.DLL from beside the
// program so that numbered texts are available, and records modal boxes so
// that no test can wait for a user.
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "tests/support/box_recorder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
int recordNothing(HWND, const char*, const char*, UINT)
{
    return IDOK;
}
} // namespace

int main(int argc, char** argv)
{
    // Every compile of the suite (and of the programs it starts) checks that
    // no generated instruction overwrites a value waiting in registers,
    // unless the environment already says otherwise.
    if (!std::getenv("VIREON_CHECK_REGISTERS"))
        _putenv_s("VIREON_CHECK_REGISTERS", "1");
    setModalBoxFunction(recordNothing);
    gResourceModuleHandle = LoadLibraryA((testProgramDir() + "ENGLISH.DLL").c_str());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
