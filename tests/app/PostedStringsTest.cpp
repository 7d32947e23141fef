// Every string id the program can post must have its text in the table: a
// missing row shows the operator a code with nothing after it. The ids are
// collected from the sources themselves, so a new post cannot slip past.
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path SourceRoot() {
    return fs::path(VARDEX_SOURCE_DIR);
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The arguments of the call whose opening parenthesis is at open, split at
// the commas of its own level.
std::vector<std::string> CallArguments(const std::string& text, size_t open) {
    std::vector<std::string> args(1);
    int depth = 0;
    bool quoted = false;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
            args.back() += c;
            continue;
        }
        if (c == '"')
            quoted = true;
        else if (c == '(' || c == '{' || c == '[')
            ++depth;
        else if (c == ')' || c == '}' || c == ']') {
            if (depth == 0)
                return args;
            --depth;
        } else if (c == ',' && depth == 0) {
            args.emplace_back();
            continue;
        }
        args.back() += c;
    }
    return args;
}

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

struct PostedId {
    unsigned id;
    std::string where;
};

// Literal ids handed to the message sink, and the file-local string-id
// constants some layers keep because they sit below the table.
std::vector<PostedId> LiteralIds(const std::string& text, const std::string& file) {
    std::vector<PostedId> found;
    static const std::regex call(
        R"(\b(PostError|PostWarning|LogAndShowMessage|ShowMessage|LogMessage|AskQuestion|AddMessage)\s*\()");
    static const std::regex number(R"(^\d+u?$)");
    for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
        const size_t open = size_t(it->position(0) + it->length(0) - 1);
        const std::vector<std::string> args = CallArguments(text, open);
        const size_t idArg = (*it)[1] == "AddMessage" ? 2 : 1;
        if (args.size() <= idArg)
            continue;
        const std::string arg = Trim(args[idArg]);
        if (std::regex_match(arg, number))
            found.push_back({unsigned(std::stoul(arg)), file + ": " + it->str(1) + "(... " + arg});
    }
    static const std::regex constant(R"(constexpr\s+unsigned\s+(k\w+)\s*=\s*(\d+)\s*;)");
    for (std::sregex_iterator it(text.begin(), text.end(), constant), end; it != end; ++it)
        found.push_back({unsigned(std::stoul(it->str(2))), file + ": " + it->str(1)});
    return found;
}

std::vector<PostedId> ProgramIds() {
    const fs::path root = SourceRoot();
    std::vector<PostedId> ids;
    const std::string header = ReadText(root / "res" / "StringIds.h");
    static const std::regex named(R"((k\w+)\s*=\s*(\d+)\s*,)");
    for (std::sregex_iterator it(header.begin(), header.end(), named), end; it != end; ++it)
        ids.push_back({unsigned(std::stoul(it->str(2))), "res/StringIds.h: " + it->str(1)});
    for (const char* layer : {"kestrin", "platform", "res", "link", "toolmodel", "transfer", "views",
                              "survey", "online", "app"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            const auto more =
                LiteralIds(ReadText(entry.path()), entry.path().lexically_relative(root).generic_string());
            ids.insert(ids.end(), more.begin(), more.end());
        }
    }
    return ids;
}

TEST(PostedStrings, ScannerFindsEveryFormOfLiteralId) {
    const std::string sample =
        "m.PostError(136, 159);\n"
        "m.PostWarning(code(1, 2), 258, numbers::Format(\"%X, %d\", s));\n"
        "m.AddMessage(723, MessageKind::WARNING, 297, Text(\"a,b\"), true, true, true, {});\n"
        "m.ShowMessage(0, kNamed, {}, \"Message\");\n"
        "constexpr unsigned kLocalText = 141;\n"
        "constexpr int kCode = 900;\n";
    std::set<unsigned> ids;
    for (const PostedId& p : LiteralIds(sample, "sample"))
        ids.insert(p.id);
    EXPECT_EQ(ids, (std::set<unsigned>{141, 159, 258, 297})) << "136 is the code, not the text";
}

TEST(PostedStrings, EveryPostedIdHasText) {
    const std::vector<PostedId> ids = ProgramIds();
    // The table's named ids alone are well over a hundred; far fewer means
    // the sources were not found and the check would pass on nothing.
    ASSERT_GT(ids.size(), 150u);
    for (const PostedId& p : ids) {
        const char* text = FindString(int(p.id));
        EXPECT_TRUE(text && *text) << "string " << p.id << " has no text (" << p.where << ")";
    }
}

// The texts of the last-connection statuses and of the version warning, as
// the operator reads them.
TEST(PostedStrings, StatusAndVersionTexts) {
    const std::map<int, std::string> expected = {
        {152, "Acquisition was stopped at the last Job due to an excessive consumption over an extended "
              "period.\n Verify the consumption of the modules. .\n Reprogram to enable new adquisitions."},
        {155, "Last connection Error:\n  Missing Tool:"},
        {159, "Last connection Error:\n  Maximun number of Jobs reached"},
        {258, "Last connection Error #: 0x"},
        {260, "Last connection Error:\n Head Voltage Drop:"},
        {280, "The supply voltage is to high."},
        {282, "Last connection Error:\n VIDU-M not Detected"},
        {297, "This module should be used with a newer version of VardexQDX."},
    };
    for (const auto& [id, text] : expected)
        EXPECT_EQ(LoadString(id), text) << id;
}

} // namespace
