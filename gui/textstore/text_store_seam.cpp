// The real file and memory calls behind the text buffers' seam.
#include "gui/textstore/text_store_seam.h"

namespace {

TextStoreSeam gRealSeam;
// Never null, since setTextStoreSeam turns null into the real seam; textStoreSeam can therefore
// dereference it unchecked.
TextStoreSeam* gSeam = &gRealSeam;

bool seekTo(HANDLE file, uint32_t offset)
{
    LARGE_INTEGER position;
    // The unsigned 32-bit offset widens to 64 bits, so one of 2 GiB or more stays positive.
    position.QuadPart = offset;
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

} // namespace

bool TextStoreSeam::readPage(HANDLE file, uint32_t offset, void* buffer, uint32_t size,
                             uint32_t& bytesRead)
{
    bytesRead = 0;
    DWORD got = 0;
    if (!seekTo(file, offset) || !ReadFile(file, buffer, size, &got, nullptr))
        return false;
    // A read that meets the end of the file still succeeds with fewer bytes than asked, so callers
    // must look at bytesRead too.
    bytesRead = got;
    return true;
}

bool TextStoreSeam::writePages(HANDLE file, uint32_t offset, const void* buffer, uint32_t size)
{
    DWORD written = 0;
    return seekTo(file, offset) && WriteFile(file, buffer, size, &written, nullptr) &&
           written == size;
}

bool TextStoreSeam::readSource(HANDLE file, void* buffer, uint32_t size, uint32_t& bytesRead)
{
    // No seek here: each call goes on from the file's current position, and success with 0 bytes
    // for a nonzero size means the end of the file.
    DWORD got = 0;
    bool ok = ReadFile(file, buffer, size, &got, nullptr) != 0;
    bytesRead = ok ? got : 0;
    return ok;
}

bool TextStoreSeam::writeSaved(HANDLE file, const void* buffer, uint32_t size)
{
    DWORD written = 0;
    return WriteFile(file, buffer, size, &written, nullptr) && written == size;
}

void* TextStoreSeam::allocateZeroed(MemPool pool, size_t size)
{
    return MemAllocPtr(pool, size, MEM_ZEROINIT);
}

bool TextStoreSeam::isLeadByte(uint8_t byte)
{
    return IsDBCSLeadByte(byte) != FALSE;
}

TextStoreSeam& textStoreSeam()
{
    return *gSeam;
}

TextStoreSeam* setTextStoreSeam(TextStoreSeam* seam)
{
    TextStoreSeam* old = gSeam;
    gSeam = seam ? seam : &gRealSeam;
    return old;
}
