// Profile sections over the private-profile calls.
#include "platform/owl/profile.h"

#include <windows.h>

#include <cstdio>

// Reads and writes one section's keys through the Win32 private-profile calls; the section and
// file names given at construction go into each call, and nothing is cached.
int TProfile::GetInt(const char* key, int defaultValue) const
{
    return static_cast<int>(GetPrivateProfileIntA(section_.c_str(), key, defaultValue, file_.c_str()));
}

int TProfile::GetString(const char* key, char* buffer, int size, const char* defaultValue) const
{
    return static_cast<int>(GetPrivateProfileStringA(section_.c_str(), key, defaultValue, buffer,
                                                     static_cast<DWORD>(size), file_.c_str()));
}

bool TProfile::WriteInt(const char* key, int value)
{
    // Sixteen bytes hold the longest 32-bit value, -2147483648: eleven characters and the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return WriteString(key, text);
}

bool TProfile::WriteString(const char* key, const char* value)
{
    return WritePrivateProfileStringA(section_.c_str(), key, value, file_.c_str()) != 0;
}
