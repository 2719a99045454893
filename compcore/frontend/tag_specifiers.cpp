// Structure, union and enumeration specifiers (see tag_specifiers.h).
#include "compcore/frontend/tag_specifiers.h"

#include "compcore/codegen/operand.h"
#include "compcore/frontend/declarators.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/nesting_limit.h"
#include "compcore/frontend/refused_forms.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/type_specifier.h"
#include "compcore/frontend/symbol_attributes.h"
#include "compcore/input/char_class.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/dialect_macro_place.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/tag_tables.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Resource text numbers: some go to reportNumberedError as they stand, others are loaded first so
// that names can be filled in.
constexpr unsigned kSizeZeroText = 415;
constexpr unsigned kUndeclaredTagText = 418;
constexpr unsigned kMemberWithoutTypeText = 421;
constexpr unsigned kIncompleteMemberText = 422;
constexpr unsigned kWrongTagKindText = 567;
constexpr unsigned kUndeclaredEnumText = 568;
constexpr unsigned kEnumeratorEndText = 569;
constexpr unsigned kEnumeratorNameText = 570;
constexpr unsigned kEnumeratorTypeText = 571;
constexpr unsigned kEnumeratorRangeText = 572;
constexpr unsigned kEnumCloseText = 2031;
constexpr unsigned kBitFieldText = 2216;
constexpr unsigned kTagBeforeDefinitionText = 2217;

constexpr int kStruct = 0;
constexpr int kUnion = 1;
constexpr int kEnum = 2;
// Indexed by the kind codes above and by what getTagKind returns, so the order of the words must
// follow the codes.
const char* const kTagKindWords[] = {"struct", "union", "enum"};

// Member and enumeration constant kinds at file level and in a function.
constexpr uint16_t kFileEnumConstant = 9;
constexpr uint16_t kLocalEnumConstant = 8;
// The type code of an enumeration constant and the result of parseEnum, after errors too.
constexpr int16_t kEnumType = 2;
// Sizes a member's name may take before the tag's two characters.
constexpr int kMemberNameSize = kIdentifierBufferSize + 4;

bool inFunction()
{
    return gFunctionDepth != 0;
}

// A tag found in an enclosing scope does not count: a function may define its own tag under a
// file-level name without a redefinition message.
bool definedInThisScope(int16_t tag)
{
    return tag != kNoTag && getTagScope(tag) == (inFunction() ? 1 : 0);
}

// A member of an incomplete tag is allowed only behind a pointer.
bool reachesTagOnlyThroughPointer(uint32_t modifier)
{
    // Each derivation level takes kDerivationLevelBits, read from the low end until a level has no
    // kind. One pointer on any level is enough, so an array of pointers to an incomplete tag
    // passes while a plain array of it does not.
    for (uint32_t m = modifier; (m & kDerivationKindMask) != 0; m >>= kDerivationLevelBits) {
        if ((m & kDerivationKindMask) == kDerivationPointer)
            return true;
    }
    return false;
}

// The member declarator just read: reused when the same member of the same
// tag exists (a tag read twice), else defined.
symbol* declareMember(int16_t tag, int16_t offset, uint16_t sharing, bool& reused)
{
    char name[kMemberNameSize] = {};
    std::memcpy(name, gDeclarator.name, sizeof gDeclarator.name);
    // The tag's mark keeps equal member names of different tags apart, since members share the
    // symbol tables with everything else.
    makeUniqueName(name, static_cast<uint16_t>(tag));
    symbol* existing = lookupSymbol(name, 1, gLocalSymbols);
    if (!existing)
        existing = lookupSymbol(name, 1, gGlobalSymbols);
    reused = existing != nullptr;
    if (existing) {
        // Reading an identical member again is silent; a different offset, modifier or type is
        // reported. The existing symbol is returned unchanged in both cases.
        if (existing->value != offset || existing->modifier != gDeclarator.modifier ||
            existing->typeCode != gDeclarator.type)
            reportRedefinition(gDeclarator.name);   // as written, without the tag's mark
        return existing;
    }
    uint16_t dims[kMaxArrayDimensions] = {};
    for (int i = 0; i < gDeclarator.dimCount; ++i)
        dims[i] = static_cast<uint16_t>(gDeclarator.dims[i]);
    symbol* member = defineSymbol(name, gDeclarator.modifier, static_cast<int16_t>(gDeclarator.type), offset,
                                  inFunction() ? kKindLocalMember : kKindMember, dims, gDeclarator.dimCount);
    // Defining the symbol can give null, which is passed on; the caller must test it before adding
    // the member to the tag.
    if (member)
        member->flags = withSharing(member->flags, sharing);
    return member;
}

// A bit-field's width after a member's declarator is said once and passed
// over: the member is read as a whole member of its type.
void passBitFieldWidth()
{
    skipBlanks();
    if (*gSourceCursor != ':')
        return;
    // The member's type as written (up to the first declarator) and its name.
    std::string type = writtenWithout(nullptr);
    // A ":" or "," means that an earlier declarator is in the text. For "int a:3, b:2" at b, the
    // cut leaves "int a", and dropping the trailing word leaves "int".
    const size_t first = type.find_first_of(":,");
    if (first != std::string::npos) {
        type.erase(first);
        while (!type.empty() && type.back() == ' ')
            type.pop_back();
        while (!type.empty() && (isIdentifierChar(type.back())))
            type.pop_back();
    } else {
        // First declarator: only its own name stands behind the type, so "int a" loses one
        // character. The minimum keeps the count within the text.
        type.erase(type.size() - std::min(type.size(), std::strlen(gDeclarator.name)));
    }
    while (!type.empty() && type.back() == ' ')
        type.pop_back();
    const std::string whole = (type.empty() ? "unsigned int" : type) + " " + gDeclarator.name + ";";
    reportErrorAtCursor(loadResourceString(kBitFieldText), whole.c_str());
    // The cursor goes past ":" and then past the width, so that the caller finds the "," or ";" it
    // looks for next.
    nextSourceChar();
    skipInitialValue();
}

// The member declarations of a body up to "}"; false after 421.
bool parseMembers(int16_t tag, int kind, bool redefinition, int32_t& size)
{
    // In a structure the offset follows the running size without padding: members of sizes 2, 1
    // and 4 land at 0, 2 and 3 and give size 7. In a union they all stay at 0 and the size is the
    // largest, 4.
    int32_t offset = 0;
    for (;;) {
        skipBlanks();
        // The end of the input also counts as the end of the body; the caller sees that "}" is not
        // there and reports it.
        if (*gSourceCursor == '}' || *gSourceCursor == 0)
            return true;
        // A member's const bit does not pass to the next declaration.
        gDeclarator.modifier = 0;
        markDeclarationStart();
        bool constMember = skipRefusedWords(WordPlace::Member);
        uint16_t sharing = 0;
        if (matchToken("shared"))
            sharing = 1;
        else if (matchToken("protected"))
            sharing = 2;
        constMember = skipRefusedWords(WordPlace::Member) || constMember;

        // Asked before the type specifier is read, because reading it moves the cursor past the
        // body.
        const bool untagged = startsUntaggedBody();
        int16_t type = parseTypeSpecifier();
        // Code 0 means that no type word matched, so the name may stand for a type. Local symbols
        // are searched first and hide file-level ones.
        if (type == 0) {
            char name[kIdentifierBufferSize] = {};
            symbol* named = nullptr;
            if (readIdentifier(name, 1)) {
                named = lookupSymbol(name, 0, gLocalSymbols);
                if (!named)
                    named = lookupSymbol(name, 0, gGlobalSymbols);
            }
            if (!named) {
                reportErrorAtCursor(loadResourceString(kMemberWithoutTypeText), name, name);
                return false;
            }
            type = static_cast<int16_t>(named->typeCode);
            gDeclarator.typedefSymbol = named;
        }
        // 'const' would make the member alone constant: said once, and the
        // member is read as if it were not there.
        constMember = skipRefusedWords(WordPlace::Member) || constMember;
        skipRefusedWords(WordPlace::AfterType);
        if (constMember)
            reportConstMember();

        // One round for each declarator between commas; the type and the sharing read above hold
        // for the whole list.
        for (;;) {
            parseDeclarator(type, true);
            passBitFieldWidth();
            // A new tag is marked complete only after its body, so a structure holding itself by
            // value is refused here, while a pointer to itself passes. A refused member is not
            // defined and adds nothing to the size.
            const bool incomplete = isTagCode(type) && !isTagComplete(type);
            if (incomplete && !reachesTagOnlyThroughPointer(gDeclarator.modifier)) {
                reportNumberedError(kIncompleteMemberText);
            } else if (untagged && gDeclarator.name[0] == 0) {
                reportUnnamedMember();
            } else if (gDeclarator.name[0] != 0) {
                bool reused = false;
                symbol* member =
                    declareMember(tag, static_cast<int16_t>(kind == kUnion ? 0 : offset), sharing, reused);
                const int32_t memberSize = gDeclarator.size;
                if (kind == kUnion)
                    size = std::max(size, memberSize);
                else
                    offset = size += memberSize;
                // Only a message: the member has been defined and is still added to the tag.
                if (memberSize == 0)
                    reportNumberedError(kSizeZeroText);
                // When a complete tag is defined again, members that already exist are not added a
                // second time; members new to it are.
                if (member && !(reused && redefinition))
                    addTagMember(tag, member);
            }
            skipBlanks();
            if (*gSourceCursor != ',')
                break;
            nextSourceChar();
        }
        expectSemicolon();
        gDeclarator.typedefSymbol = nullptr;
    }
}

}  // namespace

// Without "{" this is a reference and gives the known tag, or declares it ahead of its definition.
// With "{" the tag is declared, its members read, its size set and the tag marked complete, in
// that order. Member types come back here through parseTypeSpecifier, so bodies nest by recursion.
int16_t parseStructOrUnion(int kind)
{
    gDeclarator.typedefSymbol = nullptr;
    char name[kIdentifierBufferSize] = {};
    int16_t tag = kNoTag;
    if (readIdentifier(name, 1))
        tag = findTag(name);
    skipBlanks();

    if (*gSourceCursor != '{') {
        if (tag == kNoTag && (kind == kEnum || name[0] == 0)) {
            reportErrorAtCursor(loadResourceString(kUndeclaredTagText), name);
            return -1;
        }
        if (tag == kNoTag) {
            // Said once; the tag is made known without its members, so that
            // its definition further down completes it for every use.
            reportErrorAtCursor(loadResourceString(kTagBeforeDefinitionText), kTagKindWords[kind], name);
            return declareTag(static_cast<uint16_t>(kind), name);
        }
        // The wrong keyword is reported, but the tag found is still returned and the declaration
        // goes on with it.
        const int actual = getTagKind(tag);
        if (actual != kind)
            reportErrorAtCursor(loadResourceString(kWrongTagKindText), name, kTagKindWords[actual],
                                kTagKindWords[kind]);
        return tag;
    }

    // Held until the function returns, so it covers bodies nested in this one. When too deep, the
    // function leaves with the cursor still on "{".
    const NestingLevel level(NestingKind::Definition);
    if (level.tooDeep())
        return -1;
    nextSourceChar();
    bool redefinition = false;
    // Only a complete tag of this scope is a redefinition. One made known earlier by a mere
    // reference is completed here without a message.
    if (name[0] != 0 && definedInThisScope(tag) && isTagComplete(tag)) {
        reportRedefinition(name);
        redefinition = true;
    }
    // parseMembers clears the shared declarator's modifier for each member declaration, so the
    // value belonging to the enclosing declaration is kept here and put back after the body.
    const uint32_t modifier = gDeclarator.modifier;
    const int16_t declared = declareTag(static_cast<uint16_t>(kind), name);
    // If no new tag comes back, the one found by name stays in use.
    if (declared != kNoTag)
        tag = declared;
    int32_t size = 0;
    const bool complete = parseMembers(tag, kind, redefinition, size);
    gDeclarator.modifier = modifier;
    gDeclarator.typedefSymbol = nullptr;
    if (!complete) {
        // The tag is marked complete even though its members broke off, so that later members of
        // this type do not bring the incomplete-type message as well.
        markTagComplete(tag);
        return -1;
    }
    if (*gSourceCursor == '}')
        nextSourceChar();
    else
        reportExpectedChar('}');
    // Also reached when "}" was missing: the members read so far give the size, and the tag
    // becomes usable.
    setTagSize(tag, static_cast<uint16_t>(size));
    markTagComplete(tag);
    return tag;
}

int16_t parseEnum()
{
    char name[kIdentifierBufferSize] = {};
    int16_t tag = kNoTag;
    if (readIdentifier(name, 1))
        tag = findTag(name);
    skipBlanks();

    if (*gSourceCursor == '{') {
        nextSourceChar();
        // Any tag of this name in this scope is a redefinition, whatever its kind and whether
        // complete or not. The constants are read and defined all the same.
        if (name[0] != 0 && definedInThisScope(tag))
            reportRedefinition(name);
        else if (name[0] != 0)
            declareTag(kEnum, name);
        if (parseEnumerators()) {
            if (*gSourceCursor == '}')
                nextSourceChar();
            else
                reportNumberedError(kEnumCloseText);
        }
        return kEnumType;
    }

    // Both errors are only reported: the specifier still gives an int, so the declaration behind
    // it can be read on.
    if (tag == kNoTag)
        reportErrorAtCursor(loadResourceString(kUndeclaredEnumText), name, name);
    else if (getTagKind(tag) != kEnum)
        reportErrorAtCursor(loadResourceString(kWrongTagKindText), name, kTagKindWords[getTagKind(tag)],
                            kTagKindWords[kEnum]);
    return kEnumType;
}

// Each constant without "=" is one more than the one before, starting at 0: "A, B = 5, C" gives 0,
// 5 and 6. An empty list and a comma before "}" are accepted.
int parseEnumerators()
{
    int16_t value = 0;
    skipBlanks();
    while (*gSourceCursor != '}') {
        char name[kIdentifierBufferSize] = {};
        if (!readIdentifier(name, 1) && !takeDialectMacroName(name, "enumeration constant")) {
            reportNumberedError(kEnumeratorNameText);
            return 0;
        }
        skipBlanks();
        if (*gSourceCursor == '=') {
            nextSourceChar();
            skipBlanks();
            // The low 16 bits are kept whatever the type. An unsigned or long constant brings a
            // warning, any other type but char and int an error, and the constant is defined in
            // each case.
            value = static_cast<int16_t>(evalConstantExpression());
            if (gConstantType == kTypeUnsigned || gConstantType == kTypeLong ||
                gConstantType == kTypeUnsignedLong)
                reportTrivialWarning("%s", loadResourceString(kEnumeratorRangeText));
            else if (gConstantType != kTypeChar && gConstantType != kTypeInt)
                reportNumberedError(kEnumeratorTypeText);
        }
        // Defined before the next one is read, so a later value in the same list can use this
        // name.
        defineSymbol(name, kDerivationConstBit, kEnumType, value,
                     inFunction() ? kLocalEnumConstant : kFileEnumConstant, nullptr, 0);
        skipBlanks();
        if (*gSourceCursor != ',') {
            if (*gSourceCursor != '}') {
                reportNumberedError(kEnumeratorEndText);
                return 0;
            }
            break;
        }
        nextSourceChar();
        value = static_cast<int16_t>(value + 1);
        skipBlanks();
    }
    return 1;
}
