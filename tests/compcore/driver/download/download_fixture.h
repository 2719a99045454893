// Test support of the image download: a download image written by the test
// with the blocks it marks, the compile switches the transfer reads (saved
// and put back), the status texts, and the link reopens of the reconnect
// after the BIOS part.
#pragma once

#include "compcore/project/option_records.h"
#include "compcore/project/tc_options.h"
#include "tests/support/temp_folder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One block of the test image.
struct TestBlock {
    uint32_t index;   // 128-byte block of the image file
    bool marked;      // written by the compile
};

class DownloadScene {
public:
    DownloadScene();
    ~DownloadScene();
    DownloadScene(const DownloadScene&) = delete;
    DownloadScene& operator=(const DownloadScene&) = delete;

    // Writes "<folder>prog.BDL" of `blocks` 128-byte blocks, each filled
    // with bytes that differ from 0xFF and from block to block, and marks
    // the listed blocks at firstKb x 1024 + index x 128.
    void writeImage(uint32_t blockCount, uint32_t firstKb, const std::vector<uint32_t>& markedBlocks);
    std::string sourcePath() const { return folder.file("prog.c"); }
    // The bytes of the image file at a block.
    std::string block(uint32_t index) const;

    TempFolder folder;
    std::string image;
    std::vector<std::string> statusTexts;
    // The link opens the transfer asked for ("Opening Connection").
    int reopens() const;
    // Run at every status text.
    std::function<void(const std::string&)> onStatus;

private:
    std::vector<uint8_t> saved_;
    uint16_t savedInRam_ = 0;
    uint32_t savedBiosEnd_ = 0;
    TCOptionsType savedOptions_{};
    LoaderBaudRates savedRates_{};
    uint8_t savedClock_ = 0;
    void (*previousSink_)(const char*) = nullptr;
};
