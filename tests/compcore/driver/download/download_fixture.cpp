/*
 * Gives a download test its own copy of the shared compile state: the constructor saves the
 * switches, target options, baud rates and clock, the destructor writes them back, and both clear
 * the written-block marks. Status texts arrive through a plain function pointer, so recordStatus
 * reaches the scene through gScene, which allows one live scene at a time. writeImage keeps the
 * image in memory as well as on disk, and block cuts the expected bytes out of that copy.
 */
#include "tests/compcore/driver/download/download_fixture.h"

#include "compcore/base/memory_map.h"
#include "compcore/base/target_cpu.h"
#include "compcore/driver/compile_driver.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/frontend/board_macros.h"
#include "compcore/image/written_blocks.h"
#include "compcore/input/compile_switches.h"
#include "compcore/project/target_options_store.h"
#include "platform/services/shell_settings.h"
#include "platform/services/status_text.h"

namespace {

DownloadScene* gScene = nullptr;

uint8_t* const kSwitches[] = {&gCompileToFile, &gCompileWithBios, &gBiosCompileFlag, &gStageFlashWrites,
                              &gIncludeBiosInImage, &gZeroPadBinFile};

void recordStatus(const char* text)
{
    gScene->statusTexts.emplace_back(text);
    if (gScene->onStatus)
        gScene->onStatus(text);
}

}  // namespace

DownloadScene::DownloadScene()
{
    for (uint8_t* flag : kSwitches)
        saved_.push_back(*flag);
    savedInRam_ = gCompileInRam;
    savedBiosEnd_ = gBiosEnd;
    savedOptions_ = gTargetOptions;
    savedRates_ = getLoaderBaudRates();
    savedClock_ = gBoardClockUnits;
    // Set before the sink is installed, because recordStatus dereferences it without a check; the
    // destructor undoes the two in the opposite order.
    gScene = this;
    previousSink_ = setStatusTextSink(recordStatus);
    clearWrittenBlocks();
}

DownloadScene::~DownloadScene()
{
    setStatusTextSink(previousSink_);
    gScene = nullptr;
    for (size_t i = 0; i < saved_.size(); ++i)
        *kSwitches[i] = saved_[i];
    gCompileInRam = savedInRam_;
    gBiosEnd = savedBiosEnd_;
    gTargetOptions = savedOptions_;
    setLoaderBaudRates(savedRates_.coldLoader, savedRates_.pilotBios, savedRates_.bios);
    gBoardClockUnits = savedClock_;
    clearWrittenBlocks();
}

int DownloadScene::reopens() const
{
    int count = 0;
    for (const std::string& text : statusTexts)
        count += text == "Opening Connection";
    return count;
}

void DownloadScene::writeImage(uint32_t blockCount, uint32_t firstKb, const std::vector<uint32_t>& markedBlocks)
{
    image.clear();
    // The remainder is at most 250, so no byte is 0xFF; block 0 starts 1, 4, 7 and block 1 starts
    // 30, 33, 36.
    for (uint32_t b = 0; b < blockCount; ++b)
        for (uint32_t i = 0; i < downloadBlockSize; ++i)
            image += static_cast<char>((b * 29 + i * 3 + 1) % 251);
    folder.addFile("prog.BDL", image);
    for (uint32_t b : markedBlocks)
        markWrittenBlocks(firstKb * 1024 + b * downloadBlockSize, downloadBlockSize);
}

std::string DownloadScene::block(uint32_t index) const
{
    return image.substr(index * downloadBlockSize, downloadBlockSize);
}
