#pragma once

#include "link/TestCommands.h"
#include "platform/OutputFile.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Clock;
class LinkSenders;
class MessageSink;
class Port;

// Script files (.zsc): an 8-byte header (mark BC, version major, minor,
// patch, a CRC-32 of everything after the header, little-endian) and then
// records of length (u16), opcode (u16) and payload, all little-endian.
namespace zsc {

constexpr uint8_t kFileMark = 0xBC;
constexpr size_t kHeaderBytes = 8;
constexpr size_t kRecordHeaderBytes = 4;
constexpr size_t kDataBufferBytes = 65536;
// A text payload, without terminator.
constexpr size_t kMaxTextChars = 1023;
// Larger files are refused before they are read.
constexpr size_t kMaxFileBytes = 64u << 20;

enum Opcode : uint16_t {
    OP_NOTHING = 0,
    OP_WAIT = 257,
    OP_MESSAGE = 258,
    OP_END = 259,
    OP_LOAD8 = 260,
    OP_LOAD16 = 261,
    OP_LOAD32 = 262,
    OP_COMPARE8 = 263,
    OP_COMPARE16 = 264,
    OP_COMPARE32 = 265,
    OP_NEED_VORNM = 266,
    OP_REOPEN = 267,
    OP_SKIP = 268,
    OP_PROGRESS_CREATE = 513,
    OP_PROGRESS_DESTROY = 514,
    OP_PROGRESS_TEXT = 515,
    OP_PROGRESS_RANGE = 516,
    OP_PROGRESS_STEP = 517,
    OP_PROGRESS_STEP_IT = 518,
    OP_PROGRESS_POS = 519,
    OP_REPORT_OPEN = 769,
    OP_REPORT_CLOSE = 770,
    OP_REPORT_BLOCK = 772,
    OP_REPORT8 = 773,
    OP_REPORT16 = 774,
    OP_REPORT32 = 775,
    OP_REPORT_DATA = 776,
    OP_LINK_WRITE = 1025,
    OP_LINK_READ = 1026,
    OP_VORN_COMMAND = 1027,
    OP_SKIP_IF_WAITING = 1028,
    OP_LINK_PURGE = 1029,
};

// Relations of the compare records.
enum Relation : uint8_t { REL_GT = 1, REL_GE = 2, REL_LT = 3, REL_LE = 4, REL_EQ = 5, REL_NE = 6 };

// The check value of a script's records.
uint32_t Crc32(const uint8_t* bytes, size_t count);

// A version as the runner compares it: major x 256 + minor x 16 + patch.
constexpr int VersionNumber(int major, int minor, int patch) {
    return major * 256 + minor * 16 + patch;
}

enum class HeaderCheck { Ok, NotAScript, NewerVersion, Corrupted };

// The header tests in the runner's order: the mark, then the version against
// the program's, then the check value.
HeaderCheck CheckHeader(const uint8_t* bytes, size_t count, int programVersion);

// One record as it stands in the file.
struct Record {
    size_t offset = 0; // of its header
    uint16_t length = 0;
    uint16_t opcode = 0;
};

// Why a record cannot run as it stands.
enum class RecordFault {
    None,
    Truncated,         // the payload runs past the end of the file
    TextTooLong,       // a text over kMaxTextChars
    OutsideDataBuffer, // an index or count beyond the data buffer
};

// The payload bytes the record takes when it runs (not when it is passed over).
size_t PayloadBytes(uint16_t opcode, uint16_t length);
// Checks a record, run as it stands, against the file and the buffers.
RecordFault CheckRecord(const uint8_t* bytes, size_t count, const Record& record);

// Everything that can be told about a script without running it: the header
// check, and every record header in file order up to the end of the file
// (passed-over records are stepped over by their length, which is what a
// skip does). For fuzzing and for tools that look at a script.
struct ParsedScript {
    HeaderCheck header = HeaderCheck::NotAScript;
    std::vector<Record> records;
    // The first record that could not run as it stands (records.size() when none).
    size_t firstFault = 0;
    RecordFault fault = RecordFault::None;
};
ParsedScript ParseScript(const uint8_t* bytes, size_t count, int programVersion);

// Builds script files that pass the runner's header tests.
class ScriptWriter {
public:
    explicit ScriptWriter(uint8_t major = 3, uint8_t minor = 0, uint8_t patch = 2);

    // A record with the given length field and payload (which may differ, as
    // for records whose payload is fixed).
    ScriptWriter& Record(uint16_t opcode, const std::vector<uint8_t>& payload);
    ScriptWriter& Record(uint16_t opcode, uint16_t length, const std::vector<uint8_t>& payload);
    ScriptWriter& Text(uint16_t opcode, const std::string& text);
    ScriptWriter& Word(uint16_t opcode, uint16_t value);
    ScriptWriter& Raw(const std::vector<uint8_t>& bytes);

    // The whole file, check value filled in.
    std::vector<uint8_t> Bytes() const;
    bool Save(const std::string& path) const;

    static void PutWord(std::vector<uint8_t>& out, uint16_t value);
    static void PutLong(std::vector<uint8_t>& out, uint32_t value);

private:
    uint8_t m_version[3];
    std::vector<uint8_t> m_records;
};

} // namespace zsc

// The binary script runner: checks a script file and runs its records one
// after another against the link, the progress window and the report file.
class CScriptRunner {
public:
    struct Context {
        Port* port = nullptr;
        LinkSenders* senders = nullptr;
        Clock* clock = nullptr;
        MessageSink* sink = nullptr;
        ProgressWindow* progress = nullptr;
        // The program's version (zsc::VersionNumber of its version bytes).
        int programVersion = zsc::VersionNumber(3, 0, 2);
        std::function<bool()> vornMConnected;
        // Reopens interface box 0 at the baud rate.
        std::function<void(uint32_t baud)> reopenBox;
        // Asks for the report file, proposing the name; "" when cancelled.
        std::function<std::string(const std::string& proposedName)> chooseReportFile;
    };

    CScriptRunner() = default;
    explicit CScriptRunner(Context context);
    ~CScriptRunner();
    CScriptRunner(const CScriptRunner&) = delete;
    CScriptRunner& operator=(const CScriptRunner&) = delete;

    void SetContext(Context context);

    // Opens the script to run; reports and returns false when it cannot be
    // opened (in use elsewhere, or not at all).
    bool OpenScript(const std::string& path);
    // Checks and runs the opened script; closes it on every path.
    void Run();
    // Starts the report file (an earlier report is finished first); false
    // when cancelled, not created, or the earlier report could not be
    // stored (reported).
    bool OpenReport(const std::string& proposedName);
    // Destroys the progress window when it exists and closes the script file.
    void Close();

    bool ScriptOpen() const { return m_scriptFile != nullptr; }
    bool ReportOpen() const { return m_reportFile != nullptr; }
    // Stores the report under its name; a report not written whole leaves
    // nothing new there (an earlier file stays) and is reported. False then.
    bool CloseReport();

    // The state of the last run, for the tests of the records.
    uint8_t Register8() const { return m_reg8; }
    uint16_t Register16() const { return m_reg16; }
    int32_t Register32() const { return m_reg32; }
    const std::vector<uint8_t>& DataBuffer() const { return m_data; }

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using File = std::unique_ptr<std::FILE, FileCloser>;

    // Run, up to the end of the script or an ending record.
    void RunScript();
    // The timed "Decrypting File" display before the records or a refusal.
    void ShowDecrypting(int seconds, bool keepShown);
    void ShowBox(int code, unsigned stringId, const std::string& text);
    // Close(), and false: the record ends the run.
    bool EndRun();
    // Runs one record; false when it ends the run.
    bool Execute(const std::vector<uint8_t>& file, const zsc::Record& record);
    // False when the report could not take the bytes (reported, dropped).
    bool WriteReport(const uint8_t* bytes, size_t count);
    // Posts the report's failure once and drops what was written of it.
    void ReportFailed();

    Context m_context;
    File m_scriptFile;
    std::string m_scriptPath;
    // Written beside its name and stored there only when whole.
    std::unique_ptr<OutputFile> m_reportFile;
    // A file of the report's name was there when it was opened: a failure
    // leaves it as it was.
    bool m_reportHadEarlier = false;

    uint8_t m_reg8 = 0;
    uint16_t m_reg16 = 0;
    int32_t m_reg32 = 0;
    int m_skip = 0;
    std::vector<uint8_t> m_data;
};
