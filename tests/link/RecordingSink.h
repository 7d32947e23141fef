/*
 * Test double for the program's message sink: AddMessage appends its arguments to a public vector
 * in call order and shows nothing, so a test can check count, order and routing flags.
 */
#pragma once

#include "platform/MessageSink.h"

#include <string>
#include <vector>

// Keeps every message posted, for the tests to compare.
class RecordingSink : public MessageSink {
public:
    struct Entry {
        int code;
        MessageKind kind;
        unsigned stringId;
        std::string extraText;
        bool toWindow;
        bool toLog;
        bool showBox;
        std::string caption;
    };

    int AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText, bool toWindow,
                   bool toLog, bool showBox, const std::string& caption) override {
        // The braces fill Entry by position, so its members must keep the parameter order.
        entries.push_back({code, kind, stringId, extraText, toWindow, toLog, showBox, caption});
        return 0;
    }

    std::vector<Entry> entries;
};
