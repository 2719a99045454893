// Test support for the text buffers: a temporary folder that TMP names while it
// lives, and a seam that counts and fails the buffers' file and memory calls.
#pragma once

#include "gui/textstore/text_store_seam.h"
#include "tests/support/temp_folder.h"

#include <cstdint>
#include <string>
#include <vector>

// Points TMP at a folder for its lifetime.
class TmpOverride {
public:
    explicit TmpOverride(const std::string& folder);
    ~TmpOverride();
    TmpOverride(const TmpOverride&) = delete;
    TmpOverride& operator=(const TmpOverride&) = delete;

private:
    std::string old_;
    bool hadOld_;
};

// Counts the calls of the seam and fails them on request; installed for its
// lifetime.
class RecordingSeam : public TextStoreSeam {
public:
    RecordingSeam();
    ~RecordingSeam() override;
    RecordingSeam(const RecordingSeam&) = delete;
    RecordingSeam& operator=(const RecordingSeam&) = delete;

    bool readPage(HANDLE file, uint32_t offset, void* buffer, uint32_t size, uint32_t& bytesRead) override;
    bool writePages(HANDLE file, uint32_t offset, const void* buffer, uint32_t size) override;
    bool readSource(HANDLE file, void* buffer, uint32_t size, uint32_t& bytesRead) override;
    bool writeSaved(HANDLE file, const void* buffer, uint32_t size) override;
    void* allocateZeroed(MemPool pool, size_t size) override;
    bool isLeadByte(uint8_t byte) override;

    struct Access {
        uint32_t offset;
        uint32_t size;
    };
    std::vector<Access> reads;
    std::vector<Access> writes;
    bool failPageReads = false;
    bool failPageWrites = false;
    bool failSourceReads = false;
    int failSavedWriteNumber = 0;   // the k-th write of a saved file fails (0: none)
    int savedWrites = 0;
    int failAllocationNumber = 0;   // the k-th allocation fails (0: none)
    int allocations = 0;
    bool highBytesLead = false;     // bytes 0x81 to 0xFE begin double-byte characters

private:
    TextStoreSeam* previous_;
};

