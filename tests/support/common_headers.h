// The headers nearly every test source includes, compiled once for all the
// test programs: reading GoogleTest, the Windows headers and the standard
// library anew was a third of the time each of some nine hundred test
// sources took to compile. A test source still includes what it uses.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
