/*
 * Converts a tool configuration to and from the text of a program file, and decides whether a
 * stored tool string still fits the modules found in the head. The text is a marked first line
 * followed by tagged sections of blank-separated tokens, in which a key is followed by its value.
 * Parsing yields raw token lists and changes no settings; the Apply functions then move single
 * values into ProgramSettings, so a missing or unreadable value leaves the present one in place.
 * Writer and readers share the section tags and key names, which must be changed together.
 */
#include "toolmodel/ProgramFile.h"

#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/TaggedSections.h"
#include "res/StringIds.h"

#include <cmath>

namespace programfile {

namespace {

// The header line is looked at as far as the original reader went.
constexpr size_t kFirstLineLength = 239;

// Compared directly, so the result depends neither on the locale nor on the sign of char.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The value after key as "%i" reads it (decimal, 0x hexadecimal, leading 0
// octal); none when the key is missing or its value is no number.
std::optional<long> IntAfterKey(const std::vector<std::string>& entries, const std::string& key) {
    std::string value;
    if (tagged::FindValueAfterKey(key, entries, value) == 0)
        return std::nullopt;
    size_t used = 0;
    // Base 0 selects the notation by prefix: "0x10" gives 16 and "010" gives 8. Characters after
    // the number are tolerated here, whereas ParseCommandFrame insists that the whole field is
    // used.
    const long number = numbers::ParseLong(value, &used, 0);
    if (used == 0)
        return std::nullopt;
    return number;
}

// A value outside [low, high] is refused: the setting it would replace stays,
// and the operator learns which one and why.
bool InRange(const char* key, long value, long low, long high, long kept, MessageSink& messages) {
    if (value >= low && value <= high)
        return true;
    messages.PostWarning(0, kBlankText,
                         numbers::Format("Program file: %s %li is out of range (%li to %li); %li is kept",
                                         key, value, low, high, kept));
    return false;
}

// Writes one entry per line between the tags that ParseSection looks for. The reader splits at
// blanks, so an entry containing one would come back as two tokens.
void AppendSection(std::string& out, const char* tag, const std::vector<std::string>& entries) {
    out += "\n&START";
    out += tag;
    out += '\n';
    for (const std::string& entry : entries) {
        out += entry;
        out += '\n';
    }
    out += "&END";
    out += tag;
    out += '\n';
}

} // namespace

// Collects the tokens between the two tags; "&STARTPARAM Subsample 3 &ENDPARAM" gives "Subsample"
// and "3". Tokens before the start tag are skipped and reading stops at the first end tag. A
// section that is never closed counts as missing, so a cut-off file does not deliver half a
// section.
std::optional<std::vector<std::string>> ParseSection(std::string_view text, std::string_view startTag,
                                                     std::string_view endTag) {
    std::vector<std::string> tokens;
    bool inSection = false;
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        size_t end = pos;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        if (end == pos)
            break;
        const std::string_view token = text.substr(pos, end - pos);
        pos = end;
        if (!inSection) {
            inSection = token == startTag;
        } else if (token == endTag) {
            return tokens;
        } else {
            tokens.emplace_back(token);
        }
    }
    return std::nullopt;
}

// The mark may stand anywhere in the examined part of the first line. Each section is searched
// from the beginning of the text, so their order in the file does not matter.
Contents ParseProgramFile(std::string_view text) {
    Contents contents;
    const std::string_view firstLine = text.substr(0, text.find('\n'));
    contents.valid = firstLine.substr(0, kFirstLineLength).find(kFirstLineMark) != std::string_view::npos;
    if (!contents.valid)
        return contents;
    contents.toolString = ParseSection(text, kToolStringStart, kToolStringEnd);
    contents.params = ParseSection(text, "&STARTPARAM", "&ENDPARAM");
    contents.command = ParseSection(text, "&STARTCOMMAND", "&ENDCOMMAND");
    contents.vornC = ParseSection(text, "&STARTCONFVC", "&ENDCONFVC");
    return contents;
}

std::optional<std::vector<std::string>> ParseToolStringSection(std::string_view text) {
    return ParseSection(text, kToolStringStart, kToolStringEnd);
}

// Each byte is followed by a dash, the last one too: 1, 5, 0 is written as "1-5-0-". The text has
// no blanks and so remains a single token in the file.
std::string CommandFrameText(const std::array<uint8_t, kCommandFrameBytes>& frame) {
    std::string text;
    for (uint8_t byte : frame)
        text += numbers::Format("%i-", int(byte));
    return text;
}

std::optional<std::array<uint8_t, kCommandFrameBytes>> ParseCommandFrame(std::string_view text) {
    std::array<uint8_t, kCommandFrameBytes> frame{};
    size_t at = 0;
    // The closing dash moves at to the end of the text, which ends the loop without an empty last
    // field. A short text leaves the remaining bytes 0, and fields beyond the frame size are
    // ignored. An empty or non-numeric field, as in "1--2", rejects the whole frame; a value over
    // 255 keeps its low byte, so 300 becomes 44.
    for (size_t i = 0; i < frame.size() && at < text.size(); ++i) {
        const size_t dash = text.find('-', at);
        const std::string_view field = text.substr(at, dash == std::string_view::npos ? dash : dash - at);
        size_t used = 0;
        const long value = numbers::ParseLong(field, &used, 0);
        if (used == 0 || used != field.size())
            return std::nullopt;
        frame[i] = uint8_t(value & 0xFF);
        if (dash == std::string_view::npos)
            break;
        at = dash + 1;
    }
    return frame;
}

std::string ProgramFileText(const ProgramSettings& s, const std::vector<std::string>& toolStringEntries,
                            const std::string& versionText) {
    std::string out = std::string(kFirstLineMark) + " - " + versionText + "\n\n";
    AppendSection(out, "TS", toolStringEntries);
    AppendSection(out, "PARAM",
                  {"InitialDelay", numbers::Format("%i", int(s.m_initialDelaySec)), "Subsample",
                   numbers::Format("%i", s.m_subsampleIndex), "TotalSamplingTime",
                   numbers::Format("%i", int(s.m_totalSamplingSec)), "DisableError",
                   numbers::Format("%i", int(s.m_errorDisableFlags))});
    AppendSection(out, "COMMAND", {"Command", CommandFrameText(s.m_commandFrame)});
    if (s.m_vornCInString) {
        std::vector<std::string> entries;
        // Keys count from 1 while the array counts from 0, so VCParameter_1 holds element 0.
        // ApplyVornC uses the same shift.
        for (int i = 0; i < kVornCParamCount; ++i) {
            entries.push_back(numbers::Format("VCParameter_%i", i + 1));
            entries.push_back(numbers::Format("%i", int(s.m_vornCParams[size_t(i)])));
        }
        entries.push_back("VORNCErrorDisable");
        entries.push_back(numbers::Format("%i", int(s.m_vornCErrorFlags)));
        AppendSection(out, "CONFVC", entries);
    }
    return out;
}

// Each key stands alone: one that is missing or refused does not stop the others from being
// applied.
void ApplyParams(const std::vector<std::string>& entries, ProgramSettings& s, MessageSink& messages) {
    if (auto v = IntAfterKey(entries, "InitialDelay");
        v &&
        InRange("InitialDelay", *v, kMinInitialDelaySec, kMaxInitialDelaySec, s.m_initialDelaySec, messages))
        s.m_initialDelaySec = uint32_t(*v);
    // -1 is accepted because it is the value for no selection, which the writer may have stored.
    if (auto v = IntAfterKey(entries, "Subsample");
        v && InRange("Subsample", *v, -1, kSubsampleChoices - 1, s.m_subsampleIndex, messages))
        s.m_subsampleIndex = int(*v);
    if (auto v = IntAfterKey(entries, "TotalSamplingTime");
        v && InRange("TotalSamplingTime", *v, kMinTotalSamplingSec, kMaxTotalSamplingSec,
                     s.m_totalSamplingSec, messages)) {
        // The hours must follow the seconds, since the window shows hours and saving recomputes
        // the seconds from them. 5400 seconds gives 1.5 hours.
        s.m_totalSamplingSec = uint32_t(*v);
        s.m_totalSamplingHours = double(s.m_totalSamplingSec) / 3600.0;
    }
    if (auto v = IntAfterKey(entries, "DisableError"))
        s.SetErrorDisable(uint8_t(*v & 0xFF));
}

// A missing command is passed over silently, while an unreadable one is reported. Either way the
// frame is replaced as a whole or not at all.
void ApplyCommand(const std::vector<std::string>& entries, ProgramSettings& s, MessageSink& messages) {
    std::string value;
    if (tagged::FindValueAfterKey("Command", entries, value) == 0)
        return;
    if (const auto frame = ParseCommandFrame(value)) {
        s.m_commandFrame = *frame;
        return;
    }
    messages.PostWarning(0, kBlankText,
                         "Program file: the command \"" + value +
                             "\" is not readable; the programmed command is kept");
}

// Values are cut to their low byte without a range check, so 257 is stored as 1. Parameters absent
// from the section stay as they are.
void ApplyVornC(const std::vector<std::string>& entries, ProgramSettings& s) {
    for (int i = 0; i < kVornCParamCount; ++i)
        if (auto v = IntAfterKey(entries, numbers::Format("VCParameter_%i", i + 1)))
            s.m_vornCParams[size_t(i)] = uint8_t(*v & 0xFF);
    if (auto v = IntAfterKey(entries, "VORNCErrorDisable"))
        s.m_vornCErrorFlags = uint8_t(*v & 0xFF);
}

// Keeps the session string when it agrees with the head in both directions, otherwise builds a
// default one: DALK, then each module, each followed by "0". With modules A and B, a session of
// DALK, 0, A, 5 lacks B and is replaced by DALK, 0, A, 0, B, 0, which also drops the 5.
Reconciled Reconcile(const std::optional<std::vector<std::string>>& session,
                     const std::vector<std::string>& moduleNames) {
    Reconciled result;
    std::vector<std::string> defaults{"DALK", "0"};
    for (const std::string& name : moduleNames) {
        defaults.push_back(name);
        defaults.push_back("0");
    }
    auto contains = [](const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    };
    bool keep = session.has_value();
    if (keep) {
        const std::vector<std::string>& list = *session;
        // First direction: every module of the head must appear in some entry. Matching is by
        // substring and does not count, so one entry can satisfy two modules of the same name.
        for (const std::string& name : moduleNames) {
            bool found = false;
            for (const std::string& entry : list)
                found = found || contains(entry, name);
            keep = keep && found;
        }
        // Second direction: every listed name must be DALK or a module of the head. Names stand at
        // even positions with their values between them, hence the step of two. Names containing
        // "*" are exempt, so they neither need a match nor cause a replacement.
        for (size_t i = 0; keep && i < list.size(); i += 2) {
            if (contains(list[i], "*"))
                continue;
            bool found = contains(list[i], "DALK");
            for (const std::string& name : moduleNames)
                found = found || contains(list[i], name);
            keep = found;
        }
    }
    if (keep) {
        result.entries = *session;
    } else {
        result.entries = std::move(defaults);
        result.replaced = true;
    }
    return result;
}

} // namespace programfile
