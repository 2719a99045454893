// Bringing up a bare board: the cold loader (raw triplets after a reset
// pulse) and the pilot BIOS (a header whose sum the board echoes, then the
// image and its 16-bit check), over the raw serial line or inside DBG
// messages to the board's network loader.
#pragma once

#include "compcore/link/kernel_requests.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>


// Raw bootstrap bytes.
constexpr std::array<std::uint8_t, 3> kResetTail = {0x80, 0x50, 0x40};
constexpr std::array<std::uint8_t, 3> kColdLoaderStart = {0x80, 0x0E, 0x20};
constexpr std::array<std::uint8_t, 3> kColdLoaderEndLead = {0x80, 0x0E, 0x30};
constexpr std::array<std::uint8_t, 3> kColdLoaderEnd = {0x80, 0x24, 0x80};
constexpr std::size_t kMaxColdLoaderTriplets = 16384;
constexpr std::uint8_t kPilotImageStart = 0xCC;
constexpr std::uint16_t kPilotCheckSeed = 0xCCCC;

// The 7 bytes sent before the pilot image: load address, image length and
// the 8-bit sum of the six bytes before it, little-endian.
struct PilotHeader {
    std::uint32_t address = 0;
    std::uint16_t length = 0;
    std::uint8_t sum = 0;

    std::array<std::uint8_t, 7> bytes() const;
};

struct PilotImage {
    PilotHeader header;
    std::vector<std::uint8_t> image;   // from the file's first 0xCC to its end
};

// Builds the header and image from the pilot file's bytes. False when the
// file holds no 0xCC, or an image too long for the header's 16-bit length.
bool buildPilotImage(const std::vector<std::uint8_t>& file, std::uint32_t address, PilotImage& out);

// The triplets a cold-loader file sends before its end marker. False when
// no end marker lies within the first 16 384 triplets.
bool coldLoaderTriplets(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& triplets);

// Sends the cold loader by the link's recorded medium; returns a link code.
int linkSendColdLoader(const std::string& path, std::int32_t baud);
// Sends the pilot BIOS by the link's recorded medium; returns a link code.
int linkSendPilotBios(const std::string& path, std::int32_t baud);
