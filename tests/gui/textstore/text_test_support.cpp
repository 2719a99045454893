// Test support for the text buffers.
#include "tests/gui/textstore/text_test_support.h"

#include <windows.h>


// Redirects TMP and slips a seam under the text buffers, each undone by its destructor. The seam's
// overrides log or count where a test needs it, fail when their switch or number says so, and
// otherwise hand the call on to TextStoreSeam.
TmpOverride::TmpOverride(const std::string& folder)
{
    char old[MAX_PATH * 4];
    DWORD length = GetEnvironmentVariableA("TMP", old, sizeof old);
    // Zero means no value was read; a length of the buffer size or more means it did not fit.
    hadOld_ = length > 0 && length < sizeof old;
    if (hadOld_)
        old_.assign(old, length);
    SetEnvironmentVariableA("TMP", folder.c_str());
}

TmpOverride::~TmpOverride()
{
    // A null value removes the variable.
    SetEnvironmentVariableA("TMP", hadOld_ ? old_.c_str() : nullptr);
}

// Installing returns the seam in force before, so nested seams must end in reverse order.
RecordingSeam::RecordingSeam() : previous_(setTextStoreSeam(this)) {}

RecordingSeam::~RecordingSeam()
{
    setTextStoreSeam(previous_);
}

bool RecordingSeam::readPage(HANDLE file, uint32_t offset, void* buffer, uint32_t size, uint32_t& bytesRead)
{
    reads.push_back({offset, size});
    if (failPageReads) {
        bytesRead = 0;
        return false;
    }
    return TextStoreSeam::readPage(file, offset, buffer, size, bytesRead);
}

bool RecordingSeam::writePages(HANDLE file, uint32_t offset, const void* buffer, uint32_t size)
{
    // Logged before the failure, so refused writes are counted too.
    writes.push_back({offset, size});
    if (failPageWrites)
        return false;
    return TextStoreSeam::writePages(file, offset, buffer, size);
}

bool RecordingSeam::readSource(HANDLE file, void* buffer, uint32_t size, uint32_t& bytesRead)
{
    if (failSourceReads) {
        bytesRead = 0;
        return false;
    }
    return TextStoreSeam::readSource(file, buffer, size, bytesRead);
}

bool RecordingSeam::writeSaved(HANDLE file, const void* buffer, uint32_t size)
{
    // The first call counts as 1, so a failing number of 0 matches none.
    if (++savedWrites == failSavedWriteNumber)
        return false;
    return TextStoreSeam::writeSaved(file, buffer, size);
}

void* RecordingSeam::allocateZeroed(MemPool pool, size_t size)
{
    if (++allocations == failAllocationNumber)
        return nullptr;
    return TextStoreSeam::allocateZeroed(pool, size);
}

bool RecordingSeam::isLeadByte(uint8_t byte)
{
    if (highBytesLead)
        return byte >= 0x81 && byte <= 0xFE;
    return TextStoreSeam::isLeadByte(byte);
}
