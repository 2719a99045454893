// The functions the kit's library lacks (see missing_library_names.h).
#include "compcore/tables/missing_library_names.h"

#include <cstring>

namespace {

// What to write instead, by the kind of function.
constexpr unsigned kNoAllocationText = 2222;
constexpr unsigned kNoFilesText = kMissingFileTypeText;
constexpr unsigned kNoConversionText = 2224;
constexpr unsigned kNoFunctionText = 2225;

constexpr MissingReturn kInt = MissingReturn::Int;
constexpr MissingReturn kPointer = MissingReturn::Pointer;
constexpr MissingReturn kVoid = MissingReturn::Void;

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
};

}  // namespace

const MissingLibraryName* missingLibraryName(const char* name)
{
    for (const MissingLibraryName& missing : kMissingNames)
        if (std::strcmp(missing.name, name) == 0)
            return &missing;
    return nullptr;
}
