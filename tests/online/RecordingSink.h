/*
 * Stands in for the messages window in tests: each post is kept in order of arrival, with the
 * loaded string and the extra text joined. Nothing is shown, filtered or dropped.
 */
#pragma once

#include "platform/MessageSink.h"
#include "res/StringTable.h"

#include <string>
#include <vector>

// Keeps every message posted, with its whole text as the messages window
// would build it.
class RecordingSink : public MessageSink {
public:
    struct Entry {
        int code;
        MessageKind kind;
        std::string text;
        bool showBox;
        std::string caption;
        bool listed = false;
        bool logged = false;
    };

    int AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText, bool listed,
                   bool logged, bool showBox, const std::string& caption) override {
        // The values follow Entry's declaration order, not the parameter order; listed and logged
        // come last, and swapping two flags would still compile.
        entries.push_back(
            {code, kind, LoadString(int(stringId)) + extraText, showBox, caption, listed, logged});
        return 0;
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Entry& e : entries)
            texts.push_back(e.text);
        return texts;
    }

    std::vector<Entry> entries;
};
