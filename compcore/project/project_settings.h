// The settings block that the project readers fill, and the step that applies
// it to the compiler, the target-link options and the IDE.
#pragma once

#include <cstdint>

struct ProjectSettings {
    uint8_t indexChecks;
    uint8_t pointerChecks;
    uint8_t optimizeForSize;
    uint8_t prototypeWarnings;
    uint8_t demotionWarnings;
    uint8_t pointerWarnings;
    uint8_t separateIandD;
    uint8_t restrictWatch;
    uint8_t includeRst28;
    uint8_t includeBios;
    uint8_t pollTarget;
    char warningLevel;          // first character of "All Serious None"
    uint8_t inRam;              // low byte of "In RAM"
    // Texts owned by the current project object.
    const char* maxErrorsShown;
    const char* maxWarningsShown;
    const char* libFile;
    const char* biosFile;
    const char* bqdFile;
    const char* coldLoaderFile;
    const char* pilotBiosFile;
};

extern ProjectSettings gProjectSettings;

// 'N'/'n' 0 (none), 'S'/'s' 1 (serious), anything else 2 (all); and back.
int16_t warningLevelOf(char letter);
const char* warningLevelLetter(int16_t level);

// Copies the loaded settings into the compiler and the IDE; always true.
bool applyProjectSettings();
