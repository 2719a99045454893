// The functions the kit's library lacks (see missing_library_names.h).
#include "compcore/tables/missing_library_names.h"

#include <cstring>

namespace {

// What to write instead, by the kind of function.
constexpr unsigned kNoAllocationText = 2222;
constexpr unsigned kNoFilesText = kMissingFileTypeText;
constexpr unsigned kNoConversionText = 2224;
constexpr unsigned kNoFunctionText = 2225;
constexpr unsigned kNoMathText = 2266;

constexpr MissingLibraryName kMissingNames[] = {
    {"malloc", kNoAllocationText, true},   {"calloc", kNoAllocationText, true},
    {"realloc", kNoAllocationText, true},  {"free", kNoAllocationText, false},
    {"fopen", kNoFilesText, true},         {"fclose", kNoFilesText, false},
    {"fprintf", kNoFilesText, false},      {"fgets", kNoFilesText, true},
    {"fputs", kNoFilesText, false},        {"fscanf", kNoFilesText, false},
    {"scanf", kNoConversionText, false},   {"sscanf", kNoConversionText, false},
    {"strtol", kNoConversionText, false},  {"strtod", kNoConversionText, false},
    {"atof", kNoConversionText, false},    {"qsort", kNoFunctionText, false},
    {"bsearch", kNoFunctionText, true},    {"atexit", kNoFunctionText, false},
    {"strerror", kNoFunctionText, true},
    {"sqrt", kNoMathText, false},          {"sin", kNoMathText, false},
    {"cos", kNoMathText, false},           {"tan", kNoMathText, false},
    {"asin", kNoMathText, false},          {"acos", kNoMathText, false},
    {"atan", kNoMathText, false},          {"atan2", kNoMathText, false},
    {"sinh", kNoMathText, false},          {"cosh", kNoMathText, false},
    {"tanh", kNoMathText, false},          {"exp", kNoMathText, false},
    {"log", kNoMathText, false},           {"log10", kNoMathText, false},
    {"pow", kNoMathText, false},           {"floor", kNoMathText, false},
    {"ceil", kNoMathText, false},          {"fabs", kNoMathText, false},
    {"fmod", kNoMathText, false},          {"frexp", kNoMathText, false},
    {"ldexp", kNoMathText, false},         {"modf", kNoMathText, false},
};

}  // namespace

const MissingLibraryName* missingLibraryName(const char* name)
{
    for (const MissingLibraryName& missing : kMissingNames)
        if (std::strcmp(missing.name, name) == 0)
            return &missing;
    return nullptr;
}
