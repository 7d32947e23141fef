/*
 * Converts a recorded BIN file into a log of time rows, and replaces calibrations, latitude and
 * connection time in it. ReadBinFile must run first: it resets the state of the file before,
 * creates the tools and reads one of two layouts into m_toolString. OnCreateAscii then asks for
 * path and channels, writes the heading and streams the samples through DecodePass into
 * TimeRowWriter. The calibration handlers change the values in memory first, and the BIN file only
 * if the operator agrees. StoreControls and LoadControls carry values between fields and widgets,
 * and do nothing without a window.
 */
#include "transfer/ASCIIGenDlg.h"

#include "datafiles/BinFile.h"
#include "datafiles/DecodePass.h"
#include "datafiles/JobHeader.h"
#include "platform/Bytes.h"
#include "platform/InputFile.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "platform/ProposedPath.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "platform/Utilities.h"
#include "prompts/DatePickerDlg.h"
#include "prompts/SetLatitude.h"
#include "res/StringIds.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/xDALK.h"
#include "toolmodel/xFENQ.h"
#include "toolmodel/xHURB.h"
#include "toolmodel/xNIBR.h"
#include "toolmodel/xTOOL.h"
#include "toolmodel/xVORNB.h"
#include "toolmodel/xVORNC.h"
#include "toolmodel/xVORNM.h"
#include "transfer/BinRecalibration.h"
#include "transfer/ChannelDlg.h"
#include "transfer/FENQCalDialog.h"
#include "transfer/NIBRRefCalDialog.h"
#include "transfer/TransferHost.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <bit>
#include <cmath>
#include <sys/types.h>

namespace {

constexpr int kCodeInvalidBin = 301;
constexpr int kCodeFilters = 308;
constexpr int kCodeCreated = 309;
constexpr int kCodeCanErrors = 310;
constexpr int kCodeOutputNotOpened = 312;
constexpr int kCodeGyroTableNotOpened = 302;
constexpr int kCodeCalNotOpened = 304;
constexpr int kCodeNotACalFile = 305;
constexpr int kCodeAskHurb = 306;
constexpr int kCodeAskNibr = 307;
constexpr int kCodeAskFenq = 313;
constexpr int kCodeAskGyroTable = 314;
constexpr int kCodeAskLatitude = 315;
constexpr int kCodeAskConnectionTime = 316;
constexpr int kCodeTableRefused = 114;
constexpr int kCodeVornMTableNotOpened = 552;

// ReadToolStringFile compares these with the address of each tool in the string, to decide which
// calibration to load and which buttons to show. VORN-M has no entry because its files take their
// own path through ReadVornMFile.
constexpr uint8_t kFenqAddress = 0xD2;
constexpr uint8_t kVornBAddress = 0xE0;
constexpr uint8_t kVornCAddress = 0xE3;
constexpr uint8_t kHurbAddress = 0xE8;
constexpr uint8_t kNibrAddress = 0xEB;

constexpr size_t kInfoSerialByte = 10;
constexpr size_t kInfoDelayByte = 29;
constexpr size_t kInfoViduByte = 36;
// The last information byte read is kInfoViduByte + 1 = 37, so an item needs at least 38 bytes.
// Raise this when a field further on is read.
constexpr size_t kInfoMinimum = 38;

double FloatAt(const uint8_t* p) {
    return double(std::bit_cast<float>(bytes::U32LE(p)));
}

// Starts at the highest byte, so p[0] ends up as the lowest eight bits. Assembling the value
// bytewise works at any alignment and on any byte order of the host.
double DoubleAt(const uint8_t* p) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    return std::bit_cast<double>(bits);
}

} // namespace

// The handlers reach their dialogs through these callables instead of creating them directly.
// Three of them return false on a cancel and leave the caller's value untouched. The NIBR one has
// no such answer: it returns the dialog's reference however the dialog was closed.
CASCIIGenDlg::CASCIIGenDlg(TransferHost& host) : DialogObject("ASCII Generator"), m_host(host) {
    m_runNibrDialog = [this](uint8_t reference) {
        NIBRRefCalDialog dialog(m_host.Messages());
        dialog.m_reference = reference;
        dialog.DoModal(Window());
        return dialog.m_reference;
    };
    m_runFenqDialog = [this](double& gain, int16_t& countOffset) {
        CFENQCalDialog dialog(m_host.Messages());
        dialog.m_gain = gain;
        dialog.m_offset = countOffset;
        if (dialog.DoModal(Window()) != IdOk)
            return false;
        gain = dialog.m_gain;
        countOffset = dialog.m_offset;
        return true;
    };
    m_runLatitudeDialog = [this](float& latitude) {
        CSetLatitude dialog(m_host.Messages());
        dialog.m_fLatitude = latitude;
        if (dialog.DoModal(Window()) != IdOk)
            return false;
        latitude = dialog.m_fLatitude;
        return true;
    };
    m_pickConnectionTime = [this](CTime& when) {
        CDatePickerDlg dialog;
        dialog.m_initialDate = when;
        dialog.m_offerFileDates = 0;
        if (dialog.DoModal(Window()) != IdOk)
            return false;
        when = dialog.Chosen();
        return true;
    };
}

CASCIIGenDlg::~CASCIIGenDlg() {
    CloseBinFile();
}

// ---------------------------------------------------------------------------
// Reading the opened file

uint64_t CASCIIGenDlg::BinFileSize() const {
    // Leaves the file position at the end, which does not disturb ReadAt because that seeks before
    // each read. With no file open the size is 0, so the size checks of the callers fail without a
    // separate null test.
    if (m_binFile == nullptr || fseeko(m_binFile, 0, SEEK_END) != 0)
        return 0;
    const off_t end = ftello(m_binFile);
    return end > 0 ? uint64_t(end) : 0;
}

// Succeeds only when the whole size was read. After a failure the buffer may hold part of the
// data, so callers must not use it.
bool CASCIIGenDlg::ReadAt(uint64_t offset, uint8_t* out, size_t size) const {
    return m_binFile != nullptr && fseeko(m_binFile, off_t(offset), SEEK_SET) == 0 &&
           std::fread(out, 1, size, m_binFile) == size;
}

// Clearing the pointer makes a second call harmless. That matters because Refuse, OnCancel and the
// destructor may each close the same file in turn.
void CASCIIGenDlg::CloseBinFile() {
    if (m_binFile != nullptr)
        std::fclose(m_binFile);
    m_binFile = nullptr;
}

// Returns false so that a reader can report, close and leave in a single return statement. With
// the file closed, OnCreateAscii has nothing to convert.
bool CASCIIGenDlg::Refuse() {
    m_host.Messages().PostError(kCodeInvalidBin, kBlankText, "Invalid BIN file", "Message");
    CloseBinFile();
    return false;
}

// Clears what belongs to one file before choosing the layout. The tools are created before
// PrepareTools gets them, and both steps come before reading, because the readers store
// calibrations directly in the tool objects.
bool CASCIIGenDlg::ReadBinFile() {
    m_shownButtons.clear();
    m_calibrationsLabelShown = false;
    m_vornCButtonText = "VORNC CAL";
    m_recordCount = 0;
    m_endItemFound = false;
    m_samplesOffset = 0;
    m_tableSize = 0;
    m_offsetHours = m_offsetMinutes = 0;
    m_offsetSeconds = 0.0;
    // Every value the conversion uses comes from this file, none from the
    // file before.
    m_toolString.CreateTools();
    m_host.PrepareTools(m_toolString);
    m_toolString.m_selectedCount = 0;
    return IsVornMFile() ? ReadVornMFile() : ReadToolStringFile();
}

// Reads the layout that starts with a fixed header, followed by a table region of m_tableSize
// bytes and then the sample records. The tool map is applied before anything else is computed from
// the tools, since it supplies the record size and the list the loop below walks.
bool CASCIIGenDlg::ReadToolStringFile() {
    std::array<uint8_t, kHeaderSize> h{};
    const uint64_t fileSize = BinFileSize();
    if (fileSize < kHeaderSize || !ReadAt(0, h.data(), h.size()))
        return Refuse();
    m_initialDelay = bytes::U16LE(&h[32]);
    m_toolString.m_jobInitialDelay = m_initialDelay;
    m_toolString.m_subsample = h[36];
    std::copy_n(h.begin() + 43, 6, m_connectionTime.begin());
    // Bytes 3 and 4 are day and month. A stored 0 would not name a date, so both are held at 1 or
    // more.
    m_connectionTime[3] = std::max<uint8_t>(m_connectionTime[3], 1);
    m_connectionTime[4] = std::max<uint8_t>(m_connectionTime[4], 1);

    const auto mapped = m_toolString.SetToolStringFromStoredMap(std::span<const uint8_t>(h.data(), 32));
    // A subsample of 0 gives the rows no time and the warm-up no length.
    if (mapped != CTOOLS::MapOk || m_toolString.m_recordSize == 0 || m_toolString.m_subsample == 0)
        return Refuse();
    // The conversion later starts at kHeaderSize + m_tableSize, so a size running past the end of
    // the file is refused here.
    m_tableSize = bytes::U16LE(&h[318]);
    if (kHeaderSize + uint64_t(m_tableSize) > fileSize)
        return Refuse();
    // Block numbers at bytes 39 and 41 bound the job: 100 and 350 make 250 blocks. The inner
    // division comes first, so only whole records in a block are counted.
    m_estimatedRecords = (int64_t(bytes::U16LE(&h[41])) - int64_t(bytes::U16LE(&h[39]))) *
                         int64_t(binfile::kDalkBlockSize / m_toolString.m_recordSize);

    for (int e = 0; e < m_toolString.m_stringToolCount; ++e) {
        const xTOOL* tool = m_toolString.m_stringTools[size_t(e)];
        // Reads the gyro calibration that VORN-B and VORN-C both keep at the start of the table
        // region, as n doubles of 8 bytes. With n = 50 the region must hold at least 400 bytes. A
        // count of 0 gives an empty block and is not an error, while a negative one is refused
        // before the cast to size_t could make it huge.
        const auto gyroBlock = [&](std::vector<double>& block) {
            const int16_t n = bytes::S16LE(&h[310]);
            // The block must lie inside the file's table region.
            if (n < 0 || size_t(n) * 8 > size_t(m_tableSize))
                return false;
            std::vector<uint8_t> raw(size_t(n) * 8);
            if (!raw.empty() && !ReadAt(kHeaderSize, raw.data(), raw.size()))
                return false;
            block.resize(size_t(n));
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = DoubleAt(&raw[8 * i]);
            return true;
        };
        switch (tool->m_address) {
        case kFenqAddress:
            m_calibrationsLabelShown = true;
            m_shownButtons.insert(kFenqCal);
            m_toolString.SetFenqCalibration(std::span<const uint8_t>(&h[306], 4));
            break;
        case kVornBAddress:
            m_calibrationsLabelShown = true;
            m_shownButtons.insert({kVornBCal, kLatitude});
            if (!gyroBlock(m_toolString.m_vornB->m_calBlock))
                return Refuse();
            m_toolString.m_vornB->LoadCalibrationBlock();
            m_toolString.m_vornB->m_latitude = float(FloatAt(&h[312]));
            break;
        case kVornCAddress:
            m_calibrationsLabelShown = true;
            m_shownButtons.insert({kVornCCal, kLatitude});
            if (!gyroBlock(m_toolString.m_vornC->m_calBlock))
                return Refuse();
            // A block the tool refuses does not refuse the file: the tool is left uncalibrated and
            // reading goes on, so the operator can still load a table with the button shown above.
            m_toolString.m_vornC->LoadCalibrationBlock();
            m_toolString.m_vornC->m_kestrin.SetLatitud(FloatAt(&h[312]));
            break;
        case kHurbAddress:
            m_calibrationsLabelShown = true;
            m_shownButtons.insert(kHurbCal);
            m_toolString.SetHurbCalibration(std::span<const uint8_t>(&h[64], binfile::kHurbCalibrationSize));
            break;
        case kNibrAddress:
            m_calibrationsLabelShown = true;
            m_shownButtons.insert(kNibrTempCal);
            m_toolString.SetNibrReference(h[305]);
            break;
        default:
            break;
        }
    }
    // Comes after the loop because the summary lines are built from the tools as loaded.
    BuildHeaderSummary();
    return true;
}

// Walks the item list behind the header. Each item has a 4-byte head, length then id, low byte
// first, and the length does not count the head: an item of length 100 is followed by the next one
// 104 bytes on. The walk stops at the end item, at a head that does not fit in the file, or when
// the arrays are full. Results are left in the m_record arrays and m_endItemFound; the return
// value is 0 in each case.
int CASCIIGenDlg::ScanRecords() {
    m_recordCount = 0;
    m_endItemFound = false;
    const uint64_t fileSize = BinFileSize();
    uint64_t position = kHeaderSize;
    while (m_recordCount < kMaxItems) {
        uint8_t head[4];
        if (position + 4 > fileSize || !ReadAt(position, head, 4))
            break;
        const int length = bytes::U16LE(head);
        const int id = bytes::U16LE(head + 2);
        m_recordIds[m_recordCount] = id;
        m_recordLengths[m_recordCount] = length;
        ++m_recordCount;
        position += uint64_t(length) + 4;
        if (id == RECORD_END) {
            // The end item's length becomes the sample bytes behind it.
            if (position <= fileSize) {
                // Sample data can exceed what an int holds, so the length is capped at INT32_MAX
                // instead of wrapping negative.
                m_recordLengths[m_recordCount - 1U] = int(std::min<uint64_t>(fileSize - position, INT32_MAX));
                m_endItemFound = true;
            }
            break;
        }
    }
    return 0;
}

// Reads the layout made of a header, a list of items and then the samples. The tool string is
// fixed rather than read from a map, and must be set before the record size is used for the
// estimate.
bool CASCIIGenDlg::ReadVornMFile() {
    m_calibrationsLabelShown = true;
    m_shownButtons = {kVornCCal, kLatitude};
    m_vornCButtonText = "PELQM CAL";
    m_toolString.SetVornMString();
    m_toolString.m_subsample = 1;

    std::array<uint8_t, kHeaderSize> h{};
    if (BinFileSize() < kHeaderSize || !ReadAt(0, h.data(), h.size()))
        return Refuse();
    ScanRecords();
    // The first item is the tool's information, the second the calibration
    // table; the samples follow the end item. A list that says otherwise, or
    // an item that runs past the file, is not read.
    if (!m_endItemFound || m_recordCount < 3 || m_recordIds[1] != RECORD_CALIBRATION ||
        m_recordLengths[0] < int(kInfoMinimum) || m_recordLengths[1] < 2)
        return Refuse();
    const uint64_t infoOffset = kHeaderSize + 4;
    // The scan stops at the end item, so with at least three items found neither of the first two
    // is the end item. Their lengths are therefore still the 16-bit ones from the file, which
    // bounds both buffers.
    std::vector<uint8_t> info(static_cast<size_t>(m_recordLengths[0]));
    const uint64_t calOffset = infoOffset + info.size();
    // This buffer includes the item's own 4-byte head, unlike the information buffer, whose offset
    // already skips it. In it the table's byte count sits at index 4 and the first float at index
    // 6.
    std::vector<uint8_t> cal(size_t(m_recordLengths[1]) + 4);
    if (!ReadAt(infoOffset, info.data(), info.size()) || !ReadAt(calOffset, cal.data(), cal.size()))
        return Refuse();
    const size_t byteCount = bytes::U16LE(&cal[4]);
    // A trailing part of a float is dropped: 203 bytes give n = 50. The item must then hold 4 * 50
    // + 2 = 202 bytes, the 2 being the byte count itself, or the loop below would read past the
    // buffer.
    const size_t n = byteCount / 4;
    if (4 * n + 2 > size_t(m_recordLengths[1]))
        return Refuse();
    // Adds up the items before the end item, each with its head, to find where the end item
    // begins. Four more bytes skip the end item's head and reach the first sample.
    uint64_t endOffset = kHeaderSize;
    for (int i = 0; i + 1 < m_recordCount; ++i)
        endOffset += uint64_t(m_recordLengths[size_t(i)]) + 4;
    m_samplesOffset = endOffset + 4;

    m_toolString.m_vornM->m_kestrin.SetLatitud(FloatAt(&h[12]));
    std::copy_n(h.begin(), 6, m_connectionTime.begin());
    const int64_t first = bytes::U24LE(&h[6]);
    const int64_t last = bytes::U24LE(&h[9]);
    // The first and last page both count, so pages 10 to 19 are ten pages. Multiplying before
    // dividing lets records run across page boundaries in the estimate.
    m_estimatedRecords = (last - first + 1) * int64_t(binfile::kVornMPageSize) / m_toolString.m_recordSize;

    m_initialDelay = bytes::U16LE(&info[kInfoDelayByte]);
    m_toolString.m_jobInitialDelay = m_initialDelay;
    m_vornMSerial = info[kInfoSerialByte];
    // The serial is split over two bytes, thousands first: 12 and 34 give 12034.
    m_viduMSerial = info[kInfoViduByte] * 1000 + info[kInfoViduByte + 1];

    std::vector<double>& block = m_toolString.m_vornM->m_calBlock;
    block.resize(n);
    for (size_t i = 0; i < n; ++i)
        block[i] = FloatAt(&cal[6 + 4 * i]);
    // An empty table leaves the tool as it was created, without a calibration attempt.
    if (n > 0)
        m_toolString.m_vornM->LoadCalibrationBlock();
    BuildHeaderSummary();
    return true;
}

// ---------------------------------------------------------------------------
// What the dialog shows

std::string CASCIIGenDlg::CommonSummaryLines() const {
    const auto& t = m_connectionTime;
    // A subsample of 5 gives a period of 0.333333 s, and 900 estimated records then show a job
    // time of 300.00 seg.
    const double period = m_toolString.m_subsample / 15.0;
    std::string text = numbers::Format("Connection Time:  %02d:%02d:%02d  %02d/%02d/20%02d  \n", t[0], t[1],
                                       t[2], t[3], t[4], t[5]);
    text += numbers::Format("Initial Delay: %u seg \n", unsigned(m_toolString.m_jobInitialDelay));
    text += numbers::Format("Sampling Period: %2.6f \n", period);
    text += numbers::Format("Estimated Job Time: %0.2f seg \n", double(m_estimatedRecords) * period);
    return text;
}

// Rebuilds the text from the values now in memory. The offset fields are stored first because
// LoadControls at the end writes them back, and would otherwise wipe out what the operator has
// typed but not yet left.
void CASCIIGenDlg::BuildHeaderSummary() {
    if (HasWindow())
        StoreControls();
    if (IsVornMFile()) {
        const xVORNM* vornM = m_toolString.m_vornM;
        m_headerText = numbers::Format("ToolList:\n   VORN-M SN: %03d \n   VIDU-M   SN: %i \n", m_vornMSerial,
                                       m_viduMSerial);
        m_headerText += CommonSummaryLines();
        if (vornM != nullptr && !vornM->m_calibrationDateText.empty())
            m_headerText += "Calibration Date: " + vornM->m_calibrationDateText + " \n";
        m_headerText += numbers::Format("Well Latitude: %0.4f \n",
                                        vornM != nullptr ? vornM->m_kestrin.GetLatitud() : 0.0);
    } else {
        std::string names;
        for (const std::string& name : StringToolNames(m_toolString))
            names += (names.empty() ? "" : " - ") + name;
        m_headerText = "ToolList: " + names + "\n" + CommonSummaryLines();
        for (const std::string& line : ToolDetailLines(m_toolString, ""))
            m_headerText += line;
    }
    if (HasWindow())
        LoadControls();
}

// ---------------------------------------------------------------------------
// Time offset

void CASCIIGenDlg::ClampHours() {
    // The sign is kept apart in m_negativeOffset, so hours, minutes and seconds are magnitudes and
    // a negative entry becomes 0.
    m_offsetHours = std::clamp(m_offsetHours, 0, 240);
}

void CASCIIGenDlg::ClampMinutes() {
    m_offsetMinutes = m_offsetMinutes < 0 ? 0 : m_offsetMinutes >= 60 ? 59 : m_offsetMinutes;
}

void CASCIIGenDlg::ClampSeconds() {
    // The negated comparison is true for NaN as well, so a seconds value that is not a number
    // becomes 0 instead of spreading into the row times. An entry of 60 becomes 59.99.
    if (!(m_offsetSeconds >= 0.0))
        m_offsetSeconds = 0.0;
    else if (m_offsetSeconds >= 60.0)
        m_offsetSeconds = 59.99;
}

// The sign applies to the sum, not just to the hours: 1 h 30 min 36 s is 1.51, or -1.51 with the
// box checked.
double CASCIIGenDlg::OffsetHours() const {
    const double hours = m_offsetHours + m_offsetMinutes / 60.0 + m_offsetSeconds / 3600.0;
    return m_negativeOffset ? -hours : hours;
}

std::string CASCIIGenDlg::OffsetLine() const {
    if (OffsetHours() == 0.0)
        return {};
    // Rounded to hundredths as a whole first, so 7.999 s reads 00:00:08.00
    // rather than 00:00:07.00.
    const auto hundredths =
        std::llround((double(m_offsetHours) * 3600.0 + m_offsetMinutes * 60.0 + m_offsetSeconds) * 100.0);
    // For 1 h 2 min 7.999 s the total is 372800 hundredths: 1 hour, 62 % 60 = 2 minutes, 3728 % 60
    // = 8 seconds and 0 hundredths. Hours are not reduced, so 240 prints in full.
    const long long h = hundredths / 360000;
    const long long m = hundredths / 6000 % 60;
    const long long s = hundredths / 100 % 60;
    const long long c = hundredths % 100;
    return "#Synchronization Time Offset: " + std::string(m_negativeOffset ? "- " : "") +
           numbers::Format("%02lld:%02lld:%02lld.%02lld\n", h, m, s, c);
}

// ---------------------------------------------------------------------------
// Output file

std::string CASCIIGenDlg::AskOutputPath(std::string defaultName, bool appendDate) {
    // Tool names alone would repeat from job to job, so the connection date is added as
    // day-month-year: 5 November 2023 appends _05-11-23.
    if (appendDate)
        defaultName +=
            numbers::Format("_%02d-%02d-%02d", m_connectionTime[3], m_connectionTime[4], m_connectionTime[5]);
    const std::string folder = m_host.Context().OutputFolder();
    return Ui().GetSaveFileName("Save As", proposedpath::Join(folder, defaultName + ".LAS"),
                                "LAS ASCII files (*.las);;TXT ASCII files (*.txt)", "LAS");
}

// The format flag, the remembered folder and the title change only after the file has opened, so a
// failed attempt leaves those of the last output in place.
bool CASCIIGenDlg::OpenOutputFile(const std::string& path, OutputFile& out) {
    if (!out.Open(path)) {
        ClearProgress();
        m_host.Messages().PostError(kCodeOutputNotOpened, kRequestedFileNotOpened,
                                    ": " + path + " (" + out.Failure() + ")", "Message");
        return false;
    }
    const std::string name = proposedpath::FileNameOf(path);
    const size_t dot = name.rfind('.');
    // The text after the last dot chooses the heading: log.txt gives 1, log.LAS or a name without
    // a dot gives 0.
    m_textOutput = dot != std::string::npos && name.substr(dot + 1) == "txt" ? 1 : 0;
    m_host.Context().SetOutputFolder(proposedpath::FolderOf(path));
    m_outTitle = name;
    return true;
}

// Offers the channels of the tools in string order and selects those chosen by their long names.
// When m_chooseChannels is set it answers in place of the dialog.
bool CASCIIGenDlg::ChooseChannels() {
    std::vector<std::string> offered;
    std::vector<std::string> flags;
    for (int e = 0; e < m_toolString.m_stringToolCount; ++e) {
        const xTOOL* tool = m_toolString.m_stringTools[size_t(e)];
        for (int c = 0; c < tool->m_channelCount && c < kMaxToolChannels; ++c) {
            offered.push_back(tool->m_channels[size_t(c)].m_longName);
            flags.push_back(tool->m_channels[size_t(c)].m_flagText);
        }
    }
    std::vector<std::string> chosen;
    if (m_chooseChannels) {
        if (!m_chooseChannels(offered, flags, chosen))
            return false;
    } else {
        CChannelDlg dialog;
        for (size_t i = 0; i < offered.size(); ++i)
            dialog.m_channels.push_back({offered[i], flags[i]});
        dialog.m_sessionPath = m_host.Context().SessionFilePath();
        if (dialog.DoModal(Window()) != IdOk)
            return false;
        chosen = dialog.m_selectedChannels;
    }
    // Cleared only once the choice is accepted, so a cancel returns above with the earlier
    // selection intact.
    m_toolString.m_selectedCount = 0;
    for (const std::string& name : chosen)
        m_toolString.SelectChannel(name);
    return true;
}

// The operator's output file, asked for, then opened once the dialog's
// values are taken; false when cancelled or not opened.
bool CASCIIGenDlg::OpenOutput(const std::string& defaultName, bool appendDate, OutputFile& out) {
    const std::string path = AskOutputPath(defaultName, appendDate);
    if (path.empty())
        return false;
    // The heading and the start time use the offset fields, so text still being edited is taken
    // over here, before either is computed.
    if (HasWindow())
        StoreControls();
    return PrepareOutput(path, out);
}

bool CASCIIGenDlg::PrepareOutput(const std::string& path, OutputFile& out) {
    // The channels come before the file: a Cancel leaves nothing behind.
    if (!ChooseChannels())
        return false;
    // Missing filters are reported but do not stop the conversion.
    if (std::string failure; !m_toolString.LoadChannelFilters(&failure))
        m_host.Messages().PostError(kCodeFilters, kFilterDefinitionNotFound,
                                    inputfile::Said(m_toolString.m_channelFiltersPath, failure), "Message");
    return OpenOutputFile(path, out);
}

// Collects what both file layouts put in their heading. The tool string line and tool lines differ
// between them and are added by the caller. Call it after OpenOutput, which settles the columns
// and the offset.
TimeFileHeading CASCIIGenDlg::Heading() const {
    TimeFileHeading heading;
    heading.binName = m_binTitle;
    heading.toolNames = StringToolNames(m_toolString);
    heading.connectionTime = BinTime::Decode(m_connectionTime.data());
    heading.jobInitialDelay = m_toolString.m_jobInitialDelay;
    heading.subsample = m_toolString.m_subsample;
    heading.offsetLine = OffsetLine();
    JobHeader& job = m_host.Header();
    heading.client = job.m_client;
    heading.well = job.m_well;
    heading.field = job.m_field;
    heading.units = m_host.Units();
    heading.columns = SelectedColumns(m_toolString);
    return heading;
}

// Streams the samples into an output whose heading is already written. DecodePass reads and
// decodes, and each decoded row goes straight to TimeRowWriter, so the log is never held whole in
// memory. The caller supplies the layout's differences: where the records start, how many to drop,
// whether to search for a head, and the first counter.
bool CASCIIGenDlg::WriteRows(OutputFile& out, uint64_t recordsOffset, uint64_t drop, bool headSearch,
                             uint64_t firstCounter, double t0Hours) {
    std::vector<std::string> formats;
    for (int i = 0; i < m_toolString.m_selectedCount && i < CTOOLS::kMaxSelected; ++i)
        formats.push_back(m_toolString.m_channelFormats[size_t(i)]);
    TimeRowWriter rows(out, m_host.Units().time, m_toolString.m_subsample, t0Hours, formats);
    DecodePass pass(m_toolString);
    const uint64_t size = BinFileSize();
    const bool ran = pass.Run(
        m_binFile, {recordsOffset, drop, headSearch, firstCounter},
        [&rows](uint64_t counter, std::span<const double> values) { return rows.Row(counter, values); },
        [this, size](uint64_t position) {
            if (m_onProgress)
                m_onProgress(position, size);
        });
    // Kept for ReportCompletion, which uses it as the number of rows when it works out
    // percentages.
    m_lastCounter = pass.NextCounter();
    // Flushing is done on its own line so that it happens even after a failed pass; inside the
    // condition below it would be skipped.
    const bool flushed = rows.Flush();
    // A LAS has no end mark: a file cut short would read as a shorter log,
    // so only a whole file takes the name.
    if (ran && flushed && out.Finish())
        return true;
    out.Discard();
    ReportNotWritten(out);
    return false;
}

// Reports position 0 of size 1 because the progress handler ignores a size of 0.
void CASCIIGenDlg::ClearProgress() {
    // A bar left full, by this conversion's rows or by an earlier file's,
    // would tell the operator the file was made.
    if (m_onProgress)
        m_onProgress(0, 1);
}

void CASCIIGenDlg::ReportNotWritten(const OutputFile& out) {
    ClearProgress();
    const std::string reason = out.Failure().empty() ? std::string() : " (" + out.Failure() + ")";
    m_host.Messages().PostError(kCodeOutputNotOpened, kBlankText,
                                "The file " + out.Path() + " could not be written completely" + reason + ".",
                                "Message");
}

// Announces the finished file and, if asked, the share of empty records per tool. The last tool of
// the string is left out, as it is from the proposed file name, and so is a tool with no selected
// channel.
void CASCIIGenDlg::ReportCompletion(bool emptyRecordReport, uint64_t rows) {
    MessageSink& messages = m_host.Messages();
    messages.LogAndShowMessage(kCodeCreated, kBlankText, "Ascii File successfully created", "Message");
    messages.LogMessage(0, kBlankText, "ASCII Generator - LAS File Generated: " + m_outTitle);
    if (!emptyRecordReport)
        return;
    std::string lines;
    for (int e = 0; e + 1 < m_toolString.m_stringToolCount; ++e) {
        const xTOOL* tool = m_toolString.m_stringTools[size_t(e)];
        bool owns = false;
        for (int i = 0; i < m_toolString.m_selectedCount; ++i)
            owns = owns || m_toolString.m_channelMap[size_t(i)][0] == e;
        if (!owns)
            continue;
        // With 30 empty records in 1200 rows this is 2.50. The cap keeps the figure at 100 when
        // more empty records were counted than rows, and zero rows give 0 instead of a division by
        // zero.
        const double percent =
            rows > 0 ? std::min(100.0, 100.0 * tool->m_emptyRecordCount / double(rows)) : 0.0;
        lines += tool->m_name + numbers::Format(": %0.2f %% \n", percent);
    }
    if (!lines.empty())
        messages.LogAndShowMessage(kCodeCanErrors, kBlankText, "  CAN errors percentage by Tool: \n" + lines,
                                   "Message");
}

void CASCIIGenDlg::OnCreateAscii() {
    if (m_binFile == nullptr)
        return;
    if (IsVornMFile()) {
        WriteVornMAscii();
        return;
    }
    const std::vector<std::string> names = StringToolNames(m_toolString);
    std::string defaultName;
    // Joins the names except the last: A, B and C propose A_B, to which the connection date is
    // then added.
    for (size_t i = 0; i + 1 < names.size(); ++i)
        defaultName += (i == 0 ? "" : "_") + names[i];
    OutputFile out;
    if (!OpenOutput(defaultName, true, out))
        return;

    // Built only now because OpenOutput has just set the selected channels and stored the offset.
    TimeFileHeading heading = Heading();
    std::string names2;
    for (const std::string& name : names)
        names2 += (names2.empty() ? "" : " - ") + name;
    heading.toolStringLine = "#ToolString: " + names2;
    heading.toolLines = ToolDetailLines(m_toolString, "#");
    // A heading that could not be written ends the conversion before the samples are read, and the
    // partial output is discarded.
    if (!out.Write(m_textOutput ? FormatTimeTextHeader(heading) : FormatTimeLasHeader(heading))) {
        out.Discard();
        ReportNotWritten(out);
        return;
    }
    const int subsample = m_toolString.m_subsample;
    // The number of records that cover 15 counts, rounded up, plus one: a subsample of 1 gives 16,
    // of 4 gives 5, of 15 gives 2. Reading the file refused a subsample of 0, so the division is
    // defined. The same number is passed as records to drop and as first counter, so the rows that
    // remain keep the times they had before the drop.
    const uint64_t k = uint64_t((15 + subsample - 1) / subsample) + 1;
    // Times start 60 s after the initial delay: a delay of 120 s gives 180 / 3600 = 0.05 hours, to
    // which the signed offset is added.
    const double t0 = (m_initialDelay + 60) / 3600.0 + OffsetHours();
    if (!WriteRows(out, kHeaderSize + uint64_t(m_tableSize), k, true, k, t0))
        return;
    ReportCompletion(true, m_lastCounter);
}

void CASCIIGenDlg::WriteVornMAscii() {
    // The proposed name is the BIN title up to its first dot, so run7.a.bin proposes run7. No date
    // is appended.
    const size_t dot = m_binTitle.find('.');
    OutputFile out;
    if (!OpenOutput(dot == std::string::npos ? std::string() : m_binTitle.substr(0, dot), false, out))
        return;
    TimeFileHeading heading = Heading();
    heading.toolStringLine =
        numbers::Format("#ToolString:VORN-M SN: %03d - VIDU-M SN: %i", m_vornMSerial, m_viduMSerial);
    heading.toolLines = {
        numbers::Format("#Well Latitude: %0.4f \n", m_toolString.m_vornM->m_kestrin.GetLatitud())};
    if (!out.Write(FormatTimeLasHeader(heading))) {
        out.Discard();
        ReportNotWritten(out);
        return;
    }
    // Unlike the other layout, no 60 s are added, no records are dropped and the counter starts at
    // 0: a delay of 360 s puts the first row at 0.1 hours plus the offset.
    const double t0 = m_initialDelay / 3600.0 + OffsetHours();
    if (!WriteRows(out, m_samplesOffset, 0, false, 0, t0))
        return;
    ReportCompletion(false, m_lastCounter);
}

// ---------------------------------------------------------------------------
// Overwriting calibrations

bool CASCIIGenDlg::Ask(int code, unsigned stringId) {
    return m_host.Messages().AskQuestionUnlogged(code, stringId, {}, "Message") == 1;
}

// Turns the result of a patch into yes or no and tells the operator about a failure. Callers have
// stored the new values in memory before this point, so a failure loses only the change to the BIN
// file.
bool CASCIIGenDlg::Written(int code, int result) {
    switch (recal::PatchResult(result)) {
    case recal::PatchResult::Written:
        return true;
    case recal::PatchResult::DoesNotFit:
        m_host.Messages().PostError(
            code, kBlankText, "The new values do not fit the binary file; they are used for LAS files only");
        return false;
    case recal::PatchResult::NotOpened:
    case recal::PatchResult::WriteFailed:
        break;
    }
    m_host.Messages().PostError(code, kBlankText, "The binary file could not be written: " + m_binPath);
    return false;
}

// Two outcomes return null, and the caller tells them apart by the path: empty after a cancel,
// filled when the chosen file did not open. The folder is remembered only for a file that opened.
std::FILE* CASCIIGenDlg::OpenCalibrationFile(const std::string& filter, std::string& path,
                                             std::string& failure) {
    path = Ui().GetOpenFileName("Open", m_calibrationsFolder, filter);
    if (path.empty())
        return nullptr;
    std::FILE* file = inputfile::OpenStream(path, "r", CTOOLS::kMaxCalibrationFileBytes, &failure);
    if (file != nullptr)
        m_calibrationsFolder = proposedpath::FolderOf(path);
    return file;
}

void CASCIIGenDlg::OnHurbCal() {
    LoadPressureCalibration();
}

void CASCIIGenDlg::LoadPressureCalibration() {
    if (m_toolString.m_hurb == nullptr)
        return;
    const std::string path =
        Ui().GetOpenFileName("Open", m_calibrationsFolder, "VARDEX calibration files (*.cal);;All files (*)");
    if (path.empty())
        return;
    // Starts from the current coefficients, so a value the file does not supply keeps what the
    // tool already has.
    std::array<double, HurbCalibration::kCount> coefficients = m_toolString.m_hurb->m_calibration.c;
    const recal::HurbCalRead read = recal::ReadHurbCalFile(path, coefficients);
    if (!read.opened) {
        // The reader tells only that the file did not open; the check gives
        // the reason.
        std::string failure;
        inputfile::CanRead(path, &failure);
        m_host.Messages().PostError(kCodeCalNotOpened, kRequestedFileNotOpened,
                                    inputfile::Said(path, failure));
        return;
    }
    m_calibrationsFolder = proposedpath::FolderOf(path);
    // What was read is used even when the file proves incomplete.
    m_toolString.m_hurb->m_calibration.c = coefficients;
    // Returning here skips the question below: such a file may affect the LAS output, but its
    // values are not written into the BIN file.
    if (read.reachedEndOfFile && read.sectionSum != 36) {
        m_host.Messages().PostError(kCodeNotACalFile, kBlankText,
                                    "The requested file is not a valid Calibration file");
        return;
    }
    if (Ask(kCodeAskHurb, kOverwriteCalibrationQuestion) &&
        Written(kCodeAskHurb, int(recal::WriteHurbCalibration(m_binPath, coefficients)))) {
        BuildHeaderSummary();
        LoadControls();
    }
}

void CASCIIGenDlg::OnNibrTempCal() {
    if (m_toolString.m_nibr == nullptr)
        return;
    uint8_t reference = m_runNibrDialog(m_toolString.m_nibr->m_referenceDivisor);
    if (reference == 255)
        reference = 0;
    // Stored before the question, so the reference applies to the next conversion even if the
    // operator declines to change the BIN file.
    m_toolString.m_nibr->m_referenceDivisor = reference;
    if (Ask(kCodeAskNibr, kOverwriteValueQuestion))
        Written(kCodeAskNibr, int(recal::WriteNibrReference(m_binPath, reference)));
}

void CASCIIGenDlg::OnFenqCal() {
    if (m_toolString.m_fenq == nullptr)
        return;
    // The dialog works on copies, so a cancel leaves the tool's gain and count offset as they
    // were.
    double gain = m_toolString.m_fenq->m_gain;
    int16_t countOffset = m_toolString.m_fenq->m_countOffset;
    if (!m_runFenqDialog(gain, countOffset))
        return;
    m_toolString.m_fenq->m_gain = gain;
    m_toolString.m_fenq->m_countOffset = countOffset;
    if (Ask(kCodeAskFenq, kOverwriteValuesQuestion))
        Written(kCodeAskFenq, int(recal::WriteFenqCalibration(m_binPath, gain, countOffset)));
}

// Common path of the three gyro tables: choose a file, open it and let the given CTOOLS reader
// load it. The result is the table length, or 0 for a cancel, a failed open or a refused table, so
// callers go on only from 1 upward. A refusalCode of 0 means that no refusal message is posted
// from here.
int16_t CASCIIGenDlg::LoadGyroTable(const std::string& filter, int openFailureCode, int refusalCode,
                                    int32_t (CTOOLS::*reader)(std::FILE*)) {
    std::string path;
    std::string failure;
    std::FILE* file = OpenCalibrationFile(filter, path, failure);
    if (path.empty())
        return 0;
    if (file == nullptr) {
        m_host.Messages().PostError(openFailureCode, kRequestedFileNotOpened, inputfile::Said(path, failure));
        return 0;
    }
    const int32_t length = (m_toolString.*reader)(file);
    if (length == 0 && refusalCode != 0)
        m_host.Messages().PostError(refusalCode, kRequestedFileNotOpened,
                                    inputfile::Said(path, CTOOLS::kNoCalibrationTable));
    // The clamp guards the narrowing: a length of 40000 becomes 32767, where a plain cast would
    // give -25536 and callers would take the table as not loaded.
    return int16_t(std::clamp<int32_t>(length, 0, INT16_MAX));
}

int16_t CASCIIGenDlg::LoadVornBTable() {
    if (m_toolString.m_vornB == nullptr) {
        // Creating the tools renews the whole set, so they go through PrepareTools again, just as
        // in ReadBinFile.
        m_toolString.CreateTools();
        m_host.PrepareTools(m_toolString);
    }
    return LoadGyroTable("GYRO correction table (*.sct);;All files (*)", kCodeGyroTableNotOpened, 0,
                         &CTOOLS::ReadVornBCalibration);
}

int16_t CASCIIGenDlg::LoadVornCTable() {
    if (m_toolString.m_vornC == nullptr) {
        m_toolString.CreateTools();
        m_host.PrepareTools(m_toolString);
    }
    return LoadGyroTable("GYRO-C correction table (*.sct);;All files (*)", kCodeTableRefused,
                         kCodeTableRefused, &CTOOLS::ReadVornCCalibration);
}

int16_t CASCIIGenDlg::LoadVornMTable() {
    if (m_toolString.m_vornM == nullptr)
        return 0;
    return LoadGyroTable("GYRO correction table (*.sct);;All files (*)", kCodeVornMTableNotOpened,
                         kCodeTableRefused, &CTOOLS::ReadVornMCalibration);
}

void CASCIIGenDlg::WriteGyroTable(const std::vector<double>& block) {
    // A block longer than the file's table region would run over the first
    // sample records: it is refused and serves the LAS files only.
    if (Written(kCodeAskGyroTable, int(recal::WriteGyroTable(m_binPath, m_tableSize, block)))) {
        BuildHeaderSummary();
        LoadControls();
    }
}

void CASCIIGenDlg::OnVornBCal() {
    if (LoadVornBTable() < 1)
        return;
    // The table is already loaded by now. Answering no keeps it for the LAS files made in this
    // session and leaves the BIN file as it is.
    if (Ask(kCodeAskGyroTable, kOverwriteGyroTableQuestion))
        WriteGyroTable(m_toolString.m_vornB->m_calBlock);
}

void CASCIIGenDlg::OnVornCCal() {
    // Both layouts share this button; for a VORN-M file ReadVornMFile gives it another caption,
    // and the click leads to another table and another way of writing it.
    if (IsVornMFile()) {
        RecalibrateVornM();
        return;
    }
    if (LoadVornCTable() < 1)
        return;
    if (Ask(kCodeAskGyroTable, kOverwriteGyroTableQuestion))
        WriteGyroTable(m_toolString.m_vornC->m_calBlock);
}

// The VORN-M table is an item in a list, not a fixed region, so writing it can end in a rebuilt
// file as well as in a failure. Only a rebuild requires the file to be opened again.
void CASCIIGenDlg::RecalibrateVornM() {
    if (LoadVornMTable() < 1)
        return;
    if (Ask(kCodeAskGyroTable, kOverwriteGyroTableQuestion)) {
        std::string failure;
        const recal::VornMTableResult result =
            recal::WriteVornMTable(m_binPath, m_toolString.m_vornM->m_calBlock, &failure);
        if (result == recal::VornMTableResult::Failed) {
            m_host.Messages().PostError(kCodeAskGyroTable, kBlankText,
                                        "The binary file could not be written: " + m_binPath +
                                            (failure.empty() ? std::string() : ": " + failure));
        } else if (result == recal::VornMTableResult::Rebuilt) {
            // The file under the name is a new one; its items moved.
            CloseBinFile();
            std::string failure;
            // If this fails m_binFile stays null: ScanRecords then finds a size of 0 and lists no
            // items, and OnCreateAscii returns at once.
            m_binFile = inputfile::OpenStream(m_binPath, "rb+", inputfile::kNoLimit, &failure);
            if (m_binFile == nullptr)
                m_host.Messages().PostError(kCodeVornMTableNotOpened, kRequestedFileNotOpened,
                                            inputfile::Said(m_binPath, failure));
            ScanRecords();
        }
    }
    BuildHeaderSummary();
    LoadControls();
}

void CASCIIGenDlg::OnLatitude() {
    // Tells which tool supplies the value shown first. The visible VORN-B button is the sign that
    // the file's string contains that tool, since its object alone does not prove it.
    const bool vornB =
        !IsVornMFile() && m_shownButtons.count(kVornBCal) != 0 && m_toolString.m_vornB != nullptr;
    float latitude = 0.0f;
    if (IsVornMFile() && m_toolString.m_vornM != nullptr)
        latitude = float(m_toolString.m_vornM->m_kestrin.GetLatitud());
    else if (vornB)
        latitude = m_toolString.m_vornB->m_latitude;
    else if (m_toolString.m_vornC != nullptr)
        latitude = float(m_toolString.m_vornC->m_kestrin.GetLatitud());
    // Both sides of the comparison are floats that went through the same conversion, so accepting
    // the dialog without an edit compares equal and asks nothing.
    const float before = latitude;
    if (!m_runLatitudeDialog(latitude) || latitude == before)
        return;
    if (IsVornMFile()) {
        if (m_toolString.m_vornM != nullptr)
            m_toolString.m_vornM->m_kestrin.SetLatitud(latitude);
    } else {
        // Both objects get the latitude, whichever of them the string uses, so they can't
        // disagree.
        if (m_toolString.m_vornB != nullptr)
            m_toolString.m_vornB->m_latitude = latitude;
        if (m_toolString.m_vornC != nullptr)
            m_toolString.m_vornC->m_kestrin.SetLatitud(latitude);
    }
    if (Ask(kCodeAskLatitude, kOverwriteLatitudeQuestion))
        Written(kCodeAskLatitude, int(recal::WriteLatitude(m_binPath, IsVornMFile(), latitude)));
    // Refreshed even after a refusal to overwrite, because the latitude in memory has changed and
    // the summary shows it.
    BuildHeaderSummary();
    LoadControls();
}

void CASCIIGenDlg::OnOverwriteConnectionTime() {
    const auto& t = m_connectionTime;
    // The stored bytes run hour, minute, second, day, month, year, while the call wants the year
    // first. The year is a single byte counted from 2000: 23 becomes 2023, and the picked year is
    // reduced the same way below.
    CTime when = utilities::MakeClampedTime(2000 + t[5], t[4], t[3], t[0], t[1], t[2]);
    if (!m_pickConnectionTime(when))
        return;
    const std::array<uint8_t, 6> picked = {uint8_t(when.GetHour()),   uint8_t(when.GetMinute()),
                                           uint8_t(when.GetSecond()), uint8_t(when.GetDay()),
                                           uint8_t(when.GetMonth()),  uint8_t(when.GetYear() - 2000)};
    // Takes effect before the question, so headings and proposed file names use the picked time
    // even when the BIN file keeps the old one.
    m_connectionTime = picked;
    if (Ask(kCodeAskConnectionTime, kOverwriteConnectionTimeQuestion))
        Written(kCodeAskConnectionTime, int(recal::WriteConnectionTime(m_binPath, IsVornMFile(), picked)));
    BuildHeaderSummary();
    LoadControls();
}

void CASCIIGenDlg::OnCancel() {
    CloseBinFile();
    EndDialog(IdCancel);
}

// ---------------------------------------------------------------------------
// The window

void CASCIIGenDlg::BuildWindow(QDialog& window) {
    // The list holds the widgets whose visibility depends on the file read. It is refilled for
    // each window, so pointers into an earlier one must not remain.
    m_controls.clear();
    auto* layout = new QGridLayout(&window);
    m_headerEdit = new QTextEdit(&window);
    m_headerEdit->setReadOnly(true);
    m_headerEdit->setObjectName("headerText");
    layout->addWidget(m_headerEdit, 0, 0, 6, 2);

    auto* create = new QPushButton("Create ASCII", &window);
    create->setObjectName("createAscii");
    QObject::connect(create, &QPushButton::clicked, [this] { OnCreateAscii(); });
    layout->addWidget(create, 6, 0);
    auto* overwrite = new QPushButton("OverWrite Connection Time", &window);
    overwrite->setObjectName("overwriteConnectionTime");
    QObject::connect(overwrite, &QPushButton::clicked, [this] { OnOverwriteConnectionTime(); });
    layout->addWidget(overwrite, 6, 1);

    auto* offset = new QHBoxLayout();
    offset->addWidget(new QLabel("Time Offset:", &window));
    const auto edit = [&](const char* name) {
        auto* e = new QLineEdit(&window);
        e->setObjectName(name);
        e->setAlignment(Qt::AlignCenter);
        e->setMaximumWidth(60);
        return e;
    };
    m_hoursEdit = edit("hours");
    m_minutesEdit = edit("minutes");
    m_secondsEdit = edit("seconds");
    offset->addWidget(m_hoursEdit);
    offset->addWidget(new QLabel(":", &window));
    offset->addWidget(m_minutesEdit);
    offset->addWidget(new QLabel(":", &window));
    offset->addWidget(m_secondsEdit);
    m_negativeBox = new QCheckBox("Negative", &window);
    m_negativeBox->setObjectName("negative");
    offset->addWidget(m_negativeBox);
    layout->addLayout(offset, 7, 0, 1, 2);
    // Stores all the fields, corrects one and writes them back, so 75 typed as minutes turns into
    // 59 on leaving the field. The inner lambda copies the member pointer because it runs long
    // after this call has returned.
    const auto clampOn = [this](QLineEdit* e, void (CASCIIGenDlg::*clamp)()) {
        QObject::connect(e, &QLineEdit::editingFinished, [this, clamp] {
            StoreControls();
            (this->*clamp)();
            LoadControls();
        });
    };
    clampOn(m_hoursEdit, &CASCIIGenDlg::ClampHours);
    clampOn(m_minutesEdit, &CASCIIGenDlg::ClampMinutes);
    clampOn(m_secondsEdit, &CASCIIGenDlg::ClampSeconds);

    auto* calibrations = new QVBoxLayout();
    auto* label = new QLabel("Overwrite Calibrations", &window);
    label->setObjectName("calibrationsLabel");
    calibrations->addWidget(label);
    m_controls.push_back({kCalibrationsLabel, label});
    const std::pair<int, const char*> buttons[] = {{kHurbCal, "HURB CAL"},   {kNibrTempCal, "NIBR TEMP CAL"},
                                                   {kFenqCal, "FENQ CAL"},   {kVornBCal, "VORNB CAL"},
                                                   {kVornCCal, "VORNC CAL"}, {kLatitude, "Latitude"}};
    for (const auto& [id, text] : buttons) {
        auto* button = new QPushButton(text, &window);
        button->setObjectName(QString::number(id));
        // The id is copied into the lambda under a new name, since the loop's own binding is gone
        // when the button is clicked.
        QObject::connect(button, &QPushButton::clicked, [this, control = id] {
            switch (control) {
            case kHurbCal:
                OnHurbCal();
                break;
            case kNibrTempCal:
                OnNibrTempCal();
                break;
            case kFenqCal:
                OnFenqCal();
                break;
            case kVornBCal:
                OnVornBCal();
                break;
            case kVornCCal:
                OnVornCCal();
                break;
            case kLatitude:
                OnLatitude();
                break;
            default:
                break;
            }
        });
        calibrations->addWidget(button);
        m_controls.push_back({id, button});
    }
    // The stretch takes up the free height below, so the buttons that are visible stay together at
    // the top.
    calibrations->addStretch();
    layout->addLayout(calibrations, 0, 2, 6, 1);

    m_progressBar = new QProgressBar(&window);
    m_progressBar->setObjectName("progress");
    m_progressBar->setTextVisible(false);
    layout->addWidget(m_progressBar, 8, 0, 1, 3);
    auto* exit = new QPushButton("Exit", &window);
    exit->setObjectName("exit");
    QObject::connect(exit, &QPushButton::clicked, [this] { OnCancel(); });
    layout->addWidget(exit, 9, 2);

    // Positions are 64-bit and a progress bar takes int, so they are scaled to thousandths: 500000
    // of 2000000 sets 250. The position is capped at 1000, and the 0 of 1 sent by ClearProgress
    // empties the bar.
    m_onProgress = [this](uint64_t position, uint64_t size) {
        if (m_progressBar == nullptr || size == 0)
            return;
        m_progressBar->setRange(0, 1000);
        m_progressBar->setValue(int(std::min<uint64_t>(1000, position * 1000 / size)));
    };
}

bool CASCIIGenDlg::OnInitDialog() {
    // The reader has already told the operator why, so the dialog just closes.
    if (!ReadBinFile()) {
        EndDialog(IdCancel);
        return true;
    }
    LoadControls();
    return true;
}

// Copies the fields to the widgets. Setting a line edit's text from code does not emit
// editingFinished, so the clamping handlers, which call this method, are not triggered again.
void CASCIIGenDlg::LoadControls() {
    if (!HasWindow())
        return;
    m_headerEdit->setPlainText(QString::fromStdString(m_headerText));
    m_hoursEdit->setText(QString::number(m_offsetHours));
    m_minutesEdit->setText(QString::number(m_offsetMinutes));
    m_secondsEdit->setText(QString::fromStdString(numbers::Format("%g", m_offsetSeconds)));
    m_negativeBox->setChecked(m_negativeOffset != 0);
    for (const auto& [id, widget] : m_controls) {
        widget->setVisible(id == kCalibrationsLabel ? m_calibrationsLabelShown
                                                    : m_shownButtons.count(id) != 0);
        if (id == kVornCCal)
            static_cast<QPushButton*>(widget)->setText(QString::fromStdString(m_vornCButtonText));
    }
}

// Takes the text as typed; the ranges are applied by the editingFinished handlers. Without a
// window the fields keep their values, so conversions can run with values set directly.
bool CASCIIGenDlg::StoreControls() {
    if (!HasWindow())
        return true;
    m_offsetHours = int(numbers::ParseLong(m_hoursEdit->text().toStdString()));
    m_offsetMinutes = int(numbers::ParseLong(m_minutesEdit->text().toStdString()));
    m_offsetSeconds = numbers::ParseDouble(m_secondsEdit->text().toStdString());
    m_negativeOffset = m_negativeBox->isChecked() ? 1 : 0;
    return true;
}

// The widgets die with the window that owns them, so the pointers to them are cleared here. The
// progress callback goes too, as it works on the bar of this window.
void CASCIIGenDlg::OnDestroy() {
    m_onProgress = nullptr;
    m_headerEdit = nullptr;
    m_progressBar = nullptr;
    m_hoursEdit = m_minutesEdit = m_secondsEdit = nullptr;
    m_negativeBox = nullptr;
    m_controls.clear();
}
