// One section of a profile (.ini) file: numbers and texts read and written by
// key.
#pragma once

#include <string>

class TProfile {
public:
    TProfile(const char* section, const char* file) : section_(section), file_(file) {}

    int GetInt(const char* key, int defaultValue = 0) const;
    // Reads a text into the buffer; returns its length.
    int GetString(const char* key, char* buffer, int size, const char* defaultValue = "") const;
    bool WriteInt(const char* key, int value);
    bool WriteString(const char* key, const char* value);

private:
    std::string section_;
    std::string file_;
};
