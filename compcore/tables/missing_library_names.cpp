// The functions the kit's library lacks (see missing_library_names.h).
#include "compcore/tables/missing_library_names.h"

#include <cstring>

namespace {

// What to write instead, by the kind of function.
constexpr unsigned kNoAllocationText = 2222;
// Takes its number from the header's constant, so both always name the same text.
constexpr unsigned kNoFilesText = kMissingFileTypeText;
constexpr unsigned kNoConversionText = 2224;
constexpr unsigned kNoFunctionText = 2225;
constexpr unsigned kNoMathText = 2266;

// Short forms that keep the table's rows narrow.
constexpr MissingReturn kInt = MissingReturn::Int;
constexpr MissingReturn kPointer = MissingReturn::Pointer;
constexpr MissingReturn kVoid = MissingReturn::Void;

// Each row gives the name, the number of the advice text and the kind of result. Int stands for
// every result that is neither a pointer nor void, so strtol and the floating-point functions such
// as sqrt have it too. The rows are constants, so pointers to them stay valid.
constexpr MissingLibraryName kMissingNames[] = {
    {"malloc", kNoAllocationText, kPointer},   {"calloc", kNoAllocationText, kPointer},
    {"realloc", kNoAllocationText, kPointer},  {"free", kNoAllocationText, kVoid},
    {"fopen", kNoFilesText, kPointer},         {"fclose", kNoFilesText, kInt},
    {"fprintf", kNoFilesText, kInt},      {"fgets", kNoFilesText, kPointer},
    {"fputs", kNoFilesText, kInt},        {"fscanf", kNoFilesText, kInt},
    {"scanf", kNoConversionText, kInt},   {"sscanf", kNoConversionText, kInt},
    {"strtol", kNoConversionText, kInt},  {"strtod", kNoConversionText, kInt},
    {"atof", kNoConversionText, kInt},    {"qsort", kNoFunctionText, kVoid},
    {"bsearch", kNoFunctionText, kPointer},    {"atexit", kNoFunctionText, kInt},
    {"strerror", kNoFunctionText, kPointer},
    {"sqrt", kNoMathText, kInt},          {"sin", kNoMathText, kInt},
    {"cos", kNoMathText, kInt},           {"tan", kNoMathText, kInt},
    {"asin", kNoMathText, kInt},          {"acos", kNoMathText, kInt},
    {"atan", kNoMathText, kInt},          {"atan2", kNoMathText, kInt},
    {"sinh", kNoMathText, kInt},          {"cosh", kNoMathText, kInt},
    {"tanh", kNoMathText, kInt},          {"exp", kNoMathText, kInt},
    {"log", kNoMathText, kInt},           {"log10", kNoMathText, kInt},
    {"pow", kNoMathText, kInt},           {"floor", kNoMathText, kInt},
    {"ceil", kNoMathText, kInt},          {"fabs", kNoMathText, kInt},
    {"fmod", kNoMathText, kInt},          {"frexp", kNoMathText, kInt},
    {"ldexp", kNoMathText, kInt},         {"modf", kNoMathText, kInt},
};

}  // namespace

// Finds exact names only: "sqrt" gives the row with text 2266, "sqrtf" gives null. The name goes
// straight to strcmp and must not be null.
const MissingLibraryName* missingLibraryName(const char* name)
{
    for (const MissingLibraryName& missing : kMissingNames)
        if (std::strcmp(missing.name, name) == 0)
            return &missing;
    // Null says only that the name is not in this table, not that the library has such a function.
    return nullptr;
}
