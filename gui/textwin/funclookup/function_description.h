// The description of one library function, read from the text of its
// description block: the sections SYNTAX, DESCRIPTION, PARAMETERn, RETURN
// VALUE and KEY WORDS, and the SYNTAX prototype read as a C declaration for
// the return type, the name, the parameters and a variable argument list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The error a description that does not parse records.
constexpr int16_t kDescriptionSyntaxError = 538;

// The limits of a parameter's texts.
constexpr size_t kParameterTypeLimit = 32;
constexpr size_t kParameterNameLimit = 32;
constexpr size_t kParameterDescriptionLimit = 2048;

// One parameter; its texts never exceed the limits above.
struct Parameter {
    std::string type;
    std::string name;
    std::string description;
};

class FuncDescription {
public:
    // Parses the block text (the lines after the start line, the closing
    // line left out). A syntax error is recorded in errorCode and the
    // sections after it are still read; the constructor never throws it.
    explicit FuncDescription(const char* text);

    // The n-th parameter (from 0); a record of three empty texts when there
    // is no such parameter.
    Parameter getParameter(size_t n) const;
    // The n-th parameter (from 0) or null.
    Parameter* parameterAt(size_t n);
    // Appends a copy with its texts cut to the limits.
    void appendParameter(const Parameter& parameter);
    uint16_t paramCount() const { return static_cast<uint16_t>(params.size()); }

    std::string returnType;
    std::string name;
    std::vector<Parameter> params;
    std::string syntax;
    std::string returnValue;
    std::string description;
    std::string keyWords;
    uint8_t variadic = 0;     // the prototype has "..."
    int16_t errorCode = 0;    // the last syntax error, 0 when none
};

// Whether the line begins with a section keyword (SYNTAX:, DESCRIPTION:,
// PARAMETERn:, RETURN VALUE:, KEY WORDS:).
bool startsWithSectionKeyword(const std::string& line);

// The text cut to at most `limit` bytes without splitting a double-byte
// character.
std::string cutText(const std::string& text, size_t limit);
