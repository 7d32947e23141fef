#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// The readers of files take a path, so each input is written to a file in a
// folder of this process's own under the system's temporary folder (never
// the source tree), removed when the process ends.
class FuzzFile {
public:
    static const std::string& Write(const uint8_t* data, size_t size) {
        static FuzzFile file;
        std::FILE* out = std::fopen(file.m_path.c_str(), "wb");
        if (out == nullptr || (size > 0 && std::fwrite(data, 1, size, out) != size) || std::fclose(out) != 0)
            std::abort(); // the harness itself failed: no input can be judged
        return file.m_path;
    }

private:
    FuzzFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vardex-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_dir = pattern;
        m_path = m_dir + "/input.txt";
    }
    ~FuzzFile() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::string m_dir;
    std::string m_path;
};
