// The precompiled common headers are made with this source's flags and
// taken by every test program (see tests/CMakeLists.txt).
#include "tests/support/common_headers.h"
