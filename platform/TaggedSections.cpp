/*
 * Reads and replaces tagged sections in small text files. Each call loads the whole file through
 * textfile, which folds CR LF to LF, and a write hands the complete new text back to be stored
 * with CR LF again. Reading splits the text into tokens, while writing works on whole lines, so
 * that the text around the section keeps its layout. Nothing is remembered between calls.
 * SaveSessionSection builds on WriteSection and makes the file when there is none.
 */
#include "platform/TaggedSections.h"

#include "platform/TextFile.h"

#include <string_view>

namespace tagged {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Calls take(token) for each whitespace-separated token until it returns false.
template <typename Take> void ForEachToken(std::string_view text, Take take) {
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        // Blanks at the end of the text leave no token; without this check an empty one would be
        // passed on.
        if (pos >= text.size())
            return;
        size_t end = pos;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        if (!take(text.substr(pos, end - pos)))
            return;
        pos = end;
    }
}

// One line of the file with its line end ('\n') when it has one, so that the
// text outside the section is written back exactly as it was.
std::vector<std::string_view> SplitLinesKeepingEnds(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        // "a\nb" gives "a\n" and "b". A text that ends in '\n' gets no empty last line, so joining
        // the pieces gives the same text again.
        const size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

void AppendSection(std::string& out, const std::string& startTag, const std::string& endTag,
                   const std::vector<std::string>& entries) {
    out += startTag;
    out += '\n';
    for (const std::string& entry : entries) {
        out += entry;
        out += '\n';
    }
    out += endTag;
    out += '\n';
}

} // namespace

int ReadSection(const std::string& path, const std::string& startTag, const std::string& endTag,
                std::vector<std::string>& out) {
    out.clear();
    std::string text;
    if (!textfile::ReadAll(path, text, kMaxFileBytes))
        return FileNotOpened;

    // The state left after the scan tells the results apart: still LookingForStart means no start
    // tag, still InSection means the text ran out before the end tag.
    enum { LookingForStart, InSection, Done } state = LookingForStart;
    ForEachToken(text, [&](std::string_view token) {
        if (state == LookingForStart) {
            if (token == startTag)
                state = InSection;
            return true;
        }
        if (token == endTag) {
            state = Done;
            return false;
        }
        // The token is a view into the local text, so it is copied. A second start tag inside the
        // section lands here as an ordinary token.
        out.emplace_back(token);
        return true;
    });
    if (state == LookingForStart)
        return StartTagMissing;
    return state == Done ? SectionRead : EndTagMissing;
}

int WriteSection(const std::string& path, const std::string& startTag, const std::string& endTag,
                 const std::vector<std::string>& entries) {
    std::string text;
    if (!textfile::ReadAll(path, text))
        return FileNotOpened;

    // The lines are views into text, which must stay unchanged until out is complete.
    const std::vector<std::string_view> lines = SplitLinesKeepingEnds(text);
    std::string out;
    out.reserve(text.size() + 64);

    size_t i = 0;
    while (i < lines.size() && lines[i].find(startTag) == std::string_view::npos)
        out += lines[i++];

    if (i < lines.size()) {
        AppendSection(out, startTag, endTag, entries);
        const size_t afterStart = i + 1;
        // The search begins below the start tag, so an end tag further up is ignored. With the
        // lines A, &S, x, &E, B, i is 1, next stops at 3 and copying resumes at 4 with B; without
        // &E it resumes at 2 with x.
        size_t next = afterStart;
        while (next < lines.size() && !lines[next].starts_with(endTag))
            ++next;
        // Without an end tag the old lines cannot be told apart from what
        // follows the section, so none of them is dropped.
        size_t copyFrom = next < lines.size() ? next + 1 : afterStart;
        for (; copyFrom < lines.size(); ++copyFrom)
            out += lines[copyFrom];
    } else {
        // Ends a last line that has no line end, as in a file made by SaveSessionSection, so that
        // the start tag gets its own line.
        out += '\n';
        AppendSection(out, startTag, endTag, entries);
    }

    return textfile::WriteAtomically(path, out) ? 0 : FileNotOpened;
}

int FindValueAfterKey(const std::string& key, const std::vector<std::string>& entries, std::string& value) {
    // Steps over pairs, so a value that equals the key is not taken for it. A last key without a
    // value is skipped: in {a, 1, b} looking up b gives 0. A key with an empty value also returns
    // 0, but value is then emptied.
    for (size_t i = 0; i + 1 < entries.size(); i += 2) {
        if (entries[i] == key) {
            value = entries[i + 1];
            return static_cast<int>(value.size());
        }
    }
    return 0;
}

std::string SessionFilePath(const std::string& folder) {
    return folder + "/" + kSessionFileName;
}

int SaveSessionSection(const std::string& path, const std::string& startTag, const std::string& endTag,
                       const std::vector<std::string>& entries) {
    if (WriteSection(path, startTag, endTag, entries) == 0)
        return 0;
    // Only a missing file is created anew: one that exists but could not be
    // rewritten keeps its other sections.
    if (textfile::Exists(path))
        return 1;
    std::string text = std::string(kSessionFileTitle) + "\n\n" + startTag + "\n";
    for (const std::string& entry : entries)
        text += entry + "\n";
    text += endTag;
    return textfile::WriteAtomically(path, text) ? 0 : 1;
}

} // namespace tagged
