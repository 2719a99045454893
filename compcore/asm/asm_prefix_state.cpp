/*
 * Holds the prefix state for the line and restores the permissions, leaving both depths untouched.
 */
#include "compcore/asm/asm_prefix_state.h"

int gAltdDepth = 0;
int gIoPrefixDepth = 0;
bool gAltdPermitted = false;
bool gIoPrefixPermitted = false;
bool gPrefixChecking = true;

void resetLinePrefixPermissions()
{
    gAltdPermitted = false;
    gPrefixChecking = true;
    gIoPrefixPermitted = false;
}
