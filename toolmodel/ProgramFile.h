#pragma once

#include "toolmodel/ProgramSettings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class MessageSink;

// The DALK head configuration as the programming dialog keeps it in files:
// the program file (.prg) and the tool-string section of UserSession.txt.
// Both are tagged sections, read back as whitespace-separated tokens, so no
// entry holds a blank.
namespace programfile {

inline constexpr const char* kFirstLineMark = "DALK Configuration File";
inline constexpr const char* kToolStringStart = "&STARTTS";
inline constexpr const char* kToolStringEnd = "&ENDTS";

// A program file's sections as read; a section is there only when both its
// tags were found.
struct Contents {
    // The first line names a DALK configuration file.
    bool valid = false;
    std::optional<std::vector<std::string>> toolString;
    std::optional<std::vector<std::string>> params;
    std::optional<std::vector<std::string>> command;
    std::optional<std::vector<std::string>> vornC;
};

// The tokens between the first token equal to startTag and the next token
// equal to endTag; none when either is missing.
std::optional<std::vector<std::string>> ParseSection(std::string_view text, std::string_view startTag,
                                                     std::string_view endTag);
// A whole program file's bytes; nothing in it is trusted.
Contents ParseProgramFile(std::string_view text);
// The tool-string section of a UserSession.txt (or program file).
std::optional<std::vector<std::string>> ParseToolStringSection(std::string_view text);

// The program file's text ("\n" line ends, written as CR LF): the header
// line with the version text, the tool string entries (name, serial, ...),
// the logging parameters, the command frame and, with a VORN-C in the
// string, its station parameters.
std::string ProgramFileText(const ProgramSettings& s, const std::vector<std::string>& toolStringEntries,
                            const std::string& versionText);
// The frame as the file keeps it: each byte with "%i-", run together.
std::string CommandFrameText(const std::array<uint8_t, kCommandFrameBytes>& frame);
// A frame read back: numbers separated by "-", the first 16 taken, missing
// ones 0; none when a field is not a number.
std::optional<std::array<uint8_t, kCommandFrameBytes>> ParseCommandFrame(std::string_view text);

// The values of the PARAM section into s. A key that is missing or not a
// number leaves its value; one out of range keeps it too and is reported.
void ApplyParams(const std::vector<std::string>& entries, ProgramSettings& s, MessageSink& messages);
// The COMMAND section's frame into s; an unreadable frame is reported and
// leaves the old one.
void ApplyCommand(const std::vector<std::string>& entries, ProgramSettings& s, MessageSink& messages);
// The VORN-C station parameters and error byte into s.
void ApplyVornC(const std::vector<std::string>& entries, ProgramSettings& s);

// The session list checked against the modules read from the head (names,
// head excluded, in string order). Returns the list to use and whether it is
// the default list and must be saved.
struct Reconciled {
    std::vector<std::string> entries;
    bool replaced = false;
};
Reconciled Reconcile(const std::optional<std::vector<std::string>>& session,
                     const std::vector<std::string>& moduleNames);

} // namespace programfile
