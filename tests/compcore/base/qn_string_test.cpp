// Interned strings: hashing and buckets, shared counted entries, purge,
// ordering and the stream form of a name.
#include "compcore/base/qn_string.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each test gets a new string table. The handles local to a test body are destroyed before
// TearDown runs, so they give up their counts while the table still exists.
class QnStringTest : public testing::Test {
protected:
    void SetUp() override { initQnStrings(); }
    void TearDown() override { freeQnStrings(); }

    // The key is a QnSZ, which owns a plain copy of the text. A QnString here would intern the
    // text itself and change the counts being checked.
    static const QnStringEntry* entryOf(const char* text) { return gStringTable->find(QnSZ(text)); }
    // Gives 0 both for a missing entry and for one whose count is 0; entryOf tells the two apart.
    static uint32_t countOf(const char* text)
    {
        const QnStringEntry* entry = entryOf(text);
        return entry ? entry->value()->count : 0;
    }
};

TEST(QnStringHash, HashAndBucketOfTheStringTable)
{
    struct Case {
        const char* text;
        uint32_t hash;
        uint16_t bucket;
    };
    // Each step shifts the hash left by 2 bits and xors in the next byte. For "abc": 97, then 388
    // ^ 98 = 486, then 1944 ^ 99 = 2043. The bucket is not the plain remainder, as 2043 % 2039
    // would be 4.
    const Case cases[] = {
        {"abc", 2043, 1092},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hashQnSZ(QnSZ(c.text)), c.hash);
        EXPECT_EQ(bucketIndexOfHash(hashQnSZ(c.text), 2039), c.bucket);
    }
    // Bytes count as unsigned and bits shifted out of 32 are lost.
    EXPECT_EQ(hashQnSZ("\xFF"), 0xFFu);
    // The first of the 18 letters is shifted 17 times by 2 bits, 34 in all, so it has left the
    // 32-bit value by the end. The unsigned type makes that loss well defined.
    EXPECT_EQ(hashQnSZ("aaaaaaaaaaaaaaaaaa"), [] {
        uint32_t h = 0;
        for (int i = 0; i < 18; ++i)
            h = (h << 2) ^ 'a';
        return h;
    }());
}

TEST(QnSZKey, OwnsAFreshCopyAndStartsEmpty)
{
    QnSZ empty;
    // This compares addresses, not characters: an empty key points at the shared empty text.
    EXPECT_EQ(empty.text(), gEmptyText);

    char source[] = "name";
    QnSZ key(source);
    // Changing the source afterwards shows that the key holds its own copy.
    source[0] = 'X';
    EXPECT_STREQ(key.text(), "name");

    QnSZ copy(key);
    EXPECT_NE(copy.text(), key.text());
    EXPECT_STREQ(copy.text(), "name");

    // The argument points into the buffer being replaced, so the new copy must be made before the
    // old buffer is freed.
    key = key.text();   // assigning its own text keeps the text
    EXPECT_STREQ(key.text(), "name");
    key = nullptr;
    EXPECT_STREQ(key.text(), "");
}

TEST_F(QnStringTest, TableIsBuiltWithTheEmptyName)
{
    ASSERT_NE(gStringTable, nullptr);
    EXPECT_EQ(gStringTable->bucketCount(), 2039);
    // 1631 is 0.8 times 2039, which is 1631.2, with the fraction dropped.
    EXPECT_EQ(gStringTable->threshold(), 1631);
    ASSERT_NE(gEmptyQnString, nullptr);
    EXPECT_STREQ(gEmptyQnString->text(), "");
    EXPECT_EQ(countOf(""), 1u);
    // The empty text hashes to 0 and so lies in bucket 0, which is therefore in use from the
    // start.
    EXPECT_NE(gStringTable->bucketAt(0), nullptr);

    QnString abc("abc");
    EXPECT_NE(gStringTable->bucketAt(1092), nullptr);
    // The two entries are the empty name and "abc".
    EXPECT_EQ(gStringTable->entryCount(), 2);
}

TEST_F(QnStringTest, EqualTextsShareOneCountedEntry)
{
    uint16_t before = gStringTable->entryCount();
    {
        QnString first("main");
        {
            QnString second("main");
            EXPECT_EQ(first, second);
            EXPECT_EQ(first.entry(), second.entry());
            EXPECT_EQ(countOf("main"), 2u);
            EXPECT_EQ(gStringTable->entryCount(), before + 1);
        }
        EXPECT_EQ(countOf("main"), 1u);
        QnString copy(first);
        EXPECT_EQ(countOf("main"), 2u);
        QnString other("other");
        other = first;
        // The three handles are first, copy and other. Assignment took a count on "main" and gave
        // up the one on "other", which removed that entry.
        EXPECT_EQ(countOf("main"), 3u);
        EXPECT_EQ(entryOf("other"), nullptr);   // its last handle moved away
    }
    EXPECT_EQ(entryOf("main"), nullptr);
    EXPECT_EQ(gStringTable->entryCount(), before);
}

TEST_F(QnStringTest, AttachTellsWhetherItCreatedTheEntry)
{
    QnString a;
    EXPECT_TRUE(a.attach(QnSZ("loop")));
    EXPECT_EQ(countOf("loop"), 1u);
    QnString b;
    // The result is false because the entry already existed, yet the handle is bound and counted
    // all the same.
    EXPECT_FALSE(b.attach(QnSZ("loop")));
    EXPECT_EQ(countOf("loop"), 2u);

    // Attaching a bound handle elsewhere lets go of its old entry.
    b.attach(QnSZ("exit"));
    EXPECT_EQ(countOf("loop"), 1u);
    EXPECT_EQ(countOf("exit"), 1u);
}

TEST_F(QnStringTest, SelfAssignmentAndUnboundReleaseChangeNothing)
{
    QnString only("single");
    QnString& alias = only;
    // The handle holds the sole count, so letting go of the old entry before taking the new one
    // would remove the very entry being assigned.
    only = alias;
    EXPECT_EQ(countOf("single"), 1u);
    EXPECT_STREQ(only.text(), "single");

    uint16_t before = gStringTable->entryCount();
    QnString unbound;
    // An unbound handle has no count to give back, so releasing it, even twice, must leave the
    // table alone.
    unbound.release();
    unbound.release();
    EXPECT_FALSE(unbound.isBound());
    EXPECT_EQ(gStringTable->entryCount(), before);
    EXPECT_EQ(countOf("single"), 1u);
}

TEST_F(QnStringTest, LetterCaseMakesDifferentEntries)
{
    QnString lower("main");
    QnString upper("MAIN");
    EXPECT_NE(lower, upper);
    EXPECT_EQ(countOf("main"), 1u);
    EXPECT_EQ(countOf("MAIN"), 1u);
}

TEST_F(QnStringTest, OrderFollowsTheSystemCollation)
{
    // Byte order would put 'B' (66) before 'a' (97); the collation sorts by letter first and uses
    // case just to break ties.
    EXPECT_TRUE(QnString("a") < QnString("B"));
    EXPECT_FALSE(QnString("B") < QnString("a"));

    std::set<QnString, std::less<QnString>> names{QnString("c"), QnString("B"), QnString("a"),
                                                  QnString("b")};
    std::vector<std::string> order;
    for (const QnString& name : names)
        order.emplace_back(name.text());
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "B", "c"}));
}

// The lookups test names without asking the system's collation where the
// bytes settle it; their answers must be the collation's own.
TEST(QnNameText, LookupsAnswerAsTheSystemCollation)
{
    // lstrcmpA promises a sign and no particular size, so both results are reduced to -1, 0 or 1
    // before they are compared.
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    const auto agree = [&](const char* a, const char* b) {
        SCOPED_TRACE(testing::Message() << '"' << a << "\" against \"" << b << '"');
        EXPECT_EQ(sameNameText(a, b), lstrcmpA(a, b) == 0);
        EXPECT_EQ(sign(compareNameText(a, b)), sign(lstrcmpA(a, b)));
    };
    // Hyphens, apostrophes, control characters and accented letters get special weights in the
    // system's collation, so comparing bytes alone could give a different answer for them.
    const char* const pairs[][2] = {
        {"main", "main"}, {"main", "Main"}, {"a_b", "ab"},   {"x1", "x01"},   {"_", ""},
        {"", ""},         {"a\x01", "a"},   {"a\x7f", "a"}, {"co-op", "coop"}, {"it's", "its"},
        {"a b", "ab"},    {"$x", "x"},      {"\xe9t\xe9", "ete"},
    };
    for (const auto& pair : pairs) {
        agree(pair[0], pair[1]);
        agree(pair[1], pair[0]);
    }
    // Every pair of the characters that names are made of, alone and after a
    // shared start.
    std::string characters = "_";
    for (char c = '0'; c <= '9'; ++c)
        characters += c;
    for (char c = 'A'; c <= 'Z'; ++c)
        characters += {c, static_cast<char>(c - 'A' + 'a')};
    for (char first : characters)
        for (char second : characters) {
            agree(std::string(1, first).c_str(), std::string(1, second).c_str());
            // The second name repeats its last character, so the lengths differ too. For 'a' and
            // 'a' this compares "na" with "naa", where one name is the start of the other.
            agree(("n" + std::string(1, first)).c_str(), ("n" + std::string(2, second)).c_str());
        }
}

TEST_F(QnStringTest, PurgeRemovesOnlyUnusedEntries)
{
    QnString kept("kept");
    // Inserting records directly makes entries with a count of 0, which handles would not leave
    // behind: an entry goes when its last handle lets go.
    ASSERT_EQ(gStringTable->insert(QnSZ("orphan1"), new QnStrRec{0}), 1);
    ASSERT_EQ(gStringTable->insert(QnSZ("orphan2"), new QnStrRec{0}), 1);
    uint16_t before = gStringTable->entryCount();

    purgeUnusedQnStrings();
    EXPECT_EQ(entryOf("orphan1"), nullptr);
    EXPECT_EQ(entryOf("orphan2"), nullptr);
    EXPECT_EQ(gStringTable->entryCount(), before - 2);
    EXPECT_EQ(countOf("kept"), 1u);
    EXPECT_EQ(countOf(""), 1u);

    // Nothing left to purge: nothing changes.
    purgeUnusedQnStrings();
    EXPECT_EQ(gStringTable->entryCount(), before - 2);
    EXPECT_STREQ(kept.text(), "kept");
}

TEST_F(QnStringTest, HeapHandlesAndKeysComeFromTheirPools)
{
    auto* name = new QnString("pooled");
    auto* key = new QnSZ("key");
    EXPECT_EQ(countOf("pooled"), 1u);
    EXPECT_STREQ(key->text(), "key");
    delete key;
    delete name;
    // Deleting the handle gave up the last count, so the entry went with it.
    EXPECT_EQ(entryOf("pooled"), nullptr);
}

TEST_F(QnStringTest, StreamFormIsLengthThenTextAndZero)
{
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(TaStreamForm<QnString>::write(out, QnString("abc")));
    // The length is 16 bits, low byte first, and includes the ending zero: 3 + 1 = 4, for 6 bytes
    // in all. The literal is split because the hex escape would otherwise take in a, b and c as
    // digits.
    EXPECT_EQ(out.str(), std::string("\x04\x00" "abc\0", 6));

    struct Case {
        std::string bytes;
        const char* text;
    };
    // The length alone decides how many bytes are read. An ending zero within it is not part of
    // the text, so 4 bytes with a zero and 3 without one both give a three-letter name.
    const Case cases[] = {
        {std::string("\x04\x00" "abc\0", 6), "abc"},
        {std::string("\x00\x00", 2), ""},   // a length of 0 reads as the empty text
        {std::string("\x01\x00\0", 3), ""},
        {std::string("\x03\x00" "xyz", 5), "xyz"},   // no zero: the length ends it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.bytes, std::ios::binary);
        QnString* name = TaStreamForm<QnString>::read(in);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name->text(), c.text);
        EXPECT_EQ(*name, QnString(c.text));
        delete name;
    }

    // The first stream ends inside the length, the second after 2 of its 4 text bytes. Both give
    // null and not a shortened name.
    const std::string truncated[] = {std::string("\x04", 1), std::string("\x04\x00" "ab", 4)};
    for (const std::string& bytes : truncated) {
        std::istringstream in(bytes, std::ios::binary);
        EXPECT_EQ(TaStreamForm<QnString>::read(in), nullptr);
    }
}

// This test does without the fixture because it has to free the table itself while a handle is
// still bound. The release that follows must not reach for an entry in the freed table.
TEST(QnStringLifetime, HandleOutlivingTheTableOnlyLetsGo)
{
    initQnStrings();
    QnString late("late");
    freeQnStrings();
    late.release();
    EXPECT_FALSE(late.isBound());
}

} // namespace
