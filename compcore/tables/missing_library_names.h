// The standard C library's functions that the kit's library does not have,
// each with the number of the text that says so and what to write instead.
#pragma once

// What the standard function returns, as far as a call needs to know.
enum class MissingReturn { Int, Pointer, Void };

struct MissingLibraryName {
    const char* name;
    unsigned text;          // the message, with the name for its %s
    MissingReturn returns;  // what the standard function returns
};

// The entry of the name, or null when the kit has it (or C has no such function).
const MissingLibraryName* missingLibraryName(const char* name);

// The text said of a type the kit's library lacks ("FILE").
constexpr unsigned kMissingFileTypeText = 2223;
