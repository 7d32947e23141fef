#pragma once

#include "datafiles/BinFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The download commands' data and the page replies of a VORN-M, apart from
// the roads that use them so that every byte can be checked on its own.
namespace download {

// DALK head: select a block, read the selected block, advance and read.
constexpr uint8_t kDalkSelect = 5;
constexpr uint8_t kDalkReadFirst = 128;
constexpr uint8_t kDalkReadNext = 129;
constexpr uint8_t kDalkSelectAccepted = 0xBA;
constexpr std::array<uint8_t, 4> kDalkReadNextData = {0x0B, 0x0A, 0x01, 0x81};

// VORN-M: prepare the transfer, send pages, send one page again.
constexpr uint8_t kVornPrepare = 179;
constexpr uint8_t kVornSendPages = 79;
constexpr uint8_t kVornResendPage = 72;
constexpr uint8_t kVornPrepareData = 0x01;

constexpr size_t kPageSize = binfile::kVornMPageSize;
constexpr size_t kPageOnWire = kPageSize + 2; // data and their 16-bit sum

std::array<uint8_t, 2> DalkSelectData(uint16_t block);
// first page (24 bits), count of pages (1-255).
std::array<uint8_t, 5> SendPagesData(uint32_t firstPage, uint8_t count);
std::array<uint8_t, 4> ResendPageData(uint32_t page);

// The plain sum of a page's 256 bytes, as the tool sends it behind them.
uint16_t PageSum(std::span<const uint8_t> data);
// Whether a 258-byte page on the wire carries its own sum.
bool PageIntact(std::span<const uint8_t, kPageOnWire> page);
// A page as the tool sends it: data then sum.
std::array<uint8_t, kPageOnWire> PageOnWire(std::span<const uint8_t, kPageSize> data);

// A reply of `pages` pages: which of them fail their sum. Refused (false)
// when the reply is not exactly that many whole pages.
bool CheckPageReply(std::span<const uint8_t> reply, size_t pages, std::vector<size_t>& badPages);

// The tool's item stream of a downloaded VORN-M job (header and pages as the
// .BIN holds them), walked with every length checked against the bytes.
BinFileResult DecodeVornMStream(std::span<const uint8_t> file, VornMLayout& layout);

} // namespace download
