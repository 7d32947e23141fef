/*
 * Runs binary script files: a header with version and checksum, then records that show messages,
 * drive a progress window, talk to the box and write a report. OpenScript opens the file, and Run
 * reads it whole, checks the header and executes the records in order. CheckRecord and
 * PayloadBytes define the record limits for both the runner and ParseScript, which lists records
 * without executing them, and ScriptWriter produces the same format. Records work together through
 * three registers, a data buffer and a skip count, all reset at the start of a run. The report
 * file is not reset and can stay open from one script to the next.
 */
#include "link/ScriptRunner.h"

#include "link/LinkSenders.h"
#include "link/Port.h"
#include "platform/Clock.h"
#include "platform/InputFile.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "platform/TextFile.h"
#include "res/StringIds.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

constexpr const char* kCaption = "Message";

// Seconds of the "Decrypting File" display before the records run, and
// before each refusal.
constexpr int kDecryptOkSeconds = 15;
constexpr int kDecryptNotAScriptSeconds = 17;
constexpr int kDecryptNewerSeconds = 21;
constexpr int kDecryptCorruptedSeconds = 27;
// The top of the bar, one step per second: the 15 seconds of an accepted file fill half of it, and
// the 27 of a corrupted one nine tenths. The display is purely timed; the file is already read and
// checked when it starts.
constexpr int kDecryptRange = 30;

// Low byte first, so the bytes 34 12 give 0x1234. The caller must have made sure that two bytes
// are there.
uint16_t Word(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t Long(const uint8_t* p) {
    // Each byte is widened before the shift: as a plain int, a high byte of 0x80 or more shifted
    // by 24 would not fit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The value stands on the left and the script's operand on the right. T decides the signedness:
// the 8-bit and 16-bit registers compare unsigned, the 32-bit one signed. An unknown relation
// counts as not holding, so it skips nothing.
template <typename T> bool Holds(uint8_t relation, T value, T operand) {
    switch (relation) {
    case zsc::REL_GT:
        return value > operand;
    case zsc::REL_GE:
        return value >= operand;
    case zsc::REL_LT:
        return value < operand;
    case zsc::REL_LE:
        return value <= operand;
    case zsc::REL_EQ:
        return value == operand;
    case zsc::REL_NE:
        return value != operand;
    default:
        return false;
    }
}

const char* FaultText(zsc::RecordFault fault) {
    switch (fault) {
    case zsc::RecordFault::Truncated:
        return "it runs past the end of the file";
    case zsc::RecordFault::TextTooLong:
        return "its text is longer than 1023 characters";
    case zsc::RecordFault::OutsideDataBuffer:
        return "it reaches beyond the 65536-byte data buffer";
    case zsc::RecordFault::None:
        break;
    }
    return "";
}

} // namespace

namespace zsc {

// The common reflected CRC-32 with start value and final XOR of all ones; the text "123456789"
// gives 0xCBF43926. The table is built once, on the first call. Zero bytes give 0, which is
// therefore the checksum of a script without records.
uint32_t Crc32(const uint8_t* bytes, size_t count) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

HeaderCheck CheckHeader(const uint8_t* bytes, size_t count, int programVersion) {
    // The length is tested first, which makes the fixed header offsets below readable. The version
    // is judged before the checksum, so a file for a later program is reported as such whatever
    // its contents.
    if (count < kHeaderBytes || bytes[0] != kFileMark)
        return HeaderCheck::NotAScript;
    if (VersionNumber(bytes[1], bytes[2], bytes[3]) > programVersion)
        return HeaderCheck::NewerVersion;
    // The checksum covers the records only. The mark and the version in the header are outside it.
    if (Crc32(bytes + kHeaderBytes, count - kHeaderBytes) != Long(bytes + 4))
        return HeaderCheck::Corrupted;
    return HeaderCheck::Ok;
}

// The number of bytes that follow the record header when the record is executed. Only the text and
// block records go by their length field; for the others the opcode fixes the size. OP_COMPARE32,
// for example, has 6: relation, skip count and a 4-byte operand.
size_t PayloadBytes(uint16_t opcode, uint16_t length) {
    switch (opcode) {
    case OP_NOTHING:
    case OP_MESSAGE:
    case OP_PROGRESS_TEXT:
    case OP_REPORT_OPEN:
    case OP_REPORT_BLOCK:
    case OP_LINK_WRITE:
        return length;
    case OP_WAIT:
    case OP_LOAD8:
    case OP_LOAD16:
    case OP_LOAD32:
    case OP_PROGRESS_STEP:
    case OP_PROGRESS_POS:
    case OP_LINK_READ:
        return 2;
    case OP_COMPARE8:
    case OP_SKIP_IF_WAITING:
        return 3;
    case OP_COMPARE16:
    case OP_REOPEN:
    case OP_PROGRESS_RANGE:
    case OP_REPORT_DATA:
        return 4;
    case OP_COMPARE32:
        return 6;
    case OP_SKIP:
    case OP_VORN_COMMAND:
        return 1;
    default:
        // The end, the flag and window records carry nothing; an unknown
        // opcode is followed directly by the next record.
        return 0;
    }
}

RecordFault CheckRecord(const uint8_t* bytes, size_t count, const Record& record) {
    const size_t payload = record.offset + kRecordHeaderBytes;
    const size_t size = PayloadBytes(record.opcode, record.length);
    // The first test guards the second: with payload beyond count, the unsigned subtraction would
    // wrap to a huge number and let the record pass. Once this line is passed, the operands behind
    // p can be read.
    if (payload > count || size > count - payload)
        return RecordFault::Truncated;
    const uint8_t* p = bytes + payload;
    switch (record.opcode) {
    case OP_MESSAGE:
    case OP_PROGRESS_TEXT:
    case OP_REPORT_OPEN:
        return record.length > kMaxTextChars ? RecordFault::TextTooLong : RecordFault::None;
    case OP_LOAD8:
    case OP_LOAD16:
    case OP_LOAD32: {
        const size_t width = record.opcode == OP_LOAD8 ? 1 : record.opcode == OP_LOAD16 ? 2 : 4;
        // The last byte read must lie inside the buffer: from offset 65535 an 8-bit load just
        // fits, while a 16-bit load would end at 65537 and is a fault.
        return Word(p) + width > kDataBufferBytes ? RecordFault::OutsideDataBuffer : RecordFault::None;
    }
    case OP_REPORT_DATA:
        // Offset plus count may equal the buffer size but not exceed it: 65000 with 536 bytes
        // passes, with 537 it does not.
        return size_t(Word(p)) + Word(p + 2) > kDataBufferBytes ? RecordFault::OutsideDataBuffer
                                                                : RecordFault::None;
    // The block records that copy into the data buffer need no test of their own: their 16-bit
    // length is at most 65535, and the buffer holds 65536.
    default:
        return RecordFault::None;
    }
}

// Lists the records in file order without executing them, so skip counts have no effect here. The
// faulty record is in the list too, and firstFault is its index; without a fault it equals the
// number of records.
ParsedScript ParseScript(const uint8_t* bytes, size_t count, int programVersion) {
    ParsedScript parsed;
    parsed.header = CheckHeader(bytes, count, programVersion);
    if (parsed.header != HeaderCheck::Ok)
        return parsed;
    size_t pos = kHeaderBytes;
    bool faulted = false;
    // The subtraction cannot wrap, because a record that runs past the end leaves the loop before
    // pos moves. Left-over bytes too few for a record header are ignored.
    while (count - pos >= kRecordHeaderBytes) {
        Record record{pos, Word(bytes + pos), Word(bytes + pos + 2)};
        parsed.records.push_back(record);
        const RecordFault fault = CheckRecord(bytes, count, record);
        if (fault != RecordFault::None && !faulted) {
            faulted = true;
            parsed.firstFault = parsed.records.size() - 1;
            parsed.fault = fault;
        }
        // Only a truncated record ends the walk. After the other faults the size is still known,
        // so the following records are listed as well, while the first fault is kept.
        if (fault == RecordFault::Truncated)
            break;
        pos += kRecordHeaderBytes + PayloadBytes(record.opcode, record.length);
    }
    if (!faulted)
        parsed.firstFault = parsed.records.size();
    return parsed;
}

ScriptWriter::ScriptWriter(uint8_t major, uint8_t minor, uint8_t patch) : m_version{major, minor, patch} {}

void ScriptWriter::PutWord(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

void ScriptWriter::PutLong(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// The length word goes before the opcode, the order in which the readers take them. Length and
// payload are given separately, so a record can be written whose length field disagrees with its
// payload.
ScriptWriter& ScriptWriter::Record(uint16_t opcode, uint16_t length, const std::vector<uint8_t>& payload) {
    PutWord(m_records, length);
    PutWord(m_records, opcode);
    m_records.insert(m_records.end(), payload.begin(), payload.end());
    return *this;
}

ScriptWriter& ScriptWriter::Record(uint16_t opcode, const std::vector<uint8_t>& payload) {
    // The length field is one word, so a payload may have at most 65535 bytes.
    return Record(opcode, uint16_t(payload.size()), payload);
}

ScriptWriter& ScriptWriter::Text(uint16_t opcode, const std::string& text) {
    return Record(opcode, std::vector<uint8_t>(text.begin(), text.end()));
}

ScriptWriter& ScriptWriter::Word(uint16_t opcode, uint16_t value) {
    std::vector<uint8_t> payload;
    PutWord(payload, value);
    return Record(opcode, payload);
}

// Adds bytes without a record header. They are still covered by the checksum that Bytes computes.
ScriptWriter& ScriptWriter::Raw(const std::vector<uint8_t>& bytes) {
    m_records.insert(m_records.end(), bytes.begin(), bytes.end());
    return *this;
}

// Computes the checksum afresh from the records collected so far, so it can be called at any point
// and more records added afterwards.
std::vector<uint8_t> ScriptWriter::Bytes() const {
    std::vector<uint8_t> file = {kFileMark, m_version[0], m_version[1], m_version[2]};
    PutLong(file, Crc32(m_records.data(), m_records.size()));
    file.insert(file.end(), m_records.begin(), m_records.end());
    return file;
}

bool ScriptWriter::Save(const std::string& path) const {
    const std::vector<uint8_t> bytes = Bytes();
    OutputFile file;
    // The file counts as saved only when Finish succeeds too; a failed step keeps the later ones
    // from running.
    return file.Open(path) &&
           file.WriteCrLfText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) &&
           file.Finish();
}

} // namespace zsc

CScriptRunner::CScriptRunner(Context context) : m_context(std::move(context)) {}

CScriptRunner::~CScriptRunner() {
    // A report a script left open is stored when the program ends. No one is
    // there to hear of a failure by then: each run flushes the report at its
    // end, so that a full disk is said while the operator is there.
    if (m_reportFile)
        m_reportFile->Finish();
}

// The sink, clock, progress window, port and senders are used without a null test, so they must be
// set before a script runs. The callbacks for the report name, the VORN-M state and the reopening
// may be left empty.
void CScriptRunner::SetContext(Context context) {
    m_context = std::move(context);
}

bool CScriptRunner::OpenScript(const std::string& path) {
    std::string failure;
    // Opened for writing as well, although the script is only read: that is how a file held by
    // another program is noticed. The reason for this first failure is kept for both reports
    // below.
    m_scriptFile.reset(inputfile::OpenStream(path, "rb+", inputfile::kNoLimit, &failure));
    m_scriptPath = path;
    if (m_scriptFile)
        return true;
    // Readable but not writable: another program holds it.
    if (File readOnly{inputfile::OpenStream(path, "rb")}) {
        m_context.sink->PostError(612, kRequestedFileInUse, inputfile::Said(path, failure));
        return false;
    }
    m_context.sink->PostError(611, kRequestedFileNotOpened, inputfile::Said(path, failure));
    return false;
}

// False ends the script, also when no name was chosen. In that case an earlier report stays open,
// because the name is asked for before anything is closed.
bool CScriptRunner::OpenReport(const std::string& proposedName) {
    const std::string path = m_context.chooseReportFile ? m_context.chooseReportFile(proposedName) : "";
    if (path.empty())
        return false;
    // One report at a time: the earlier one is finished before the next.
    if (!CloseReport())
        return false;
    auto report = std::make_unique<OutputFile>();
    // Asked after CloseReport, whose failure message still needs the flag of the earlier report,
    // and before Open, after which the file could exist through this run alone.
    m_reportHadEarlier = textfile::Exists(path);
    if (!report->Open(path)) {
        m_context.sink->PostError(611, kRequestedFileNotOpened, ": " + path + " (" + report->Failure() + ")");
        return false;
    }
    m_reportFile = std::move(report);
    return true;
}

// Having no report open counts as success. Afterwards there is none in either case, since
// ReportFailed drops it too.
bool CScriptRunner::CloseReport() {
    if (!m_reportFile)
        return true;
    if (!m_reportFile->Finish()) {
        ReportFailed();
        return false;
    }
    m_reportFile.reset();
    return true;
}

// Needs an open report, as path and reason come from it. The reason is taken first, before a later
// call can change errno, and the report is dropped last.
void CScriptRunner::ReportFailed() {
    // A failure the writer met before the file knew of it (a flush) has only
    // the system's word for it.
    const std::string reason =
        m_reportFile->Failure().empty() ? std::strerror(errno) : m_reportFile->Failure();
    m_context.sink->PostError(611, m_reportHadEarlier ? kScriptReportNotWritten : kNewScriptReportNotWritten,
                              m_reportFile->Path() + " (" + reason + ")");
    m_reportFile.reset();
}

// Ends the script, not the report: that one stays open for a later script or until the destructor
// finishes it.
void CScriptRunner::Close() {
    if (m_context.progress && m_context.progress->Exists())
        m_context.progress->Destroy();
    m_scriptFile.reset();
}

void CScriptRunner::ShowBox(int code, unsigned stringId, const std::string& text) {
    m_context.sink->ShowMessage(code, stringId, text, kCaption);
}

void CScriptRunner::ShowDecrypting(int seconds, bool keepShown) {
    ProgressWindow& progress = *m_context.progress;
    progress.Create();
    progress.SetText("Decrypting File");
    progress.SetRange(0, kDecryptRange);
    progress.SetStep(1);
    progress.SetPos(0);
    for (int i = 0; i < seconds; ++i) {
        m_context.clock->WaitMs(1000);
        progress.StepIt();
    }
    // On a refusal the window stays up, and the caller removes it through Close just before the
    // message box appears.
    if (!keepShown)
        progress.Destroy();
}

// Without an open report the bytes are dropped and the script goes on. False means that the write
// failed, that it has been reported and that the report is gone.
bool CScriptRunner::WriteReport(const uint8_t* bytes, size_t count) {
    if (!m_reportFile || count == 0)
        return true;
    // The report is bytes: written as they are, no line ends added.
    if (m_reportFile->WriteCrLfText(std::string_view(reinterpret_cast<const char*>(bytes), count)))
        return true;
    ReportFailed();
    return false;
}

void CScriptRunner::Run() {
    RunScript();
    // The report may stay open for a later script: what was written of it
    // reaches the disk now, while a failure can still be said.
    if (m_reportFile) {
        // Flush may fail without the report file knowing a reason. ReportFailed then falls back on
        // errno, so an old value must not be left in it.
        errno = 0;
        if (!m_reportFile->Writer().Flush())
            ReportFailed();
    }
}

// An opened script runs once: each way out releases m_scriptFile, and another Run without
// OpenScript does nothing.
void CScriptRunner::RunScript() {
    if (!m_scriptFile)
        return;
    std::FILE* script = m_scriptFile.get();
    std::vector<uint8_t> file;
    long size = -1;
    if (std::fseek(script, 0, SEEK_END) == 0)
        size = std::ftell(script);
    // The size is limited before the buffer is allocated. It stays -1 when the end cannot be
    // found, which gives the message about reading instead of the one about size.
    if (size < 0 || size_t(size) > zsc::kMaxFileBytes || std::fseek(script, 0, SEEK_SET) != 0) {
        m_context.sink->PostError(611, kRequestedFileNotOpened,
                                  inputfile::Said(m_scriptPath, size >= 0 && size_t(size) > zsc::kMaxFileBytes
                                                                    ? "it is larger than a script can be"
                                                                    : "it could not be read"));
        Close();
        return;
    }
    file.resize(size_t(size));
    // An empty file passes here with 0 bytes read and is then refused by CheckHeader as no script.
    if (std::fread(file.data(), 1, file.size(), script) != file.size()) {
        m_context.sink->PostError(611, kRequestedFileNotOpened,
                                  inputfile::Said(m_scriptPath, "it could not be read"));
        Close();
        return;
    }

    const zsc::HeaderCheck check = zsc::CheckHeader(file.data(), file.size(), m_context.programVersion);
    if (check != zsc::HeaderCheck::Ok) {
        int seconds = kDecryptNotAScriptSeconds;
        const char* text = "The file is not a valid Script File";
        if (check == zsc::HeaderCheck::NewerVersion) {
            seconds = kDecryptNewerSeconds;
            text = "The file is for a newer version of VardexQDX";
        } else if (check == zsc::HeaderCheck::Corrupted) {
            seconds = kDecryptCorruptedSeconds;
            text = "The file is corrupted and cannot be opened";
        }
        ShowDecrypting(seconds, true);
        Close();
        ShowBox(0, kBlankText, text);
        return;
    }
    ShowDecrypting(kDecryptOkSeconds, false);

    // A run starts from zeroed registers and data, so a script cannot see values left by the one
    // before.
    m_reg8 = 0;
    m_reg16 = 0;
    m_reg32 = 0;
    m_skip = 0;
    m_data.assign(zsc::kDataBufferBytes, 0);

    size_t pos = zsc::kHeaderBytes;
    while (file.size() - pos >= zsc::kRecordHeaderBytes) {
        const zsc::Record record{pos, Word(&file[pos]), Word(&file[pos + 2])};
        if (m_skip > 0) {
            --m_skip;
            // A skipped record is stepped over by its length field, not by PayloadBytes, so that
            // field must be right even for opcodes of fixed size. Skipped records are not checked,
            // hence the limit to the file size: beyond it the subtraction in the loop condition
            // would wrap.
            pos = std::min(file.size(), pos + zsc::kRecordHeaderBytes + record.length);
            continue;
        }
        // Each record is checked just before it is executed, so the effects of the records before
        // a faulty one have already taken place.
        const zsc::RecordFault fault = zsc::CheckRecord(file.data(), file.size(), record);
        if (fault != zsc::RecordFault::None) {
            // A record beyond the program's buffers would read or write memory
            // that is not its own: the script stops before it.
            m_context.sink->PostErrorAndShow(
                0, kBlankText,
                numbers::Format("Script stopped: record %u at byte %zu cannot run, %s.",
                                unsigned(record.opcode), pos, FaultText(fault)),
                kCaption);
            Close();
            return;
        }
        if (!Execute(file, record))
            return;
        pos += zsc::kRecordHeaderBytes + zsc::PayloadBytes(record.opcode, record.length);
    }
    m_scriptFile.reset();
}

// Made for the form "step || EndRun()": when the step fails, the script is closed and the
// expression gives the false that stops RunScript.
bool CScriptRunner::EndRun() {
    Close();
    return false;
}

// Executes one record that has passed CheckRecord; the operands are read here without further
// tests. False means that the run is over and Close has been called.
bool CScriptRunner::Execute(const std::vector<uint8_t>& file, const zsc::Record& record) {
    const uint8_t* p = file.data() + record.offset + zsc::kRecordHeaderBytes;
    const uint16_t length = record.length;
    ProgressWindow& progress = *m_context.progress;
    // The text is as long as the length field says and needs no terminating zero. It is built only
    // when one of the text records calls for it.
    auto text = [&] { return std::string(reinterpret_cast<const char*>(p), length); };

    switch (record.opcode) {
    case zsc::OP_WAIT:
        m_context.clock->WaitMs(Word(p));
        break;
    case zsc::OP_MESSAGE:
        ShowBox(0, kBlankText, text());
        break;
    case zsc::OP_END:
        Close();
        return false;
    case zsc::OP_LOAD8:
        m_reg8 = m_data[Word(p)];
        break;
    case zsc::OP_LOAD16:
        m_reg16 = Word(&m_data[Word(p)]);
        break;
    case zsc::OP_LOAD32:
        // Taken as signed: the bytes FF FF FF FF load -1, which OP_COMPARE32 then finds less than
        // 0.
        m_reg32 = int32_t(Long(&m_data[Word(p)]));
        break;
    case zsc::OP_COMPARE8:
        // The payload is relation, skip count, operand. When the relation holds, that many of the
        // following records are passed over: with "equal, 2, 5" and a register of 5, the next two
        // do not run.
        m_skip = Holds<uint8_t>(p[0], m_reg8, p[2]) ? p[1] : 0;
        break;
    case zsc::OP_COMPARE16:
        m_skip = Holds<uint16_t>(p[0], m_reg16, Word(p + 2)) ? p[1] : 0;
        break;
    case zsc::OP_COMPARE32:
        m_skip = Holds<int32_t>(p[0], m_reg32, int32_t(Long(p + 2))) ? p[1] : 0;
        break;
    case zsc::OP_NEED_VORNM:
        if (m_context.vornMConnected && m_context.vornMConnected())
            break;
        ShowBox(154, kConnectVornMFirst, "");
        Close();
        return false;
    case zsc::OP_REOPEN: {
        const uint32_t baud = Long(p);
        // The rate replaces whatever the 32-bit register held, so a value still needed must be
        // used before this record.
        m_reg32 = int32_t(baud);
        if (m_context.reopenBox)
            m_context.reopenBox(baud);
        break;
    }
    case zsc::OP_SKIP:
        m_skip = p[0];
        break;
    case zsc::OP_PROGRESS_CREATE:
        progress.Create();
        break;
    case zsc::OP_PROGRESS_DESTROY:
        if (progress.Exists())
            progress.Destroy();
        break;
    case zsc::OP_PROGRESS_TEXT:
        if (progress.Exists())
            progress.SetText(text());
        break;
    case zsc::OP_PROGRESS_RANGE:
        if (progress.Exists())
            progress.SetRange(Word(p), Word(p + 2));
        break;
    case zsc::OP_PROGRESS_STEP:
        if (progress.Exists())
            progress.SetStep(Word(p));
        break;
    case zsc::OP_PROGRESS_STEP_IT:
        if (progress.Exists())
            progress.StepIt();
        break;
    case zsc::OP_PROGRESS_POS:
        if (progress.Exists())
            progress.SetPos(Word(p));
        break;
    case zsc::OP_REPORT_OPEN:
        return OpenReport(text()) || EndRun();
    // A report that cannot be written whole ends the script, as one that
    // cannot be created does.
    case zsc::OP_REPORT_CLOSE:
        return CloseReport() || EndRun();
    case zsc::OP_REPORT_BLOCK:
        // The block goes through the start of the data buffer, so it overwrites what was there,
        // and later loads can read it.
        std::memcpy(m_data.data(), p, length);
        return WriteReport(m_data.data(), length) || EndRun();
    case zsc::OP_REPORT8:
        return WriteReport(&m_reg8, 1) || EndRun();
    case zsc::OP_REPORT16: {
        // Low byte first, the same order in which OP_LOAD16 reads, so a value loaded and reported
        // keeps its bytes.
        const uint8_t bytes[2] = {uint8_t(m_reg16 & 0xFF), uint8_t(m_reg16 >> 8)};
        return WriteReport(bytes, 2) || EndRun();
    }
    case zsc::OP_REPORT32: {
        std::vector<uint8_t> bytes;
        zsc::ScriptWriter::PutLong(bytes, uint32_t(m_reg32));
        return WriteReport(bytes.data(), bytes.size()) || EndRun();
    }
    case zsc::OP_REPORT_DATA:
        return WriteReport(m_data.data() + Word(p), Word(p + 2)) || EndRun();
    case zsc::OP_LINK_WRITE:
        std::memcpy(m_data.data(), p, length);
        // The bytes go out as the script has them, without framing and without reading an echo.
        // Whatever the box sends back waits in the queue for later records.
        m_context.port->Write(m_data.data(), length);
        break;
    case zsc::OP_LINK_READ: {
        const int waiting = m_context.port->BytesInQueue();
        // This record does not wait: with fewer bytes queued than asked for, it reads nothing and
        // leaves them queued. The second test matters for a threshold of 0, where a read on an
        // empty queue would block until the port's time-out.
        if (waiting >= Word(p) && waiting > 0) {
            // What does not fit the buffer stays queued for the next read.
            const int take = std::min<int>(waiting, int(zsc::kDataBufferBytes));
            m_context.port->Read(m_data.data(), take);
        }
        break;
    }
    case zsc::OP_VORN_COMMAND:
        // Sends a bare command without data. The result is not used, so a missing acknowledgement
        // does not stop the script.
        m_context.senders->SendVornCommand(p[0], 0, nullptr, 0, nullptr);
        break;
    case zsc::OP_SKIP_IF_WAITING:
        // The payload is a byte threshold and then the skip count. It lets a script branch on
        // whether an answer has come in, without taking it from the queue.
        if (m_context.port->BytesInQueue() >= Word(p))
            m_skip = p[2];
        break;
    case zsc::OP_LINK_PURGE:
        m_context.port->Purge();
        break;
    // An unknown opcode does nothing. PayloadBytes gives 0 for it, so the next record is expected
    // directly behind its header.
    default:
        break;
    }
    return true;
}
