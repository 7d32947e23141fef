#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

// Path of a fixture in tests/data.
inline std::string ToolDataPath(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / name).string();
}

inline std::FILE* OpenToolData(const std::string& name) {
    return std::fopen(ToolDataPath(name).c_str(), "rb");
}
