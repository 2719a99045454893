// Test support: the recording connection (see write_recorder.h).
#include "tests/compcore/codegen/write_recorder.h"

#include "compcore/link/link_operations.h"
#include "compcore/link/loader_requests.h"

namespace {

// A connection with nothing behind it: request() files the SYS writes, while the raw calls claim
// full success for output and deliver no input.
class RecordingConnection : public TConnection {
public:
    RecordingConnection() : TConnection(nullptr, LinkMedium::tcp) {}

    void request(int type, int subtype, std::uint8_t* data, std::size_t length, std::size_t) override
    {
        // Other requests are dropped silently. The length test keeps the byte range below from
        // running backwards; a header alone is kept with no bytes.
        if (type != kLinkSys || subtype != kSysWrite || length < kMemoryHeaderSize) {
            return;
        }
        // Low byte first: 0x34, 0x12 give 0x1234.
        const uint16_t offset = static_cast<uint16_t>(data[3] | data[4] << 8);
        recordedLogicalWrites().push_back(
            {ADDR24{offset, data[5], 0}, std::vector<uint8_t>(data + kMemoryHeaderSize, data + length)});
    }
    void setMode(int mode) override { mode_ = mode; }
    std::size_t rawWrite(const std::uint8_t*, std::size_t count) override { return count; }
    std::size_t rawRead(std::uint8_t*, std::size_t) override { return 0; }
    bool isOpen() const override { return true; }
    void close() override {}
    void setRetries(std::int32_t) override {}
    std::int32_t getRetries() const override { return 0; }
    std::int32_t getTimeout() const override { return 0; }
    void setTimeout(std::int32_t) override {}
    std::size_t writeBytes(const std::uint8_t*, std::size_t count) override { return count; }
    void waitForData() override {}
    std::size_t readBlock() override { return 0; }
};

} // namespace

std::vector<LogicalWrite>& recordedLogicalWrites()
{
    // Shared by every caller and kept across installs, so a test clears it itself.
    static std::vector<LogicalWrite> writes;
    return writes;
}

void installWriteRecorder()
{
    // Static, so the pointer stays valid after the return.
    static RecordingConnection recorder;
    gCurrentConnection = &recorder;
}

void removeWriteRecorder()
{
    // Leaves no connection at all; one set before the install isn't brought back.
    gCurrentConnection = nullptr;
}
