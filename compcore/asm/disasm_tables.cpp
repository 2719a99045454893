// The disassembler's constant tables. The Z180 pages are entered from its
// opcode map; the maker's CPU's pages are the Z180 pages plus the listed
// changes, built at compile time so that the two cannot drift apart.
#include "compcore/asm/disasm_tables.h"

namespace {

// Mnemonic indices of the Z180 list; the maker's CPU reuses some cells.
enum Mnemonic : uint8_t {
    // The order matches kZ180MnemonicNames, because each value serves as an index into the
    // mnemonic list: mCp is 6 and name 6 is "cp". Swapping two enumerators without their names
    // would print wrong mnemonics, and the assertion below, which checks the count, would not
    // notice.
    mAdc, mAdd, mAnd, mBit, mCall, mCcf, mCp, mCpd, mCpdr, mCpi, mCpir, mCpl, mDaa, mDec,
    mDi, mDjnz, mEi, mEx, mExx, mHalt, mIm, mIn, mIn0, mInc, mInd, mIndr, mIni, mInir, mJp,
    mJr, mLd, mLdd, mLddr, mLdi, mLdir, mMlt, mNeg, mNop, mOr, mOtdr, mOtdm, mOtdmr, mOtir,
    mOtim, mOtimr, mOut, mOut0, mOutd, mOuti, mPop, mPush, mRes, mRet, mReti, mRetn, mRl,
    mRla, mRlc, mRlca, mRld, mRr, mRra, mRrc, mRrca, mRrd, mRst, mSbc, mScf, mSet, mSla,
    mSlp, mSra, mSrl, mSub, mTst, mTstio, mXor, mUnknown,
    // The maker's CPU's names in the cells they take over.
    mBool = mDaa, mMul = mDi, mIoi = mEi, mIoe = mHalt, mAltd = mIm, mLdp = mIn,
    // An alias has the value of the cell it shares, so mLjp and mOtir are both 42. The printed
    // text differs because kMakerMnemonicChanges puts "ljp" into cell 42 of the maker's list.
    mIpset = mInd, mIpres = mIndr, mLret = mOtdm, mLcall = mOtdmr, mLjp = mOtir,
};
// An enumerator added or dropped ahead of mUnknown moves it off 77 and stops the build, before the
// opcode pages can point at shifted names.
static_assert(mUnknown == 77, "78 mnemonic cells");

// These aliases are complete operand codes, kind plus flags, so a row can place them directly as
// first or second operand.
constexpr uint16_t A = kOpA;
// The text of this operand depends on the prefix, so one entry serves three forms: 0x21 prints ld
// with hl, with ix after DD and with iy after FD.
constexpr uint16_t HX = kOpIndexReg;
constexpr uint16_t DE = kOpDe;
constexpr uint16_t N = kOpImm8;
constexpr uint16_t NN = kOpImm16;
// The flag lets the formatter print a symbol name in place of the number. Unconditional jp and
// both forms of call use it, while the jp cc rows use NN and print the number.
constexpr uint16_t CALLNN = kOpImm16 | kOpSymbol;
constexpr uint16_t IND = kOpInd16;
constexpr uint16_t RP = kOpPair;
constexpr uint16_t R35 = kOpReg35;
constexpr uint16_t R02 = kOpReg02;
constexpr uint16_t PORT = kOpPort;
constexpr uint16_t CC = kOpCond8;
constexpr uint16_t CC4 = kOpCond4;
constexpr uint16_t REL = kOpRelative;

// One change to a page: the opcode byte that picks the cell, and the whole entry that replaces
// what the cell held.
struct Row {
    uint8_t code;
    OpcodeEntry entry;
};

template <size_t Count>
constexpr OpcodePage withRows(OpcodePage page, const Row (&rows)[Count])
{
    // Rows overwrite the page, so exceptions can be laid over a regular pattern. If a code is
    // listed twice, the later row wins. The page came in by value, so the caller's copy stays as
    // it was.
    for (const Row& row : rows)
        page[row.code] = row.entry;
    return page;
}

constexpr OpcodePage filledPage(uint8_t mnemonic)
{
    OpcodePage page{};
    for (OpcodeEntry& entry : page)
        entry = {mnemonic, 0, 0};
    return page;
}

// A register field that selects (hl) carries the index-displacement flag on
// the main and CB pages.
constexpr uint16_t registerOperand(uint16_t kind, unsigned field)
{
    // Field 6 is the memory operand. For 0x46, ld b,(hl), the low bits give 6 and the result is
    // 0x400F, which a DD prefix turns into (ix+d); for 0x41 the field is 1 and the plain 0x000F
    // remains.
    return field == 6 ? uint16_t(kind | kOpHlSelect) : kind;
}

// ---- Z180 main page -------------------------------------------------------

// The codes outside the ld r,r' and arithmetic blocks.
constexpr Row kZ180MainRows[] = {
    {0x00, {mNop, 0, 0}},       {0x01, {mLd, RP, NN}},      {0x02, {mLd, kOpPairInd, A}},
    {0x03, {mInc, RP, 0}},      {0x04, {mInc, R35, 0}},     {0x05, {mDec, R35, 0}},
    {0x06, {mLd, R35, N}},      {0x07, {mRlca, 0, 0}},      {0x08, {mEx, kOpAf, kOpAfAlt}},
    {0x09, {mAdd, HX, RP}},     {0x0A, {mLd, A, kOpPairInd}}, {0x0B, {mDec, RP, 0}},
    {0x0C, {mInc, R35, 0}},     {0x0D, {mDec, R35, 0}},     {0x0E, {mLd, R35, N}},
    {0x0F, {mRrca, 0, 0}},
    {0x10, {mDjnz, REL, 0}},    {0x11, {mLd, RP, NN}},      {0x12, {mLd, kOpPairInd, A}},
    {0x13, {mInc, RP, 0}},      {0x14, {mInc, R35, 0}},     {0x15, {mDec, R35, 0}},
    {0x16, {mLd, R35, N}},      {0x17, {mRla, 0, 0}},       {0x18, {mJr, REL, 0}},
    {0x19, {mAdd, HX, RP}},     {0x1A, {mLd, A, kOpPairInd}}, {0x1B, {mDec, DE, 0}},
    {0x1C, {mInc, R35, 0}},     {0x1D, {mDec, R35, 0}},     {0x1E, {mLd, R35, N}},
    {0x1F, {mRra, 0, 0}},
    {0x20, {mJr, CC4, REL}},    {0x21, {mLd, HX, NN}},      {0x22, {mLd, IND, HX}},
    {0x23, {mInc, HX, 0}},      {0x24, {mInc, R35, 0}},     {0x25, {mDec, R35, 0}},
    {0x26, {mLd, R35, N}},      {0x27, {mDaa, 0, 0}},       {0x28, {mJr, CC4, REL}},
    {0x29, {mAdd, HX, HX}},     {0x2A, {mLd, HX, IND}},     {0x2B, {mDec, HX, 0}},
    {0x2C, {mInc, R35, 0}},     {0x2D, {mDec, R35, 0}},     {0x2E, {mLd, R35, N}},
    {0x2F, {mCpl, 0, 0}},
    {0x30, {mJr, CC4, REL}},    {0x31, {mLd, RP, NN}},      {0x32, {mLd, IND, A}},
    {0x33, {mInc, RP, 0}},      {0x34, {mInc, R35 | kOpHlSelect, 0}},
    {0x35, {mDec, R35 | kOpHlSelect, 0}}, {0x36, {mLd, R35 | kOpHlSelect, N}},
    {0x37, {mScf, 0, 0}},       {0x38, {mJr, CC4, REL}},    {0x39, {mAdd, HX, RP}},
    {0x3A, {mLd, A, IND}},      {0x3B, {mDec, RP, 0}},      {0x3C, {mInc, A, 0}},
    {0x3D, {mDec, A, 0}},       {0x3E, {mLd, A, N}},        {0x3F, {mCcf, 0, 0}},
    {0x76, {mHalt, 0, 0}},
    {0xC0, {mRet, CC, 0}},      {0xC1, {mPop, kOpPushPair, 0}}, {0xC2, {mJp, CC, NN}},
    {0xC3, {mJp, CALLNN, 0}},   {0xC4, {mCall, CC, CALLNN}}, {0xC5, {mPush, kOpPushPair, 0}},
    {0xC6, {mAdd, A, N}},       {0xC7, {mRst, kOpRestart, 0}}, {0xC8, {mRet, CC, 0}},
    {0xC9, {mRet, 0, 0}},       {0xCA, {mJp, CC, NN}},      {0xCB, {mUnknown, 0, 0}},
    {0xCC, {mCall, CC, CALLNN}}, {0xCD, {mCall, CALLNN, 0}}, {0xCE, {mAdc, A, N}},
    {0xCF, {mRst, kOpRestart, 0}},
    {0xD0, {mRet, CC, 0}},      {0xD1, {mPop, kOpPushPair, 0}}, {0xD2, {mJp, CC, NN}},
    {0xD3, {mOut, PORT, A}},    {0xD4, {mCall, CC, CALLNN}}, {0xD5, {mPush, kOpPushPair, 0}},
    {0xD6, {mSub, N, 0}},       {0xD7, {mRst, kOpRestart, 0}}, {0xD8, {mRet, CC, 0}},
    {0xD9, {mExx, 0, 0}},       {0xDA, {mJp, CC, NN}},      {0xDB, {mIn, A, PORT}},
    {0xDC, {mCall, CC, CALLNN}}, {0xDD, {mUnknown, 0, 0}},  {0xDE, {mSbc, A, N}},
    {0xDF, {mRst, kOpRestart, 0}},
    {0xE0, {mRet, CC, 0}},      {0xE1, {mPop, kOpPushPair, 0}}, {0xE2, {mJp, CC, NN}},
    {0xE3, {mEx, kOpSpInd, HX}}, {0xE4, {mCall, CC, CALLNN}}, {0xE5, {mPush, kOpPushPair, 0}},
    {0xE6, {mAnd, N, 0}},       {0xE7, {mRst, kOpRestart, 0}}, {0xE8, {mRet, CC, 0}},
    {0xE9, {mJp, kOpPairInd, 0}}, {0xEA, {mJp, CC, NN}},    {0xEB, {mEx, DE, HX}},
    {0xEC, {mCall, CC, CALLNN}}, {0xED, {mUnknown, 0, 0}},  {0xEE, {mXor, N, 0}},
    {0xEF, {mRst, kOpRestart, 0}},
    {0xF0, {mRet, CC, 0}},      {0xF1, {mPop, kOpPushPair, 0}}, {0xF2, {mJp, CC, NN}},
    {0xF3, {mDi, 0, 0}},        {0xF4, {mCall, CC, CALLNN}}, {0xF5, {mPush, kOpPushPair, 0}},
    {0xF6, {mOr, N, 0}},        {0xF7, {mRst, kOpRestart, kOpPageAddress}},
    {0xF8, {mRet, CC, 0}},      {0xF9, {mLd, kOpSp, HX}},   {0xFA, {mJp, CC, NN}},
    {0xFB, {mEi, 0, 0}},        {0xFC, {mCall, CC, CALLNN}}, {0xFD, {mUnknown, 0, 0}},
    {0xFE, {mCp, N, 0}},        {0xFF, {mRst, kOpRestart, 0}},
};

// The arithmetic block 0x80-0xBF by bits 3-5: mnemonic and whether "a" is
// written as a first operand.
struct AluOperation {
    uint8_t mnemonic;
    // False leaves the source as the single operand, so 0x90 reads "sub b" while 0x80 reads "add
    // a,b".
    bool withA;
};
// The position in this array is the opcode field itself, so the order is fixed: for 0x90, (0x90 >>
// 3) & 7 is 2, which selects sub.
constexpr AluOperation kAluOperations[8] = {
    {mAdd, true}, {mAdc, true}, {mSub, false}, {mSbc, true},
    {mAnd, false}, {mXor, false}, {mOr, false}, {mCp, false},
};

constexpr OpcodePage makeZ180MainPage()
{
    OpcodePage page = filledPage(mUnknown);
    // The destination is in bits 3-5 and the source in bits 0-2: 0x78 gives fields 7 and 0, so ld
    // a,b. The loop also writes ld (hl),(hl) at 0x76, which the rows applied at the end replace.
    for (unsigned code = 0x40; code < 0x80; ++code)   // ld r,r'
        page[code] = {mLd, registerOperand(R35, (code >> 3) & 7), registerOperand(R02, code & 7)};
    for (unsigned code = 0x80; code < 0xC0; ++code) {
        // For 0x9E the operation field is 3 and the source field is 6, which gives sbc a,(hl), or
        // sbc a,(ix+d) after DD.
        const AluOperation& op = kAluOperations[(code >> 3) & 7];
        const uint16_t source = registerOperand(R02, code & 7);
        // A second operand of 0 is what tells the formatter that the first one stands alone, which
        // decides which no-mark flag applies to it.
        page[code] = op.withA ? OpcodeEntry{op.mnemonic, A, source}
                              : OpcodeEntry{op.mnemonic, source, 0};
    }
    // This has to come after the loops: the row for 0x76 must overwrite the ld entry with halt.
    return withRows(page, kZ180MainRows);
}

// ---- Z180 CB page ---------------------------------------------------------

// Shift and rotate codes 0x00-0x3F by bits 3-5; 0x30-0x37 is no instruction.
constexpr uint8_t kCbRotations[8] = {mRlc, mRrc, mRl, mRr, mSla, mSra, mUnknown, mSrl};
// Bit codes 0x40-0xFF by bits 6-7.
constexpr uint8_t kCbBitOperations[4] = {0, mBit, mRes, mSet};

// Builds the page for the byte that follows CB, which is the fourth byte when an index prefix and
// its displacement come first. Both CPUs use the result, so a change here shows up in both.
constexpr OpcodePage makeZ180CbPage()
{
    OpcodePage page{};
    for (unsigned code = 0; code < 0x100; ++code) {
        const uint16_t target = registerOperand(R02, code & 7);
        if (code < 0x40) {
            const uint8_t mnemonic = kCbRotations[(code >> 3) & 7];
            page[code] = mnemonic == mUnknown ? OpcodeEntry{mUnknown, 0, 0}
                                              : OpcodeEntry{mnemonic, target, 0};
        } else {
            // Codes from 0x40 give an index of 1 to 3, so the placeholder at index 0 is not
            // reached. For 0xC6 the index is 3, the bit number 0 and the field 6: set 0,(hl).
            page[code] = {kCbBitOperations[code >> 6], kOpBit, target};
        }
    }
    return page;
}

// ---- Z180 ED page ---------------------------------------------------------

constexpr Row kZ180EdRows[] = {
    {0x00, {mIn0, R35, PORT}},  {0x08, {mIn0, R35, PORT}},  {0x10, {mIn0, R35, PORT}},
    {0x18, {mIn0, R35, PORT}},  {0x20, {mIn0, R35, PORT}},  {0x28, {mIn0, R35, PORT}},
    {0x30, {mIn0, R35, PORT}},  {0x38, {mIn0, R35, PORT}},
    {0x01, {mOut0, PORT, R35}}, {0x09, {mOut0, PORT, R35}}, {0x11, {mOut0, PORT, R35}},
    {0x19, {mOut0, PORT, R35}}, {0x21, {mOut0, PORT, R35}}, {0x29, {mOut0, PORT, R35}},
    {0x39, {mOut0, PORT, R35}},
    {0x04, {mTst, R35, 0}},     {0x0C, {mTst, R35, 0}},     {0x14, {mTst, R35, 0}},
    {0x1C, {mTst, R35, 0}},     {0x24, {mTst, R35, 0}},     {0x2C, {mTst, R35, 0}},
    {0x34, {mTst, R35, 0}},     {0x3C, {mTst, R35, 0}},
    {0x40, {mIn, R35, kOpCInd}}, {0x48, {mIn, R35, kOpCInd}}, {0x50, {mIn, R35, kOpCInd}},
    {0x58, {mIn, R35, kOpCInd}}, {0x60, {mIn, R35, kOpCInd}}, {0x68, {mIn, R35, kOpCInd}},
    {0x78, {mIn, A, kOpCInd}},
    {0x41, {mOut, kOpCInd, R35}}, {0x49, {mOut, kOpCInd, R35}}, {0x51, {mOut, kOpCInd, R35}},
    {0x59, {mOut, kOpCInd, R35}}, {0x61, {mOut, kOpCInd, R35}}, {0x69, {mOut, kOpCInd, R35}},
    {0x79, {mOut, kOpCInd, A}},
    {0x42, {mSbc, HX, RP}},     {0x52, {mSbc, HX, RP}},     {0x62, {mSbc, HX, HX}},
    {0x72, {mSbc, HX, RP}},
    {0x4A, {mAdc, HX, RP}},     {0x5A, {mAdc, HX, RP}},     {0x6A, {mAdc, HX, HX}},
    {0x7A, {mAdc, HX, RP}},
    {0x43, {mLd, IND, RP}},     {0x53, {mLd, IND, RP}},     {0x63, {mLd, IND, RP}},
    {0x73, {mLd, IND, RP}},
    {0x4B, {mLd, RP, IND}},     {0x5B, {mLd, RP, IND}},     {0x6B, {mLd, RP, IND}},
    {0x7B, {mLd, RP, IND}},
    {0x4C, {mMlt, RP, 0}},      {0x5C, {mMlt, RP, 0}},      {0x6C, {mMlt, RP, 0}},
    {0x7C, {mMlt, RP, 0}},
    {0x44, {mNeg, 0, 0}},       {0x45, {mRetn, 0, 0}},      {0x4D, {mReti, 0, 0}},
    {0x46, {mIm, kOpIntMode, 0}}, {0x56, {mIm, kOpIntMode, 0}}, {0x5E, {mIm, kOpIntMode, 0}},
    {0x47, {mLd, kOpIr, A}},    {0x4F, {mLd, kOpIr, A}},    {0x57, {mLd, A, kOpIr}},
    {0x5F, {mLd, A, kOpIr}},
    {0x64, {mTst, N, 0}},       {0x67, {mRrd, 0, 0}},       {0x6F, {mRld, 0, 0}},
    {0x74, {mTstio, N, 0}},     {0x76, {mSlp, 0, 0}},
    {0x83, {mOtim, 0, 0}},      {0x8B, {mOtdm, 0, 0}},      {0x93, {mOtimr, 0, 0}},
    {0x9B, {mOtdmr, 0, 0}},
    {0xA0, {mLdi, 0, 0}},       {0xA1, {mCpi, 0, 0}},       {0xA2, {mIni, 0, 0}},
    {0xA3, {mOuti, 0, 0}},      {0xA8, {mLdd, 0, 0}},       {0xA9, {mCpd, 0, 0}},
    {0xAA, {mInd, 0, 0}},       {0xAB, {mOutd, 0, 0}},      {0xB0, {mLdir, 0, 0}},
    {0xB1, {mCpir, 0, 0}},      {0xB2, {mInir, 0, 0}},      {0xB3, {mOtir, 0, 0}},
    {0xB8, {mLddr, 0, 0}},      {0xB9, {mCpdr, 0, 0}},      {0xBA, {mIndr, 0, 0}},
    {0xBB, {mOtdr, 0, 0}},
};

constexpr OpcodePage kZ180MainPage = makeZ180MainPage();
constexpr OpcodePage kZ180CbPage = makeZ180CbPage();
constexpr OpcodePage kZ180EdPage = withRows(filledPage(mUnknown), kZ180EdRows);

// ---- The maker's CPU's pages: the Z180 pages plus these changes ------------

constexpr Row kMakerMainRows[] = {
    {0x27, {mAdd, kOpSp, N}},
    {0x76, {mAltd, 0, 0}},
    {0xC4, {mLd, HX, kOpSpDisp}},
    {0xC7, {mLjp, CALLNN, 0}},
    {0xCC, {mBool, HX, 0}},
    {0xCF, {mLcall, CALLNN, 0}},
    {0xD3, {mIoi, 0, 0}},
    {0xD4, {mLd, kOpSpDisp, HX}},
    {0xDB, {mIoe, 0, 0}},
    {0xDC, {mAnd, HX, DE}},
    {0xE3, {mEx, kOpDeAlt | kOpNoMarkFirst, HX}},
    {0xE4, {mLd, kOpHl, kOpSwappedDisp}},
    {0xEB, {mEx, DE | kOpNoMarkFirst, HX}},
    {0xEC, {mOr, HX, DE}},
    {0xF3, {mRl, DE, 0}},
    {0xF4, {mLd, kOpSwappedDisp, kOpHl}},
    {0xF7, {mMul, 0, 0}},
    {0xFB, {mRr, DE, 0}},
    {0xFC, {mRr, HX, 0}},
};

constexpr OpcodePage makeMakerMainPage()
{
    // Works on a copy, since the Z180 tables keep pointing at the original page. Every code
    // without a change below decodes alike on both CPUs.
    OpcodePage page = kZ180MainPage;
    // The operand of and, xor, or and cp never takes the alternate-register mark.
    for (unsigned code = 0xA0; code < 0xC0; ++code)
        page[code].first = uint16_t(page[code].first + kOpNoMark);
    // The flag added above is not yet set in those entries, so the addition acts as a bitwise or:
    // 0x000F becomes 0x800F, and 0x400F becomes 0xC00F. None of the rows applied here falls in
    // 0xA0-0xBF, so they do not undo it.
    return withRows(page, kMakerMainRows);
}

// Z180 ED codes the maker's CPU does not have.
constexpr uint8_t kMakerEdRemoved[] = {
    0x00, 0x01, 0x04, 0x08, 0x09, 0x0C, 0x10, 0x11, 0x14, 0x18, 0x19, 0x1C, 0x20,
    0x21, 0x24, 0x28, 0x29, 0x2C, 0x30, 0x34, 0x38, 0x39, 0x3C, 0x40, 0x48, 0x4C,
    0x50, 0x58, 0x5C, 0x60, 0x68, 0x6F, 0x74, 0x78, 0x79, 0x7C, 0x83, 0x8B, 0x93,
    0x9B, 0xA1, 0xA2, 0xA3, 0xA9, 0xAA, 0xAB, 0xB1, 0xB2, 0xB3, 0xB9, 0xBA, 0xBB,
};

// The ld forms into an alternate pair take the destination from bits 4-5 of the code: 0x41 gives
// bc', 0x51 gives de' and 0x61 gives hl'. The source is fixed per row, de or bc.
constexpr Row kMakerEdRows[] = {
    {0x41, {mLd, kOpPairAlt, DE}},  {0x51, {mLd, kOpPairAlt, DE}},
    {0x61, {mLd, kOpPairAlt, DE}},  {0x49, {mLd, kOpPairAlt, kOpBc}},
    {0x59, {mLd, kOpPairAlt, kOpBc}}, {0x69, {mLd, kOpPairAlt, kOpBc}},
    {0x45, {mLret, 0, 0}},
    {0x46, {mIpset, kOpIpLevel, 0}}, {0x4E, {mIpset, kOpIpLevel, 0}},
    {0x56, {mIpset, kOpIpLevel, 0}}, {0x5E, {mIpset, kOpIpLevel, 0}},
    {0x54, {mEx, kOpSpInd, HX}},
    {0x5D, {mIpres, 0, 0}},
    {0x64, {mLdp, kOpIndexInd, kOpHl}},
    {0x65, {mLdp, IND, HX}},
    {0x67, {mLd, kOpXpc, A}},
    {0x6C, {mLdp, kOpHl, kOpIndexInd}},
    {0x6D, {mLdp, HX, IND}},
    {0x76, {mPush, kOpIp, 0}},
    {0x77, {mLd, A, kOpXpc}},
    {0x7E, {mPop, kOpIp, 0}},
};

constexpr OpcodePage makeMakerEdPage()
{
    // Starting from the Z180 page means that a Z180 code which is neither removed nor replaced
    // here stays valid on the maker's CPU as well.
    OpcodePage page = kZ180EdPage;
    for (uint8_t code : kMakerEdRemoved)
        page[code] = {mUnknown, 0, 0};
    // The rows and the removed list have no code in common. Should one be added to both, this
    // order lets the row win.
    return withRows(page, kMakerEdRows);
}

// Codes whose meaning after DD or FD is not the main entry with hl exchanged for ix or iy. Without
// a row, DD 7C would be shown through the main entry as ld a,h instead of ld hl,ix.
constexpr Row kMakerIndexRows[] = {
    {0x64, {mLdp, kOpIndexInd, kOpHl}},
    {0x65, {mLdp, IND, HX}},
    {0x6C, {mLdp, kOpHl, kOpIndexInd}},
    {0x6D, {mLdp, HX, IND}},
    {0x7C, {mLd, kOpHl, HX}},
    {0x7D, {mLd, HX, kOpHl}},
    {0xE4, {mLd, kOpHl, kOpSwappedDisp}},
    {0xF4, {mLd, kOpSwappedDisp, kOpHl}},
};

constexpr OpcodePage kMakerMainPage = makeMakerMainPage();
constexpr OpcodePage kMakerEdPage = makeMakerEdPage();
// The filler value is 78, one past the last mnemonic cell. decode() must test for it before it
// uses the mnemonic as an index, and then reads the main page instead.
constexpr OpcodePage kMakerIndexPage = withRows(filledPage(kUseMainPage), kMakerIndexRows);

// ---- Mnemonic lists --------------------------------------------------------

constexpr const char* kZ180MnemonicNames[kMnemonicCount] = {
    "adc", "add", "and", "bit", "call", "ccf", "cp", "cpd", "cpdr", "cpi", "cpir", "cpl",
    "daa", "dec", "di", "djnz", "ei", "ex", "exx", "halt", "im", "in", "in0", "inc", "ind",
    "indr", "ini", "inir", "jp", "jr", "ld", "ldd", "lddr", "ldi", "ldir", "mlt", "neg", "nop",
    "or", "otdr", "otdm", "otdmr", "otir", "otim", "otimr", "out", "out0", "outd", "outi",
    "pop", "push", "res", "ret", "reti", "retn", "rl", "rla", "rlc", "rlca", "rld", "rr",
    "rra", "rrc", "rrca", "rrd", "rst", "sbc", "scf", "set", "sla", "slp", "sra", "srl",
    "sub", "tst", "tstio", "xor", "???",
};

struct MnemonicChange {
    // A plain number that has to agree with the Mnemonic enumeration: 42 is mOtir and its alias
    // mLjp.
    uint8_t index;
    const char* name;
};

// Cells renamed to "---" belong to Z180 instructions that the maker's pages do not hold, such as 7
// for cpd. The other changes supply the text of the aliases in the enumeration. An enumerator
// moved to another position requires these indices to move with it.
constexpr MnemonicChange kMakerMnemonicChanges[] = {
    {7, "---"}, {8, "---"}, {9, "---"}, {10, "---"}, {12, "bool"}, {14, "mul"},
    {16, "ioi"}, {19, "ioe"}, {20, "altd"}, {21, "ldp"}, {22, "---"}, {24, "ipset"},
    {25, "ipres"}, {26, "---"}, {27, "---"}, {39, "---"}, {40, "lret"}, {41, "lcall"},
    {42, "ljp"}, {43, "---"}, {44, "---"}, {45, "---"}, {46, "---"}, {47, "---"},
    {48, "---"}, {54, "---"}, {64, "---"}, {70, "---"}, {74, "---"}, {75, "---"},
};

// Turns a name into a fixed cell of six characters: "ld" becomes "ld" and four blanks. The names
// in both lists have at most five letters, so each cell ends in at least one blank, and decode()
// relies on finding that blank when it marks or shortens the mnemonic.
constexpr std::array<char, kMnemonicWidth> mnemonicCell(const char* name)
{
    std::array<char, kMnemonicWidth> cell{};
    size_t i = 0;
    // A name longer than the cell would be cut at six characters, leaving no blank behind it.
    for (; i < kMnemonicWidth && name[i] != '\0'; ++i)
        cell[i] = name[i];
    for (; i < kMnemonicWidth; ++i)
        cell[i] = ' ';
    return cell;
}

constexpr MnemonicList makeZ180Mnemonics()
{
    MnemonicList list{};
    // A name missing from the end of the array would be a null pointer, and reading it during
    // constant evaluation fails the build.
    for (size_t i = 0; i < kMnemonicCount; ++i)
        list[i] = mnemonicCell(kZ180MnemonicNames[i]);
    return list;
}

constexpr MnemonicList kZ180Mnemonics = makeZ180Mnemonics();

constexpr MnemonicList makeMakerMnemonics()
{
    MnemonicList list = kZ180Mnemonics;
    // The cells are overwritten in place and keep their positions, so the opcode entries copied
    // from the Z180 pages still find their mnemonic.
    for (const MnemonicChange& change : kMakerMnemonicChanges)
        list[change.index] = mnemonicCell(change.name);
    return list;
}

constexpr MnemonicList kMakerMnemonics = makeMakerMnemonics();


// ---- Length tables -----------------------------------------------------------

template <size_t Count>
constexpr void setLengths(LengthTable& table, uint8_t value, const uint8_t (&codes)[Count])
{
    // A later call overrides an earlier one for the same code; the builders below use this to lay
    // exceptions over the base value.
    for (uint8_t code : codes)
        table[code] = value;
}

constexpr LengthTable filledLengths(uint8_t value)
{
    LengthTable table{};
    for (uint8_t& cell : table)
        cell = value;
    return table;
}

constexpr LengthTable makeZ180MainLengths()
{
    // One byte is the default, so only longer instructions and the three prefixes need a listing.
    LengthTable table = filledLengths(1);
    // These are the codes with one byte behind them: an immediate, a port, a relative distance, or
    // the second opcode byte after CB.
    setLengths(table, 2, {0x06, 0x0E, 0x10, 0x16, 0x18, 0x1E, 0x20, 0x26, 0x28, 0x2E, 0x30,
                          0x36, 0x38, 0x3E, 0xC6, 0xCB, 0xCE, 0xD3, 0xD6, 0xDB, 0xDE, 0xE6,
                          0xEE, 0xF6, 0xFE});
    setLengths(table, 3, {0x01, 0x11, 0x21, 0x22, 0x2A, 0x31, 0x32, 0x3A, 0xC2, 0xC3, 0xC4,
                          0xCA, 0xCC, 0xCD, 0xD2, 0xD4, 0xDA, 0xDC, 0xE2, 0xE4, 0xEA, 0xEC,
                          0xF2, 0xF4, 0xFA, 0xFC});
    // The page entry for 0xF7 prints the three bytes after the opcode, so length and operand must
    // change together.
    setLengths(table, 4, {0xF7});
    // The three prefix values are markers and not lengths. lengthOf() compares against them and
    // goes on to the table for the next byte, so a plain length must stay below 7.
    setLengths(table, kLengthEdPrefix, {0xED});
    setLengths(table, kLengthDdPrefix, {0xDD});
    setLengths(table, kLengthFdPrefix, {0xFD});
    return table;
}

constexpr LengthTable makeMakerMainLengths()
{
    // Built from scratch and not from the Z180 table, because many codes get shorter: 0xCC is
    // three bytes as call z,nn there and one byte as bool hl here.
    LengthTable table = filledLengths(1);
    // Besides the immediates this holds the stack and index loads with one displacement byte:
    // 0xC4, 0xD4, 0xE4 and 0xF4. The prefixes 0x76, 0xD3 and 0xDB keep length 1, which decode()
    // requires before it goes on to the instruction behind them.
    setLengths(table, 2, {0x06, 0x0E, 0x10, 0x16, 0x18, 0x1E, 0x20, 0x26, 0x27, 0x28, 0x2E,
                          0x30, 0x36, 0x38, 0x3E, 0xC4, 0xC6, 0xCB, 0xCE, 0xD4, 0xD6, 0xDE,
                          0xE4, 0xE6, 0xEE, 0xF4, 0xF6, 0xFE});
    setLengths(table, 3, {0x01, 0x11, 0x21, 0x22, 0x2A, 0x31, 0x32, 0x3A, 0xC2, 0xC3, 0xCA,
                          0xCD, 0xD2, 0xDA, 0xE2, 0xEA, 0xF2, 0xFA});
    // Four bytes are the opcode and a three-byte target, which the formatter reads as a 24-bit
    // address for exactly these two codes.
    setLengths(table, 4, {0xC7, 0xCF});
    setLengths(table, kLengthEdPrefix, {0xED});
    setLengths(table, kLengthDdPrefix, {0xDD});
    setLengths(table, kLengthFdPrefix, {0xFD});
    return table;
}

constexpr LengthTable makeZ180IndexExtra()
{
    // The values are added to the main length of the byte after DD or FD. Zero means that the code
    // has no index form, and lengthOf() then counts the prefix as one byte on its own.
    LengthTable table = filledLengths(0);
    // One extra byte pays for the prefix alone: DD 21 with its 16-bit value is 3 + 1 = 4 bytes.
    setLengths(table, 1, {0x09, 0x19, 0x21, 0x22, 0x23, 0x29, 0x2A, 0x2B, 0x39, 0xE1, 0xE3,
                          0xE5, 0xE9, 0xF9});
    // Two extra bytes pay for the prefix and a displacement. DD 36 d n is 2 + 2 = 4 bytes, and DD
    // 34 d is 1 + 2 = 3.
    setLengths(table, 2, {0x34, 0x35, 0x36, 0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x70, 0x71,
                          0x72, 0x73, 0x74, 0x75, 0x77, 0x7E, 0x86, 0x8E, 0x96, 0x9E, 0xA6,
                          0xAE, 0xB6, 0xBE, 0xCB});
    return table;
}

constexpr LengthTable kZ180IndexExtra = makeZ180IndexExtra();

constexpr LengthTable makeMakerIndexExtra()
{
    // The Z180 index forms are kept, and the calls below add to them.
    LengthTable table = kZ180IndexExtra;
    // The displacement of 0xC4, 0xD4, 0xE4 and 0xF4 is already in their main length of 2, so the
    // prefix brings them to 3 and no second extra byte is due.
    setLengths(table, 1, {0x64, 0x6C, 0x7C, 0x7D, 0xC4, 0xCC, 0xD4, 0xDC, 0xE4, 0xEC, 0xF4,
                          0xFB, 0xFC, 0xFD});
    // The main table sees these two as one-byte register loads. The extra 3 covers the prefix and
    // a 16-bit address: DD 65 nn nn is 1 + 3 = 4 bytes.
    setLengths(table, 3, {0x65, 0x6D});
    return table;
}

constexpr LengthTable makeZ180EdLengths()
{
    // These lengths are totals that include the ED byte. An unlisted code keeps 1, so just the ED
    // is consumed and the byte after it starts the next instruction.
    LengthTable table = filledLengths(1);
    setLengths(table, 2, {0x04, 0x0C, 0x14, 0x1C, 0x24, 0x2C, 0x34, 0x3C, 0x40, 0x41, 0x42,
                          0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4C, 0x4D, 0x4F, 0x50,
                          0x51, 0x52, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5C, 0x5E, 0x5F, 0x60,
                          0x61, 0x62, 0x67, 0x68, 0x69, 0x6A, 0x6C, 0x6F, 0x72, 0x76, 0x78,
                          0x79, 0x7A, 0x7C, 0x82, 0x83, 0x8A, 0x8B, 0x92, 0x93, 0x9A, 0x9B,
                          0xA0, 0xA1, 0xA2, 0xA3, 0xA8, 0xA9, 0xAA, 0xAB, 0xB0, 0xB1, 0xB2,
                          0xB3, 0xB8, 0xB9, 0xBA, 0xBB});
    // ED, the code and one operand byte, as in in0 r,(n) or tst n.
    setLengths(table, 3, {0x00, 0x01, 0x08, 0x09, 0x10, 0x11, 0x18, 0x19, 0x20, 0x21, 0x28,
                          0x29, 0x30, 0x31, 0x38, 0x39, 0x64, 0x74});
    setLengths(table, 4, {0x43, 0x4B, 0x53, 0x5B, 0x73, 0x7B, 0xF7});
    // ld (nn),hl and ld hl,(nn) in their ED form carry a 16-bit address like
    // the other ld rr forms; a length of 1 would misalign every decode after them.
    setLengths(table, 4, {0x63, 0x6B});
    return table;
}

constexpr LengthTable kZ180EdLengths = makeZ180EdLengths();

constexpr LengthTable makeMakerEdLengths()
{
    LengthTable table = kZ180EdLengths;
    // 0x64 has length 3 in the copied table, for the immediate of tst n. Here it is ldp (hl),hl
    // without an operand byte, so it has to be lowered to 2.
    setLengths(table, 2, {0x4E, 0x54, 0x5D, 0x64, 0x6E, 0x77, 0x7E});
    // ldp between hl and a 16-bit address, 0x65 and 0x6D, carries two address bytes after the
    // code.
    setLengths(table, 4, {0x63, 0x65, 0x6D});
    return table;
}

constexpr LengthTable kZ180MainLengths = makeZ180MainLengths();
constexpr LengthTable kMakerMainLengths = makeMakerMainLengths();
constexpr LengthTable kMakerIndexExtra = makeMakerIndexExtra();
constexpr LengthTable kMakerEdLengths = makeMakerEdLengths();

}  // namespace

const ConditionNames kZ180ConditionNames = {"nz", "z", "nc", "c", "po", "pe", "p", "m"};
// The position is the condition field of the opcode, so the order may not change. The two CPUs
// differ at positions 4 and 5; jr uses two bits of the field and reaches just the first four
// names.
const ConditionNames kMakerConditionNames = {"nz", "z", "nc", "c", "lz", "lo", "p", "m"};

const DisasmCpuTables kZ180DisasmTables = {
    false, &kZ180Mnemonics, &kZ180MainPage, &kZ180EdPage, &kZ180CbPage,
    &kZ180MainPage,   // the Z180's index page is its main page
    &kZ180ConditionNames,
};

// The order follows the members of DisasmCpuTables; several members have the same pointer type, so
// swapping two pages would compile and decode wrongly.
const DisasmCpuTables kMakerDisasmTables = {
    true, &kMakerMnemonics, &kMakerMainPage, &kMakerEdPage, &kZ180CbPage,
    &kMakerIndexPage, &kMakerConditionNames,
};

// These hold pointers and not copies, so the tables must be objects with static storage, as they
// are here.
const LengthCpuTables kZ180LengthTables = {&kZ180MainLengths, &kZ180IndexExtra, &kZ180EdLengths};
const LengthCpuTables kMakerLengthTables = {&kMakerMainLengths, &kMakerIndexExtra,
                                            &kMakerEdLengths};

// Position 6 is the memory operand. The formatter shows it as "(hl)" unless the entry allows a
// displacement and an index prefix is active.
const std::array<const char*, 8> kRegisterNames = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
// The row is gDisasmIndexKind: 0 without a prefix, 1 after DD, 2 after FD. The rows differ only in
// column 2, which is also where indexName() reads.
const std::array<std::array<const char*, 4>, 3> kPairNames = {{
    {"bc", "de", "hl", "sp"},
    {"bc", "de", "ix", "sp"},
    {"bc", "de", "iy", "sp"},
}};
const std::array<const char*, 4> kPushPairNames = {"bc", "de", "hl", "af"};
// Bit 3 of the opcode chooses: 0x47 and 0x57 give position 0, 0x4F and 0x5F give position 1.
const std::array<const char*, 2> kIrNames = {"eir", "iir"};
const std::array<const char*, 8> kRestartNames = {"00h", "08h", "10h", "18h",
                                                  "20h", "28h", "30h", "38h"};
const std::array<const char*, 8> kBitNames = {"0", "1", "2", "3", "4", "5", "6", "7"};
// Bits 3-4 are not the mode itself: 0x46 gives 0, 0x56 gives 2 and 0x5E gives 3, which stand for
// modes 0, 1 and 2. Position 1 is a filler, since the page has no im entry for it.
const std::array<const char*, 4> kInterruptModeNames = {"0", "", "1", "2"};
