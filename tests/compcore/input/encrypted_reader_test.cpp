/*
 * Checks how enciphered library files are recognised, read line by line, entered at an offset and
 * cached, and that the byte cipher can be inverted. Most tests encipher a known text, write it to
 * a temporary folder and compare what the reader returns with the same text split in memory. An
 * enciphered file is a clear header ending in a zero byte, a 16-byte key area and then the body.
 * Recognition also reports through globals, and its cache outlives a single test, so cache counts
 * are compared with one taken at the start.
 */
#include "compcore/input/encrypted_reader.h"

#include "tests/compcore/input/lib_files.h"
#include "tests/fixtures/tools/encipher_core.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Holds the cases a line splitter can get wrong: CR LF endings, an empty line and a last line
// without a line feed.
const std::string kSource =
    "/*** beginheader f */\r\nint f();\r\n/*** endheader */\r\n"
    "int f() { return 1; }\r\n\r\n// the last line has no line feed";

// Splits the text as the reader is expected to, keeping each line feed with its line. "a\nb" gives
// "a\n" and "b"; a final line feed adds no empty line, and an empty text gives no lines.
std::vector<std::string> sourceLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const size_t stop = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return lines;
}

// Reads until readLine returns null. Each line is copied into a string because the one buffer is
// reused. The length counts the closing zero, so 11 leaves room for 10 characters.
std::vector<std::string> readAllLines(TQnEncrypt& reader, int length = 512)
{
    std::vector<std::string> lines;
    std::vector<char> buffer(static_cast<size_t>(length));
    while (const char* line = reader.readLine(buffer.data(), length))
        lines.push_back(line);
    return lines;
}

}  // namespace

TEST(EncryptedReader, ToolOutputIsEncipheredAndReadsBackLineByLine)
{
    LibFolder folder;
    const std::string image = encipherLibraryText(kSource, 7);
    folder.write("S.LIB", image);
    const std::string path = folder.file("S.LIB");
    ASSERT_TRUE(isEncryptedFile(path.c_str()));
    EXPECT_EQ(gEncryptedInput, 1);
    EXPECT_EQ(gEncryptedFileSize, static_cast<int32_t>(image.size()));
    // The header length includes its zero byte, hence the 1 added to the position found.
    const int32_t header = static_cast<int32_t>(image.find('\0')) + 1;
    EXPECT_EQ(gEncryptedHeaderLength, header);
    // The body shows none of the source's text.
    EXPECT_EQ(image.find("beginheader"), std::string::npos);

    TQnEncrypt reader(path.c_str());
    ASSERT_GE(reader.handle(), 0);
    // A new reader already stands on the first body byte, behind the header and the 16 bytes of
    // key area.
    EXPECT_EQ(reader.tell(), header + 16);
    EXPECT_EQ(readAllLines(reader), sourceLines(kSource));
    // Reading again after the end still gives null.
    EXPECT_EQ(reader.readLine(std::vector<char>(16).data(), 16), nullptr);
}

TEST(EncryptedReader, SeekToALineStartReadsTheSameLine)
{
    LibFolder folder;
    folder.write("S.LIB", encipherLibraryText(kSource, 99));
    const std::string path = folder.file("S.LIB");
    const auto lines = sourceLines(kSource);
    // The zero byte's position plus 1 for itself and 16 for the key area is where the body begins.
    const uint32_t bodyStart = static_cast<uint32_t>(encipherLibraryText(kSource, 99).find('\0')) + 17;
    uint32_t offset = bodyStart;
    for (size_t i = 0; i < lines.size(); ++i) {
        TQnEncrypt reader(path.c_str());
        // Read one line first so the jump is a real move away from the last end.
        char first[512];
        ASSERT_NE(reader.readLine(first, sizeof first), nullptr);
        ASSERT_TRUE(reader.seek(offset));
        char line[512];
        ASSERT_NE(reader.readLine(line, sizeof line), nullptr) << i;
        EXPECT_EQ(std::string(line), lines[i]) << i;
        // Each clear byte takes one byte in the file, so clear line lengths can be added up to
        // give file offsets.
        EXPECT_EQ(reader.tell(), static_cast<int32_t>(offset + lines[i].size()));
        offset += static_cast<uint32_t>(lines[i].size());
    }
}

TEST(EncryptedReader, ALongLineComesInPieces)
{
    LibFolder folder;
    const std::string source = std::string(25, 'x') + "\nnext\n";
    folder.write("S.LIB", encipherLibraryText(source, 3));
    TQnEncrypt reader(folder.file("S.LIB").c_str());
    // The 25 x's come as 10, 10 and 5, the last piece with the line feed; the next line then
    // starts in a piece of its own.
    EXPECT_EQ(readAllLines(reader, 11),
              (std::vector<std::string>{"xxxxxxxxxx", "xxxxxxxxxx", "xxxxx\n", "next\n"}));
}

TEST(EncryptedReader, FilesThatAreNotEnciphered)
{
    const std::string enciphered = encipherLibraryText("int x;\n", 5);
    const size_t header = enciphered.find('\0') + 1;
    std::string badKey = enciphered;
    // Flipping one bit inside the key area is enough to make its check fail.
    badKey[header + 12] = static_cast<char>(badKey[header + 12] ^ 1);
    std::string noZero(4099, 'a');
    // The zero byte lands at index 4099, just past the range searched. A valid key area and body
    // follow, so the distance alone causes the rejection.
    noZero += std::string(1, '\0') + enciphered.substr(header);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"plain C text", "int x;\r\nint y;\r\n"},
        {"no zero byte in the first 4099 bytes", noZero},
        {"key area but no body", enciphered.substr(0, header + 16)},
        {"key check fails", badKey},
        {"empty", ""},
    };
    LibFolder folder;
    for (const auto& c : cases) {
        folder.write("P.LIB", c.bytes);
        // Set to 1 beforehand so that the call has to clear it itself.
        gEncryptedInput = 1;
        EXPECT_FALSE(isEncryptedFile(folder.file("P.LIB").c_str())) << c.name;
        EXPECT_EQ(gEncryptedInput, 0) << c.name;
        TQnEncrypt reader(folder.file("P.LIB").c_str());
        EXPECT_EQ(reader.handle(), -1) << c.name;
        folder.remove("P.LIB");
    }
    EXPECT_FALSE(isEncryptedFile(folder.file("MISSING.LIB").c_str()));
    // One byte more than the key area makes it enciphered.
    folder.write("P.LIB", enciphered.substr(0, header + 17));
    EXPECT_TRUE(isEncryptedFile(folder.file("P.LIB").c_str()));
}

TEST(EncryptedReader, CacheIsKeyedByPathInAnyCaseAndFollowsTheTime)
{
    LibFolder folder;
    folder.write("CASE.LIB", encipherLibraryText(kSource, 11));
    // Times are set by hand because the cache judges a change by the file's time, and quick
    // rewrites could otherwise carry the same one.
    folder.setTime("CASE.LIB", 1000000);
    const size_t before = encryptCacheEntryCount();
    std::string upper = folder.file("CASE.LIB");
    std::string lower = folder.file("case.lib");
    EXPECT_TRUE(isEncryptedFile(upper.c_str()));
    EXPECT_TRUE(isEncryptedFile(lower.c_str()));
    EXPECT_EQ(encryptCacheEntryCount(), before + 1);

    // Replaced by a plain file with a new time: examined again.
    folder.write("CASE.LIB", "int plain;\n");
    folder.setTime("CASE.LIB", 2000000);
    EXPECT_FALSE(isEncryptedFile(upper.c_str()));
    // Enciphered again with yet another time: the cached entry takes it.
    const std::string again = encipherLibraryText("x\n", 12);
    folder.write("CASE.LIB", again);
    folder.setTime("CASE.LIB", 3000000);
    EXPECT_TRUE(isEncryptedFile(lower.c_str()));
    EXPECT_EQ(gEncryptedFileSize, static_cast<int32_t>(again.size()));
    // Two spellings and two replacements later there is still one added entry: it is updated in
    // place.
    EXPECT_EQ(encryptCacheEntryCount(), before + 1);
}

TEST(EncryptedReader, DecipherInvertsEncipherForEveryByte)
{
    uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Fills in the rest of the key area so that it passes the validity check asserted next.
    completeCipherKeyArea(key);
    ASSERT_TRUE(cipherKeyAreaValid(key));
    uint8_t table[256];
    uint8_t feedback = 0;
    deriveCipherTable(key, table, feedback);
    // Steps of 17 and 13 sample 16 feedback values, 0 to 255, and 20 offsets, 0 to 247; each pair
    // is tried with all 256 clear bytes.
    for (int fb = 0; fb < 256; fb += 17)
        for (int offset = 0; offset < 256; offset += 13) {
            bool seen[256] = {};
            for (int clear = 0; clear < 256; ++clear) {
                const uint8_t cipher = encipherByte(static_cast<uint8_t>(clear), static_cast<uint8_t>(fb),
                                                    static_cast<uint8_t>(offset), table);
                // No cipher byte may occur twice for one feedback and offset, or two clear bytes
                // would share it and could not be told apart.
                EXPECT_FALSE(seen[cipher]);
                seen[cipher] = true;
                ASSERT_EQ(decipherByte(cipher, static_cast<uint8_t>(fb), static_cast<uint8_t>(offset), table), clear);
            }
        }
}
