// The compiler set-up that every table test relies on: the character class
// table that identifiers and names are read with.
#include "compcore/input/char_class.h"

#include <gtest/gtest.h>

namespace {

class CompilerSetupEnvironment : public testing::Environment {
public:
    void SetUp() override { buildCharClassTable(); }
};

testing::Environment* const gCompilerSetup = testing::AddGlobalTestEnvironment(new CompilerSetupEnvironment);

} // namespace
