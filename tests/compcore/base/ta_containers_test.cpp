// Container templates: lists, their stream form, sorted association lists,
// the unique hash table and the module-name key relation.
#include "compcore/base/qn_string.h"
#include "compcore/base/ta_hash.h"
#include "compcore/input/lib_master.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// An item that counts its destructions, to see what a container destroys.
struct Tracked {
    // Without a counter the item's destruction goes unrecorded, which suits items that live on the
    // stack.
    explicit Tracked(int v, int* destroyed = nullptr) : value(v), destroyedCount(destroyed) {}
    ~Tracked()
    {
        if (destroyedCount)
            ++*destroyedCount;
    }
    int value;
    // Belongs to the test, which declares it before the container so that it outlives the items
    // that count into it.
    int* destroyedCount;
};

// Lists the values in the list's own order. forEach hands its second argument to each call, which
// is how the lambda reaches the vector without capturing it.
template <class List>
std::vector<int> valuesOf(List& list)
{
    std::vector<int> values;
    list.forEach([](Tracked* item, std::vector<int>* out) { out->push_back(item->value); }, &values);
    return values;
}

// The string table must exist for every test that uses names.
class TaWithNames : public testing::Test {
protected:
    void SetUp() override { initQnStrings(); }
    // Names held by a list must be destroyed before this runs, so the tests clear their lists
    // themselves.
    void TearDown() override { freeQnStrings(); }
};

TEST(TaPrimes, BucketCountTable)
{
    // A request gets the first count in the table that is not below it: 13 stays 13, 14 becomes
    // 31. Being prime is not enough, since 1021 is not in the table and becomes 2039. Above 65521,
    // the largest prime that fits 16 bits, the request comes back unchanged.
    const std::pair<uint16_t, uint16_t> cases[] = {
        {0, 13},     {13, 13},       {14, 31},       {2000, 2039},   {1021, 2039},
        {500, 503},  {100, 127},     {32720, 65521}, {65521, 65521}, {65522, 65522},
        {65530, 65530}, {65535, 65535},
    };
    for (const auto& c : cases)
        EXPECT_EQ(primeBucketCount(c.first), c.second) << "request " << c.first;
    // The extra parentheses keep the macro from splitting its argument at the comma between the
    // template arguments.
    EXPECT_EQ((TaDUniqueHash<QnSZ, int>::primeBucketCount(14)), 31);
}

TEST(TaLists, QueueGetsInAddedOrderAndKeepsItsTail)
{
    Ta1FIFO<Tracked> queue;
    Tracked a(1), b(2), c(3);
    queue.add(&a);
    queue.add(&b);
    EXPECT_EQ(queue.peek(), &a);
    EXPECT_EQ(queue.get(), &a);
    EXPECT_EQ(queue.get(), &b);
    EXPECT_EQ(queue.get(), nullptr);
    // Taking the last item must reset the tail as well, or the next add would link its node behind
    // one that is gone.
    EXPECT_EQ(queue.tail(), nullptr);
    EXPECT_EQ(queue.count(), 0);

    queue.add(&c);
    ASSERT_NE(queue.head(), nullptr);
    // A single node is both head and tail.
    EXPECT_EQ(queue.head(), queue.tail());
    EXPECT_EQ(queue.tail()->item, &c);

    // The items are on the stack, so the flag must be false: the nodes go and the items stay. The
    // add that follows shows that the emptied queue starts again from its head.
    queue.clear(false);
    EXPECT_EQ(queue.tail(), nullptr);
    queue.add(&a);
    EXPECT_EQ(valuesOf(queue), std::vector<int>{1});
}

TEST(TaLists, StackGetsNewestFirst)
{
    Ta1LIFO<Tracked> stack;
    Tracked a(1), b(2);
    // An empty list answers null and is not an error, so callers can loop until they get null.
    EXPECT_EQ(stack.get(), nullptr);
    EXPECT_EQ(stack.peek(), nullptr);
    stack.add(&a);
    stack.add(&b);
    EXPECT_EQ(stack.peek(), &b);
    EXPECT_EQ(stack.get(), &b);
    EXPECT_EQ(stack.get(), &a);
    EXPECT_EQ(stack.get(), nullptr);
}

TEST(TaLists, RemoveIfKeepsTheOrderOfTheRest)
{
    // The second parameter receives the last argument of removeIf, which is not needed here. A
    // result other than 0 means that the item is removed.
    auto isOdd = [](Tracked* item, int) { return item->value % 2; };

    Ta1FIFO<Tracked> empty;
    EXPECT_EQ(empty.removeIf(isOdd, false, 0), 0);

    int destroyed = 0;
    Ta1FIFO<Tracked> queue;
    for (int v = 1; v <= 5; ++v)
        queue.add(new Tracked(v, &destroyed));
    // Of 1 to 5 the odd values are the first, a middle and the last item, so one call covers
    // unlinking at the head, inside the list and at the tail. The result is the number removed.
    EXPECT_EQ(queue.removeIf(isOdd, true, 0), 3);
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(valuesOf(queue), (std::vector<int>{2, 4}));
    EXPECT_EQ(queue.count(), 2);
    // The old tail went with the odd items; the queue still appends at the end.
    ASSERT_NE(queue.tail(), nullptr);
    EXPECT_EQ(queue.tail()->item->value, 4);
    queue.add(new Tracked(6, &destroyed));
    EXPECT_EQ(valuesOf(queue), (std::vector<int>{2, 4, 6}));

    queue.clear(true);
    // Three items went in removeIf and the remaining 2, 4 and 6 go here, which makes 6.
    EXPECT_EQ(destroyed, 6);
    EXPECT_EQ(queue.count(), 0);
    EXPECT_EQ(queue.head(), nullptr);
}

TEST(TaLists, ClearWithoutTheFlagLeavesItems)
{
    int destroyed = 0;
    Tracked a(1, &destroyed);
    {
        Ta1LIFO<Tracked> stack;
        stack.add(&a);
        stack.clear(false);
        stack.add(&a);
    }   // the destructor frees nodes only
    // The item was taken off once by clear and once by the destructor, and neither destroyed it.
    EXPECT_EQ(destroyed, 0);
}

std::string written(const Ta1L<QnString>& list)
{
    std::ostringstream out(std::ios::binary);
    EXPECT_TRUE(list.write(out));
    return out.str();
}

std::vector<std::string> textsOf(Ta1L<QnString>& list)
{
    std::vector<std::string> texts;
    list.forEach([](QnString* name, std::vector<std::string>* out) { out->emplace_back(name->text()); },
                 &texts);
    return texts;
}

TEST_F(TaWithNames, QueueAndStackStreamFormsAndReadBack)
{
    // A 16-bit item count comes first, then each name in its own stream form: 2 + 6 + 6 = 14
    // bytes. The size is given because the zeros inside would otherwise end the text early.
    const std::string form("\x02\x00" "\x04\x00" "one\0" "\x04\x00" "two\0", 14);

    Ta1FIFO<QnString> queue;
    queue.add(new QnString("one"));
    queue.add(new QnString("two"));
    EXPECT_EQ(written(queue), form);

    // A stack writes in its own list order, newest first.
    Ta1LIFO<QnString> stack;
    // "two" is added first so that the stack's order, newest first, is one, two and its bytes
    // match the queue's.
    stack.add(new QnString("two"));
    stack.add(new QnString("one"));
    EXPECT_EQ(written(stack), form);

    Ta1FIFO<QnString> queueBack;
    std::istringstream queueIn(form, std::ios::binary);
    ASSERT_TRUE(queueBack.read(queueIn));
    EXPECT_EQ(textsOf(queueBack), (std::vector<std::string>{"one", "two"}));

    Ta1LIFO<QnString> stackBack;
    std::istringstream stackIn(form, std::ios::binary);
    ASSERT_TRUE(stackBack.read(stackIn));
    // Reading adds the items in stream order, and each add to a stack goes to the front. A stack
    // that is written and read back is therefore reversed, while a queue keeps its order.
    EXPECT_EQ(textsOf(stackBack), (std::vector<std::string>{"two", "one"}));

    // Read names share the entries of the names already interned.
    EXPECT_EQ(*queueBack.peek(), *queue.peek());
    // Each of the four lists holds one handle on "one".
    EXPECT_EQ(gStringTable->find(QnSZ("one"))->value()->count, 4u);

    Ta1FIFO<QnString> empty;
    EXPECT_EQ(written(empty), std::string("\x00\x00", 2));

    // A list's destructor frees just its nodes, so the names must be destroyed here, while the
    // string table still exists. The last handle on "one" then removes its entry.
    for (Ta1L<QnString>* list : std::vector<Ta1L<QnString>*>{&queue, &stack, &queueBack, &stackBack})
        list->clear(true);
    EXPECT_EQ(gStringTable->find(QnSZ("one")), nullptr);
}

TEST_F(TaWithNames, TruncatedStreamStopsTheRead)
{
    // In the second case the count says 2, "one" is whole, and the next name promises 4 bytes but
    // has 2. In the third the count says 3 and the stream ends after one name.
    const std::string cases[] = {
        std::string("\x02", 1),                                  // count cut short
        std::string("\x02\x00" "\x04\x00" "one\0" "\x04\x00" "tw", 12),   // second item cut short
        std::string("\x03\x00" "\x04\x00" "one\0", 8),           // fewer items than the count
    };
    for (const std::string& bytes : cases) {
        Ta1FIFO<QnString> queue;
        std::istringstream in(bytes, std::ios::binary);
        EXPECT_FALSE(queue.read(in));
        EXPECT_LE(queue.count(), 1);
        // Names read before the failure may remain in the queue, and each of them must be whole.
        // They are taken out and deleted here because the queue's destructor would not destroy
        // them.
        for (QnString* name = queue.get(); name; name = queue.get()) {
            EXPECT_STREQ(name->text(), "one");
            delete name;
        }
    }
}

TEST(TaSorted, KeepsKeysInSystemOrderAndRefusesEqualOnes)
{
    Ta1LSorted<QnSZ, Tracked> list;
    Tracked one(1), two(2), three(3);
    EXPECT_NE(list.insert(QnSZ("c"), &three), nullptr);
    EXPECT_NE(list.insert(QnSZ("a"), &one), nullptr);
    EXPECT_NE(list.insert(QnSZ("B"), &two), nullptr);
    // The refused insert gives null and leaves the first value in place, as the lookup of "B"
    // below confirms.
    EXPECT_EQ(list.insert(QnSZ("B"), &one), nullptr);
    EXPECT_EQ(list.count(), 3);

    std::vector<std::string> keys;
    list.forEach([](TaPAssoc<QnSZ, Tracked>* a, std::vector<std::string>* out) { out->emplace_back(a->key().text()); },
                 &keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "B", "c"}));

    EXPECT_EQ(list.findValue(QnSZ("B")), &two);
    // Case counts in a lookup, so "b" is not "B". The next key, "zz", sorts after the whole list
    // and tests running off its end.
    EXPECT_EQ(list.findValue(QnSZ("b")), nullptr);
    EXPECT_EQ(list.findValue(QnSZ("zz")), nullptr);

    // add links an existing association in order and refuses an equal key.
    auto* early = new TaPAssoc<QnSZ, Tracked>(QnSZ("A"), &one);
    EXPECT_EQ(list.add(early), early);
    auto* duplicate = new TaPAssoc<QnSZ, Tracked>(QnSZ("c"), &one);
    EXPECT_EQ(list.add(duplicate), nullptr);
    // A refused association was not linked, so it still belongs to the caller, who must delete it.
    delete duplicate;
    EXPECT_EQ(list.peek()->key().text(), std::string("a"));
    // "A" sorts after "a" and before "B", so it becomes the second node.
    EXPECT_EQ(list.head()->next->item, early);

    // The association is removed and its value handed back. The count was 3, add made it 4, and
    // this makes it 3 again.
    EXPECT_EQ(list.remove(list.find(QnSZ("B"))), &two);
    EXPECT_EQ(list.count(), 3);
    list.clear(true);   // associations only: the values live on
    EXPECT_EQ(two.value, 2);
}

TEST(TaSorted, ClearWithValuesDestroysValuesWhenAsked)
{
    int destroyed = 0;
    Ta1LSorted<QnSZ, Tracked> list;
    list.insert(QnSZ("x"), new Tracked(1, &destroyed));
    list.insert(QnSZ("y"), new Tracked(2, &destroyed));
    // clear(true) on this kind of list destroys the associations but not their values; this call
    // destroys both, so the values must come from new.
    list.clearWithValues(true);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(list.count(), 0);
}

using IntTable = TaDUniqueHash<QnSZ, Tracked>;

TEST(TaUniqueHash, DuplicateInsertIsRefused)
{
    IntTable table(0.8f, 100);
    EXPECT_EQ(table.bucketCount(), 127);
    Tracked a(1), b(2);
    // The result is 1 when the key was added and 0 when it was already there, in which case the
    // old value stays.
    EXPECT_EQ(table.insert(QnSZ("name"), &a), 1);
    EXPECT_EQ(table.insert(QnSZ("name"), &b), 0);
    EXPECT_EQ(table.entryCount(), 1);
    EXPECT_EQ(table.contains(QnSZ("name")), &a);

    auto* assoc = new TaPAssoc<QnSZ, Tracked>(QnSZ("name"), &b);
    EXPECT_EQ(table.add(assoc), 0);
    // The table took nothing over when it refused the association, so the caller deletes it.
    delete assoc;

    // A key present with a null value is still refused, and nothing is counted.
    EXPECT_EQ(table.insert(QnSZ("empty"), nullptr), 1);
    // contains returns the stored value, so null can mean either no key or a key with a null
    // value. find returns the association and tells the two apart.
    EXPECT_EQ(table.contains(QnSZ("empty")), nullptr);
    EXPECT_EQ(table.insert(QnSZ("empty"), &b), 0);
    EXPECT_EQ(table.entryCount(), 2);
    EXPECT_EQ(table.find(QnSZ("empty"))->value(), nullptr);
    table.remove(QnSZ("name"));
    table.remove(QnSZ("empty"));
}

TEST(TaUniqueHash, RemovingLeavesEmptyBucketsNull)
{
    IntTable table(0.8f, 500);
    Tracked a(1);
    const QnSZ key("label");
    uint16_t index = table.bucketIndex(key);
    // A request for 500 buckets gives 503, and the table places a key just as the free functions
    // do.
    EXPECT_EQ(index, bucketIndexOfHash(hashQnSZ(key), 503));

    // A failed removal must not lower the count: it is an unsigned 16-bit number and would wrap
    // from 0 to 65535.
    EXPECT_EQ(table.remove(key), nullptr);   // empty bucket
    EXPECT_EQ(table.entryCount(), 0);

    table.insert(key, &a);
    EXPECT_NE(table.bucketAt(index), nullptr);
    EXPECT_EQ(table.remove(QnSZ("Label")), nullptr);   // other key, same or other bucket
    EXPECT_EQ(table.entryCount(), 1);
    EXPECT_EQ(table.remove(key), &a);
    // Removing the last entry of a bucket must leave the bucket null, not an empty list.
    EXPECT_EQ(table.bucketAt(index), nullptr);
    EXPECT_EQ(table.entryCount(), 0);
    EXPECT_EQ(table.find(key), nullptr);
}

TEST(TaUniqueHash, ForEachAndClearWithValues)
{
    int destroyed = 0;
    IntTable table(0.8f, 0);
    // A request for 0 buckets gets the smallest count, 13.
    ASSERT_EQ(table.bucketCount(), 13);
    const char* keys[] = {"alpha", "beta", "gamma", "delta", "Alpha", "epsilon"};
    int v = 0;
    for (const char* key : keys)
        ASSERT_EQ(table.insert(QnSZ(key), new Tracked(++v, &destroyed)), 1);

    // Buckets in index order, each in key order.
    std::vector<std::pair<uint16_t, std::string>> visited;
    table.forEach(
        [&table](TaPAssoc<QnSZ, Tracked>* a, decltype(visited)* out) {
            // The bucket is recorded next to the key so that the loop below can check both levels
            // of the order. The lambda captures the table because an association does not tell its
            // bucket.
            out->emplace_back(table.bucketIndex(a->key()), a->key().text());
        },
        &visited);
    ASSERT_EQ(visited.size(), 6u);
    for (size_t i = 1; i < visited.size(); ++i) {
        ASSERT_LE(visited[i - 1].first, visited[i].first);
        if (visited[i - 1].first == visited[i].first) {
            // Strictly less, because a table holds no two equal keys; "alpha" and "Alpha" are
            // different ones.
            EXPECT_LT(compareNameText(visited[i - 1].second.c_str(), visited[i].second.c_str()), 0);
        }
    }

    // On the hash table true destroys the values too, unlike clear(true) on a sorted list, so it
    // suits only tables whose values came from new.
    table.clear(true);
    EXPECT_EQ(destroyed, 6);
    EXPECT_EQ(table.entryCount(), 0);
    for (uint16_t i = 0; i < table.bucketCount(); ++i)
        EXPECT_EQ(table.bucketAt(i), nullptr);
}

TEST_F(TaWithNames, NameKeysCompareByEntry)
{
    TaDUniqueHash<QnString, Tracked> labels(0.8f, 500);
    Tracked a(1);
    ASSERT_EQ(labels.insert(QnString("start"), &a), 1);
    // The handle passed to insert was a temporary and is gone by now, so the one count left is
    // that of the key held in the table.
    EXPECT_EQ(gStringTable->find(QnSZ("start"))->value()->count, 1u);   // the table's copy
    EXPECT_EQ(labels.contains(QnString("start")), &a);
    EXPECT_EQ(labels.insert(QnString("start"), &a), 0);
    // Removing the entry destroys the table's key, and with it the last handle on the name.
    EXPECT_EQ(labels.remove(QnString("start")), &a);
    EXPECT_EQ(gStringTable->find(QnSZ("start")), nullptr);
}

TEST_F(TaWithNames, ModuleNamesOfSeveralLibraries)
{
    char libraryA = 'A', libraryB = 'B';
    // These are just two distinct addresses with no QLibEntry behind them, so the key relation may
    // compare the pointers but must not follow them.
    auto* libA = reinterpret_cast<QLibEntry*>(&libraryA);
    auto* libB = reinterpret_cast<QLibEntry*>(&libraryB);
    Tracked inA(1), inB(2), other(3);

    TaDUniqueHash<ModName, Tracked> modules(0.8f, 1021);
    EXPECT_EQ(modules.bucketCount(), 2039);
    ASSERT_EQ(modules.insert(ModName{QnString("printf"), libA}, &inA), 1);
    // The same name in another library is a separate key.
    ASSERT_EQ(modules.insert(ModName{QnString("printf"), libB}, &inB), 1);
    ASSERT_EQ(modules.insert(ModName{QnString("puts"), libA}, &other), 1);
    EXPECT_EQ(modules.insert(ModName{QnString("printf"), libB}, &other), 0);
    // A null library matches any library, so this key counts as already present. The relation is
    // not transitive: null equals both A and B, yet A and B differ. Such a lookup works only if
    // the bucket does not depend on the library.
    EXPECT_EQ(modules.insert(ModName{QnString("printf"), nullptr}, &other), 0);
    EXPECT_EQ(modules.entryCount(), 3);

    // With two matching entries, the null library finds the one added first, here A's.
    EXPECT_EQ(modules.contains(ModName{QnString("printf"), nullptr}), &inA);
    EXPECT_EQ(modules.contains(ModName{QnString("printf"), libB}), &inB);

    EXPECT_EQ(modules.remove(ModName{QnString("printf"), libB}), &inB);
    EXPECT_EQ(modules.contains(ModName{QnString("printf"), libB}), nullptr);
    // Removing B's entry, which names its library, leaves A's in place.
    EXPECT_EQ(modules.contains(ModName{QnString("printf"), nullptr}), &inA);

    // Added in the other order, the null-library lookup finds B's.
    TaDUniqueHash<ModName, Tracked> reversed(0.8f, 1021);
    reversed.insert(ModName{QnString("printf"), libB}, &inB);
    reversed.insert(ModName{QnString("printf"), libA}, &inA);
    EXPECT_EQ(reversed.contains(ModName{QnString("printf"), nullptr}), &inB);

    // Removal destroys the keys: the names leave the string table.
    modules.remove(ModName{QnString("printf"), nullptr});
    modules.remove(ModName{QnString("puts"), nullptr});
    reversed.remove(ModName{QnString("printf"), libA});
    reversed.remove(ModName{QnString("printf"), libB});
    EXPECT_EQ(modules.entryCount(), 0);
    // The keys passed to the calls were temporaries, so once both tables have dropped their own
    // copies no handle on the name is left.
    EXPECT_EQ(gStringTable->find(QnSZ("printf")), nullptr);
    EXPECT_EQ(gStringTable->find(QnSZ("puts")), nullptr);
}

} // namespace
