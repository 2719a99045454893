// One mistake put into a valid program: the places a declaration or a
// statement stands on a line of its own, the common slips a programmer
// makes there, and the check that the compile says it once, on its line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where a declaration or statement stands: a whole declaration or
// statement ending in ';', or the head of an if, while or switch (its
// condition) or a case label.
enum class SitePlace { FileDeclaration, LocalDeclaration, Statement, Condition, CaseLabel };

// A line that holds one whole declaration or statement ending in ';'.
struct MistakeSite {
    int line;           // from 1
    SitePlace place;
};

enum class Slip {
    MissingSemicolon,   // the ';' at the line's end taken out
    MissingParenthesis, // the last ')' of the line taken out
    UnknownName,        // a name the statement reads replaced by one never declared
    StrayToken,         // a token no C has put before the ';'
    KeywordAsName,      // the object a statement assigns named by a word of this dialect
    MissingBrace,       // the next '}' alone on its line after a statement taken out
    // The forms of today's C and what the kit lacks, each refused once:
    BinaryConstant,     // a decimal constant written in binary, 0b...
    LongLongSuffix,     // a decimal constant given the suffix LL
    WideString,         // a string literal written L"..."
    SplitLiteral,       // a string literal cut in two, the second part on the next line
    HeaderType,         // a declaration's or a cast's type written as a <stdint.h> name
    LongLongType,       // a declaration's long written long long
    BoolType,           // a declaration's char written bool
    Designator,         // an array initialiser's first value designated [0] =
    MathFunction,       // a statement followed by a call of sqrt
    StreamName,         // a statement followed by a use of stdout
    FileType,           // a statement followed by sizeof(FILE *)
    LiteralOnThreeLines,   // a string literal cut in three, each part on a line of its own
    LiteralAfterBlankLine, // a string literal cut in two with a blank line between the parts
    LiteralAfterMacro,     // a string literal's first character a macro's literal ending the line
    TwoRefusedForms,       // a declaration's type a <stdint.h> name and its value in binary
};
constexpr Slip kSlips[] = {Slip::MissingSemicolon, Slip::MissingParenthesis, Slip::UnknownName,  Slip::StrayToken,
                           Slip::KeywordAsName,    Slip::MissingBrace,       Slip::BinaryConstant, Slip::LongLongSuffix,
                           Slip::WideString,       Slip::SplitLiteral,       Slip::HeaderType,     Slip::LongLongType,
                           Slip::BoolType,         Slip::Designator,         Slip::MathFunction,   Slip::StreamName,
                           Slip::FileType,         Slip::LiteralOnThreeLines, Slip::LiteralAfterBlankLine,
                           Slip::LiteralAfterMacro, Slip::TwoRefusedForms};
const char* slipName(Slip slip);

// How the site's line is laid out: as written, moved to the first column,
// or moved there behind a label of its own (a statement).
enum class SiteLayout { AsWritten, FirstColumn, Labelled };
constexpr SiteLayout kSiteLayouts[] = {SiteLayout::AsWritten, SiteLayout::FirstColumn, SiteLayout::Labelled};
const char* layoutName(SiteLayout layout);

// The program with the slip at the site, and the one line its message
// stands on: the mistake's own, or where the text shows it (a missing ';'
// at the next token; a missing '}' where the next function or file-level
// declaration starts, at the file's last line, or at the "else" or do's
// "while" it is missing before; a continued literal on its first
// continuing line).
struct MistakeProgram {
    std::string text;
    int line = 0;        // where the mistake is put
    int saidLine = 0;    // where its one message stands
};

// The sites of a program: lines outside assembly blocks, directives and
// comments that hold one declaration or statement and end in ';'.
std::vector<MistakeSite> mistakeSites(const std::string& source);

// The program with the slip at the site; false when the slip cannot stand
// there (no ')' on the line, no name to replace, ...).
bool putMistake(const std::string& source, const MistakeSite& site, Slip slip, MistakeProgram& out,
                SiteLayout layout = SiteLayout::AsWritten);

// One listed message: its line and the compilefile line that shows it.
struct ListedMessage {
    int line;
    std::string text;
};

// "" when the compile put up no box (the notice of images written after a
// clean compile left out), listed exactly one message, on the line it is
// due, and failed if that is an error (a crash fails with none); else what
// is wrong.
std::string oneMessageProblem(const MistakeProgram& program, bool failed, const std::vector<std::string>& boxes,
                              const std::vector<ListedMessage>& messages);

// A small deterministic generator for picking sites and slips.
uint64_t nextRandom(uint64_t& state);
