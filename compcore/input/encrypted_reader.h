// Enciphered libraries: recognising them (with a per-path cache of what was
// found), and TQnEncrypt, the reader that deciphers one line at a time.
#pragma once

#include "compcore/input/lib_cipher.h"

#include <cstdint>
#include <string>

// Plain header bound: a header of this many bytes or more means a plain file.
constexpr int32_t kEncryptedHeaderLimit = 4100;

// What isEncryptedFile found for the file it examined last.
extern int32_t gEncryptedInput;
extern int32_t gEncryptedFileSize;
extern int32_t gEncryptedHeaderLength;   // H: the plain header with its zero byte
extern uint8_t gEncryptedKeyArea[kCipherKeyAreaSize];

// The cache key: a counted string ordered by case-insensitive comparison.
struct TMyString {
    std::string text;
    bool operator<(const TMyString& other) const;
};

// One cache value; the fields after the flag count only for an enciphered file.
struct EncryptValInfo {
    int32_t encrypted;
    int32_t fileSize;
    int32_t headerLength;
    uint8_t keyArea[kCipherKeyAreaSize];
    int32_t modificationTime;
};

// Whether the file system reports attributes for the path.
bool fileExists(const char* path);
// The file's modification time as 32 bits; false when its status cannot be read.
bool fileModificationTime(const char* path, uint32_t& time);
// Decides whether the file is enciphered, loading the reader state when it is.
bool isEncryptedFile(const char* path);
// Paths held by the cache (tests).
size_t encryptCacheEntryCount();

class TQnEncrypt {
public:
    // Mode 0 opens a reader; the texts are always empty. A plain file leaves
    // the reader without a handle: its owners read such a file directly.
    TQnEncrypt(const char* path, int mode = 0, const char* first = "", const char* second = "");
    virtual ~TQnEncrypt();
    TQnEncrypt(const TQnEncrypt&) = delete;
    TQnEncrypt& operator=(const TQnEncrypt&) = delete;

    // The next deciphered line with its line feed, zero-terminated, at most
    // length - 1 bytes; null at the end of the file.
    virtual char* readLine(char* buffer, int length);
    // Enciphers one clear byte at the current position (the writing side).
    virtual uint8_t encipher(uint8_t clear);
    // Deciphers one cipher byte at the current position.
    virtual uint8_t decipher(uint8_t cipher);

    int handle() const { return handle_; }
    // The handle's position, or -1 without a handle.
    int32_t tell() const;
    // Moves the handle (the byte before the new place supplies the feedback).
    bool seek(uint32_t position);

private:
    uint32_t endPosition_ = 0;
    uint32_t position_ = 0;
    int handle_ = -1;
    uint8_t feedback_ = 0;
    uint8_t initialFeedback_ = 0;
    uint32_t bodyStart_ = 0;
    uint8_t table_[kCipherTableSize] = {};
};
