// The unary level of the expression compiler: sizeof, casts, "&", "*", the
// arithmetic unary operators and the increment step.
#include "compcore/frontend/expression_levels.h"

#include "compcore/base/holding.h"
#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/conversions.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/operator_checks.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/codegen/register_sets.h"
#include "compcore/frontend/constant_statics.h"
#include "compcore/frontend/declarator_record.h"
#include "compcore/frontend/declarators.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/literals.h"
#include "compcore/frontend/nesting_limit.h"
#include "compcore/frontend/operand_checks.h"
#include "compcore/frontend/operand_records.h"
#include "compcore/frontend/refused_forms.h"
#include "compcore/frontend/sizeof_parser.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/type_specifier.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/parsing_services.h"
#include "compcore/frontend/waitfordone.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "platform/services/resource_strings.h"

int16_t gIncrementStatement = 0;

namespace {

// The one "dimension" of a function seen as its address.
uint16_t gFunctionDimension[1] = {1};

constexpr unsigned kNotModifiableText = 442;
constexpr unsigned kTooManyDimensionsText = 444;
constexpr unsigned kPostfixAfterIncrementText = 2182;
constexpr int kCastDimensionLimit = 7;

// The unary level restores the declarator record on every exit: casts and
// sizeof read type names into it.
class SavedDeclarator {
public:
    SavedDeclarator() : saved_(gDeclarator) {}
    ~SavedDeclarator() { gDeclarator = saved_; }
    SavedDeclarator(const SavedDeclarator&) = delete;
    SavedDeclarator& operator=(const SavedDeclarator&) = delete;

private:
    DeclaratorRecord saved_;
};

bool isPlainChar(const object& op)
{
    return op.type == kTypeChar && firstLevel(op.modifier) == kLevelPlain;
}

bool isStructureValue(const object& op)
{
    return firstLevel(op.modifier) == kLevelPlain && op.type >= kTypeFirstTag;
}

void expectCloseParenthesis()
{
    skipBlanks();
    if (*gSourceCursor == ')')
        takeSourceChar();
    else
        reportExpectedChar(')');
}

void postfixIncrement(object& op);

void compileIncrementStep(object& op, const char* text, bool prefix);

void compileDereference(object& op)
{
    takeSourceChar();
    compileUnaryExpression(op);
    checkNotVoid(op);
    // A function is its own address: "*" of it is the function again.
    if (firstLevel(op.modifier) == kLevelFunction)
        return;
    if (op.isLvalue)
        moveToPrimary(op);
    removeIndirectionLevel(op);
    // A function reached through a pointer ("*fp") is no object: as an
    // operand it stands for the address the pointer held, which is in HL.
    if (firstLevel(op.modifier) == kLevelFunction && op.location == kLocPrimary) {
        op.isLvalue = 0;
        op.modifier = op.modifier << 4 | kLevelArray;
        op.dimensions = gFunctionDimension;
    }
    op.addressable = 1;
}

void foldUnaryConstant(object& op, char operation)
{
    switch (operation) {
    case '!':
        buildObject(op, kLocConstant, kTypeInt, 0, nullptr, isConstantEqual(op, 0.0) ? 1 : 0, nullptr, 0, 0);
        return;
    case '-':
        if (op.type == kTypeFloat && firstLevel(op.modifier) == kLevelPlain)
            op.value = static_cast<int32_t>(static_cast<uint32_t>(op.value) ^ 0x80000000u);
        else
            op.value = static_cast<int32_t>(0u - static_cast<uint32_t>(op.value));
        break;
    case '~':
        // A float constant has its 32 bits inverted like any other.
        op.value = ~op.value;
        break;
    default:
        break;
    }
    // A char constant is promoted to int before the operator.
    if (isPlainChar(op))
        op.type = kTypeInt;
    wrapToTypeWidth(op);
}

void compileArithmeticUnary(object& op)
{
    const char operation = takeSourceChar();
    compileUnaryExpression(op);
    checkNotVoid(op);
    if (op.location == kLocConstant) {
        foldUnaryConstant(op, operation);
        return;
    }
    // The operator's code on a long or float uses HL: a pending operand
    // there (a value, or still in memory at the address in HL) is pushed
    // before the operand is loaded.
    if (isLongOrFloat(op) && operation != '+' && gPendingPush.operand && gPendingPush.operand != &op)
        flushPendingPush();
    moveToPrimary(op);
    // A comparison's operand may say its truth is in the flags: that truth
    // is no longer the value once "-" or "~" has changed it.
    if (operation == '-' || operation == '~') {
        op.resultInFlags = 0;
        op.flagSense = 0;
    }
    if (isLongOrFloat(op)) {
        const bool isFloat = op.type == kTypeFloat;
        switch (operation) {
        case '+':
            break;
        case '!': {
            // The answer lands in HL, not where the operand is: a value
            // waiting there is pushed first.
            PrimaryRegister answer;
            answer.setFixed(kRegisterHL);
            const PreventRegisterCollision keep(answer, &op);
            isFloat ? emitNotFloat() : emitNotLong();
            op.type = kTypeInt;
            break;
        }
        case '-':
            isFloat ? emitNegFloat() : emitNegLong();
            break;
        default:
            if (isFloat)
                reportCodegenError(kMsgInvalidOperands);
            else
                emitComLong();
            break;
        }
        return;
    }
    // The integer promotions: a char operand and the result are ints.
    if (isPlainChar(op))
        convertOperand(op, kTypeInt, false, kConversionMayWarn | kConversionExactChar);
    switch (operation) {
    case '+':
        return;
    case '!':
        emitNotInt();
        op.type = kTypeInt;
        op.modifier = 0;
        return;
    case '-':
        emitNegInt();
        break;
    default:
        emitComInt();
        break;
    }
}

void compileAddress(object& op)
{
    takeSourceChar();
    compileUnaryExpression(op);
    if (op.errorStandIn) {
        // Its error is said: the address is a stand-in of the pointer type.
        op.modifier = op.modifier << 4 | kLevelPointer;
        op.isLvalue = 0;
        return;
    }
    checkNotVoid(op);
    const uint32_t level = firstLevel(op.modifier);
    if (!isStructureValue(op) && level != kLevelArray && level != kLevelFunction)
        checkAssignable(op);
    const bool staticObject = op.symbol && op.symbol != &gLiteralLabelSymbol && op.location != kLocFrame &&
                              op.location != kLocStack && op.location != kLocPrimary;
    if (staticObject) {
        // An address constant: the object seen as an array of one.
        if (op.modifier != (kLevelArray | kLevelFunction << 4))
            op.modifier = op.modifier << 4 | kLevelArray;
        op.addressTaken = 1;
    } else {
        moveAddressToHL(op);
        op.modifier = op.modifier << 4 | kLevelPointer;
    }
    op.isLvalue = 0;
}

void compileCast(object& op, int16_t type)
{
    parseTypeName(type);
    expectCloseParenthesis();
    uint32_t cast = gDeclarator.modifier;
    if (firstLevel(cast) == kLevelArray)
        cast = (cast & ~3u) | kLevelPointer;
    if (refuseCompoundLiteral(op)) {
        // The stand-in has the literal's type: what uses it reads as written.
        op.type = type;
        op.modifier = cast;
        return;
    }
    if (gDeclarator.dimCount > 1)
        reportErrorAtCursor(loadResourceString(kTooManyDimensionsText), kCastDimensionLimit);
    compileUnaryExpression(op);
    checkNotVoid(op);
    const bool hasLevel = firstLevel(cast) != kLevelPlain;
    convertOperand(op, type, hasLevel, 2);
    if (type == kTypeVoid && !hasLevel) {
        op.type = kTypeVoid;
        op.modifier = 0;
        return;
    }
    if (type == kTypeVoid)
        op.type = kTypeVoid;
    if (firstLevel(cast) == kLevelPointer && firstLevel(op.modifier) == kLevelArray) {
        op.modifier = (cast & ~3u) | kLevelArray;
        return;
    }
    if (op.modifier == (kLevelArray | kLevelFunction << 4))
        moveToPrimary(op);
    op.modifier = cast;
}

void compileParenthesisOrCast(object& op, const ConditionNode* node)
{
    takeSourceChar();
    if (refuseStatementExpression(op))
        return;
    const int16_t type = readTypeNameStart();
    if (type != 0) {
        compileCast(op, type);
        return;
    }
    compilePostfixExpression(op, 1, node);
    postfixIncrement(op);
}

void compileSizeof(object& op)
{
    op.isAssignmentResult = 0;
    parseSizeofOperand(op);
    skipBlanks();
}

void postfixIncrement(object& op)
{
    const char* text = readIncDecOperator();
    if (!text)
        return;
    compileIncrementStep(op, text, false);
    // The rest is read as "(p++)->x" reads, quietly: the refused form gives
    // one message, and the expression around it sees the type it names.
    if (refusedAfterPostfixIncrement()) {
        const Holding<uint8_t> quiet(gDiagnosticsEnabled, 0);
        compilePostfixOperators(op);
    }
}

void compileIncrementStep(object& op, const char* text, bool prefix)
{
    // An element reached through any pointer (a cast address as well as a
    // variable) is changed in place as a store changes it.
    if (!op.addressable && !isPlaceThroughPointer(op) && !op.errorStandIn) {
        if (!reportChangedConstantStatic(op))
            reportErrorAtCursor("%s", loadResourceString(kNotModifiableText));
    }
    checkAssignable(op);
    if (!isDirectlyStorable(op) && op.location != kLocStack) {
        moveAddressToHL(op);
        setPendingPush(op, 1);
        flushPendingPush();
    }
    object destination = op;
    if (op.location == kLocStack) {
        // The address stays on the stack for the store; HL still holds it.
        op.location = kLocPrimary;
    }
    if (isPlainChar(op))
        applyCharConstant(text, op, 1);
    else
        applyIntConstant(text, op, 1);
    destination.charInA = op.charInA;
    destination.storeAlreadyDone = op.storeAlreadyDone;
    storePrimary(destination);
    op.storeAlreadyDone = 0;
    if (gIncrementStatement) {
        op.valueNotNeeded = 1;
    } else {
        if (op.valueNotNeeded) {
            if (prefix) {
                op.valueNotNeeded = 0;
                moveToPrimary(op);
            }
        } else if (!prefix) {
            const char* inverse = text[0] == '+' ? "-" : "+";
            if (isPlainChar(op))
                applyCharConstant(inverse, op, 1);
            else
                applyIntConstant(inverse, op, 1);
        }
        op.isAssignmentResult = 1;
    }
    gIncrementStatement = 0;
    op.isLvalue = 0;
}

}  // namespace

int16_t readTypeNameStart()
{
    gDeclarator.typedefSymbol = nullptr;
    // Blanks first: at the end of a line they fetch the next one, and the
    // position kept for the way back must lie in the line that is read.
    skipBlanks();
    char* const after = gSourceCursor;
    // "volatile" has no effect here, as in a declaration, before or after
    // the type word; a storage word is said and passed over.
    skipRefusedWords(WordPlace::TypeName);
    int16_t type = parseTypeSpecifier();
    if (type == 0) {
        char name[kIdentifierBufferSize];
        if (readIdentifier(name, 1)) {
            symbol* entry = lookupSymbol(name, 0, gLocalSymbols);
            if (!entry)
                entry = lookupSymbol(name, 0, gGlobalSymbols);
            if (entry && (entry->kind == 6 || entry->kind == kKindGlobalTypedef)) {
                gDeclarator.typedefSymbol = entry;
                type = static_cast<int16_t>(entry->typeCode);
            }
        }
    }
    if (type != 0) {
        skipRefusedWords(WordPlace::TypeName);
        return type;
    }
    gSourceCursor = after;
    return 0;
}

bool refusedAfterPostfixIncrement()
{
    skipBlanks();
    const char c = *gSourceCursor;
    const bool follows = c == '.' || c == '[' || c == '(' || (c == '-' && gSourceCursor[1] == '>');
    if (follows)
        reportErrorAtCursor("%s", loadResourceString(kPostfixAfterIncrementText));
    return follows;
}

const char* readIncDecOperator()
{
    skipBlanks();
    const char c = *gSourceCursor;
    if ((c != '+' && c != '-') || gSourceCursor[1] != c)
        return nullptr;
    takeSourceChar();
    takeSourceChar();
    return c == '+' ? "+" : "-";
}

void applyIntConstant(const char* text, object& op, int16_t value)
{
    object right;
    buildObject(right, kLocConstant, kTypeInt, 0, nullptr, value, nullptr, 0, 0);
    applyBinaryOperator(text, op, right);
}

void applyCharConstant(const char* text, object& op, int16_t value)
{
    object right;
    buildObject(right, kLocConstant, kTypeChar, 0, nullptr, value, nullptr, 0, 0);
    applyBinaryOperator(text, op, right, CharResult::StoredAsChar);
}

void compileUnaryExpression(object& op, const ConditionNode* node)
{
    const NestingLevel level(NestingKind::Expression);
    if (level.tooDeep()) {
        buildObject(op, kLocConstant, kTypeInt, 0, nullptr, 0, nullptr, 0, 0);
        return;
    }
    SavedDeclarator saved;
    skipBlanks();
    if (matchToken("waitfordone")) {
        compileWaitfordone(op, 0);
        return;
    }
    if (matchToken("waitforfirstdone")) {
        compileWaitfordone(op, 1);
        return;
    }
    if (matchToken("sizeof")) {
        compileSizeof(op);
        return;
    }
    if (const char* text = readIncDecOperator()) {
        compileUnaryExpression(op);
        compileIncrementStep(op, text, true);
        return;
    }
    switch (*gSourceCursor) {
    case '*':
        compileDereference(op);
        return;
    case '!':
    case '+':
    case '-':
    case '~':
        compileArithmeticUnary(op);
        return;
    case '&':
        compileAddress(op);
        return;
    case '(':
        compileParenthesisOrCast(op, node);
        return;
    default:
        compilePostfixExpression(op, 0, node);
        postfixIncrement(op);
        return;
    }
}

bool isIncrementStatement()
{
    const char* p = skipIdentifier(gSourceCursor);
    if (!p)
        return false;
    p = skipBlanksAndTabs(p);
    if ((p[0] != '+' && p[0] != '-') || p[1] != p[0])
        return false;
    // A blank (or a comment, read as one) before the end changes nothing.
    const char after = *skipBlanksAndTabs(p + 2);
    return after == 0 || after == ')' || after == ';';
}
