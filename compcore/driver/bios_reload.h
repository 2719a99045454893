// What decides whether the BIOS must be compiled and loaded again: the
// settings the loaded BIOS was built with, the libraries its "#use"
// directives named, and the BIOS-stale flag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The BIOS-relevant settings of the last BIOS load.
struct BiosSettings {
    uint16_t optionMask;      // option words 2-5 as 2a + 4b + 8c + 16d
    uint16_t inRam;
    uint8_t useBiosFile;
    char biosFileName[260];
    uint8_t separateInstData;
};
extern BiosSettings gBiosSettings;

// The bare, upper-cased file names of the libraries that "#use" named during
// the last compile with the BIOS.
extern std::vector<std::string> gBiosLibraries;
// Appends a library named by "#use" (without duplicates) while the compile
// includes the BIOS; only the file name after the last backslash is kept.
void recordBiosLibrary(const char* name);

// Stores the current BIOS-relevant settings into gBiosSettings.
void recordBiosSettings();
// 0 when the current settings equal gBiosSettings; else stores them and 1.
int biosSettingsChanged();
// Non-zero when the library directory changed, or a library the BIOS used
// changed on disk.
int librariesChanged();

// The value "Include RST 28" had when the BIOS was last loaded into the
// target; a toggle of the switch marks the BIOS stale exactly when the new
// value differs from it.
extern uint8_t gRst28OfLoadedBios;

bool isBiosStale();
// Marks the BIOS stale, drops the BIOS from the next compile and closes the
// busy box.
void invalidateBios();
