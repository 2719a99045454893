// The frame-reach matrix: programs that cross where a variable lies (a
// local within the index register's reach, one beyond it, one far below a
// large buffer, a parameter within and beyond IX+127, a variable of a
// function without a frame, a local of a function that asks for an IX frame
// on either CPU, a static, a global, a local and a parameter at the edge of
// what (ix+d) reaches, a local above a large buffer, beyond what (sp+n)
// reaches) with its type (char, unsigned char, int, unsigned,
// long, unsigned long, float, a pointer, a structure member), every operator
// whose value is used (the four increments, a store, every compound
// assignment) and where that value goes (arithmetic, an index, an argument,
// a condition, a chain of stores, a store through *p++), with the bytes each
// case must leave by the model of C on the target's sizes. A further
// dimension puts a value to the left of the operator's value, where it waits
// in registers while the variable is reached and stored (a computed long, a
// long call's result, a float, a char, an int), in arithmetic, a comparison,
// a condition and a function's return. Where a buffer puts the variable out
// of reach, the program checks by the addresses that it lies there. The cases'
// functions are root and xmem functions in turn.
#pragma once

#include "tests/difftest/oracle.h"

#include <string>
#include <vector>

namespace difftest {

constexpr int kReachPlaces = 12;
constexpr int kReachTypes = 9;
constexpr int kReachOperators = 15;
constexpr int kReachUses = 6;
// What waits to the left: nothing, then the five values.
constexpr int kReachLefts = 6;
// The uses of a value to the left of the variable's.
constexpr int kReachLeftUses = 4;
// The cases one program holds.
constexpr int kReachProgramCases = 96;

// With a left value (left > 0) the use is one of the left uses.
struct ReachCase {
    int place, type, op, use;
    int left = 0;
};

// Every cell of the product that C defines (an operator the type does not
// take is left out).
std::vector<ReachCase> fullReachMatrix();
// A spread that meets every triple of values of three of the dimensions:
// each place, type and operator together, with the use turned so that it
// meets each pair of the others.
std::vector<ReachCase> spreadReachMatrix();
// The spread of the left values: each place, type and left value together
// with two operators, the left use turned so that it meets each pair.
std::vector<ReachCase> spreadReachLeftMatrix();

struct ReachProgram {
    std::string text;
    Expectation expectation;   // each item's label is the C of its case
    int cases = 0;
};

// One program running the cases (at most kReachProgramCases of them).
ReachProgram reachProgram(const std::vector<ReachCase>& cases);

// Whether C defines the case.
bool reachCaseDefined(const ReachCase& c);

const char* reachPlaceName(int place);
const char* reachTypeName(int type);
const char* reachOperatorName(int op);
const char* reachUseName(int use);
const char* reachLeftName(int left);

}  // namespace difftest
