// The operand matrix: programs that cross the form of an operator's left
// operand with the right one's form, the operand types, and the operators,
// a compound assignment, a store and a condition, with the bytes each case
// must leave by the model of C on the target's sizes.
#pragma once

#include "tests/difftest/oracle.h"

#include <string>
#include <vector>

namespace difftest {

// The forms of an operand: a constant, a global, a local, a parameter, a
// read through a pointer, p->m, a[k] with an int, an unsigned, a char and a
// constant index, a[i][j], a member of an array of structures, a call, a
// cast, a computed value, a side effect (++ and -- before and after, a
// store, a compound assignment), an element of a local array, of an array
// member (h.a[k], hp->a[k], hs[i].a[k]) and of an array reached through a
// parameter, a call of an xmem function and a call through a pointer.
constexpr int kMatrixForms = 23;
// char, unsigned char, int, unsigned, long, unsigned long, float, and
// operands of two types (a pair of them chosen by the forms).
constexpr int kMatrixTypes = 8;
// + - * / % & | ^ << >> == < &&, a store, a compound assignment, an if.
constexpr int kMatrixOperations = 16;
// The cases one program holds.
constexpr int kMatrixProgramCases = 256;

struct MatrixCase {
    int left, right, type, operation;
};

// Every cell of the product.
std::vector<MatrixCase> fullMatrix();
// A spread that meets every pair of values of two dimensions, and more:
// each left form beside each right form in each type (the registers a value
// waits in follow its type), with the operation turned so that it meets
// each form and each type.
std::vector<MatrixCase> spreadMatrix();

struct MatrixProgram {
    std::string text;
    Expectation expectation;   // each item's label is the C of its case
    int cases = 0;             // the cases C defines in some operator (the others are left out)
};

// One program running the cases (at most kMatrixProgramCases of them).
MatrixProgram matrixProgram(const std::vector<MatrixCase>& cases);

// The dimensions' values as words, for names and reports.
const char* matrixFormName(int form);
const char* matrixTypeName(int type);
const char* matrixOperationName(int operation);

}  // namespace difftest
