/*
 * Lets tool string tests observe posted messages and work with files. Code under test posts
 * through AddMessage, and the test then reads the entries whole, or through Codes, in posting
 * order. The list keeps growing until a test clears it, so looped cases must empty it between
 * rounds.
 */
#pragma once

#include "tests/platform/TempDir.h"
#include "tests/support/QtTestApplication.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/MessageSink.h"
#include "platform/TextFile.h"

namespace toolstringtest {

// Keeps what was posted.
class RecordingSink : public MessageSink {
public:
    struct Entry {
        int code;
        MessageKind kind;
        unsigned stringId;
        std::string extra;
        bool toWindow, toLog, showBox;
        std::string caption;
    };
    int AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText, bool toWindow,
                   bool toLog, bool showBox, const std::string& caption) override {
        m_entries.push_back({code, kind, stringId, extraText, toWindow, toLog, showBox, caption});
        return 0;
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const Entry& e : m_entries)
            codes.push_back(e.code);
        return codes;
    }
    std::vector<Entry> m_entries;
};

// A fresh folder, removed with its contents at the end.
class TempFolder : public TempDir {
public:
    void Write(const std::string& name, const std::string& text) const {
        // A failed assertion leaves only this function, so the calling test runs on without the
        // file.
        ASSERT_TRUE(textfile::WriteAtomically(File(name), text));
    }
};

// The catalogue that ships with the program.
inline std::string ShippedToolList() {
    // Three parents up from this header in tests/toolmodel is the folder that holds res. A
    // relative __FILE__ resolves against the working directory.
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "res" /
            "ToolList.txt")
        .string();
}

using qttest::EnsureQtApplication;

} // namespace toolstringtest
