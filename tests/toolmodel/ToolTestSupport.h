#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// Path of a fixture in tests/data.
inline std::string ToolDataPath(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / name).string();
}

inline std::FILE* OpenToolData(const std::string& name) {
    return std::fopen(ToolDataPath(name).c_str(), "rb");
}

// The first n bytes of data in a heap buffer of exactly n bytes, so that
// AddressSanitizer reports any read past them.
inline std::vector<uint8_t> ExactCopy(std::span<const uint8_t> data, size_t n) {
    return std::vector<uint8_t>(data.begin(), data.begin() + std::ptrdiff_t(n));
}
