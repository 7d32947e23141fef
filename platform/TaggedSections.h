#pragma once

#include <string>
#include <vector>

// Text files organised in tagged sections: a start tag, whitespace-separated
// tokens, an end tag, each tag on a line of its own ("&STARTTS" ... "&ENDTS").
// UserSession.txt, the tool programming files and the tool catalogue use them.
namespace tagged {

// Session and program files are a few KB of short tokens; a file beyond this
// is refused rather than read.
constexpr long long kMaxFileBytes = 1 << 20;

enum ReadResult {
    SectionRead = 0,
    FileNotOpened = 1,
    StartTagMissing = 2,
    EndTagMissing = 3,
};

// Reads the tokens strictly between the first token equal to startTag and the
// next token equal to endTag (exact, case-sensitive). `out` is emptied first;
// with EndTagMissing it holds every token after the start tag.
int ReadSection(const std::string& path, const std::string& startTag, const std::string& endTag,
                std::vector<std::string>& out);

// Replaces the section in place: the first line that contains startTag and
// the old lines up to the first line that begins with endTag give way to the
// start tag, one entry per line and the end tag. A file without the section
// gets it appended after a line break. When no end tag follows the start tag,
// the old lines after it are kept below the new section. The new file is
// written completely before it replaces the old one, so a failure leaves the
// old file whole. Returns 0 when written, 1 when the file cannot be read or
// the new file cannot be stored.
int WriteSection(const std::string& path, const std::string& startTag, const std::string& endTag,
                 const std::vector<std::string>& entries);

// Looks the key up in a list of alternating keys and values: the first key
// entry (even position) equal to `key` gives the entry after it as `value`.
// Returns the length of the value, 0 when the key is not there (value left
// untouched).
int FindValueAfterKey(const std::string& key, const std::vector<std::string>& entries, std::string& value);

// UserSession.txt: the program folder's file of tagged sections that keeps
// the operator's choices between runs.
inline constexpr const char* kSessionFileName = "UserSession.txt";
// The first line of a UserSession.txt the program makes.
inline constexpr const char* kSessionFileTitle = "Vardex QDX - Session Data. DO NOT EDIT";
// folder + "/UserSession.txt".
std::string SessionFilePath(const std::string& folder);
// Replaces the section in the session file at path, making the file with its
// title when there is none. A file that exists but cannot be rewritten is
// left as it was. Returns 0 when written, 1 otherwise.
int SaveSessionSection(const std::string& path, const std::string& startTag, const std::string& endTag,
                       const std::vector<std::string>& entries);

} // namespace tagged
