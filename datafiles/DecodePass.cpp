/*
 * Turns a file of fixed-size binary records into rows of numbers, and such rows into text.
 * BinRecordReader hands out whole records from a buffered window, DecodePass::Run feeds them
 * through the tool model's filter, and EmitRow gives the filtered values and a running counter to
 * a callback. TimeRowWriter::Row accepts the same counter and values, formats each column with its
 * own ValueFormat and gathers the text in a buffer that Flush sends to the output. A false from
 * the callback ends the pass at once.
 */
#include "datafiles/DecodePass.h"

#include "datafiles/TimeLasHeader.h"
#include "datafiles/ToolsRecordDecoder.h"
#include "platform/FixedText.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "platform/TextFile.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/xDALK.h"
#include "toolmodel/xTOOL.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <sys/types.h>

namespace {

constexpr size_t kReadChunk = size_t(1) << 20;

} // namespace

// ---------------------------------------------------------------------------

BinRecordReader::BinRecordReader(std::FILE* file, size_t recordSize)
    : m_file(file), m_recordSize(recordSize) {
    // The size stays at its initial value when the file is null or cannot seek; Next then relies
    // on it to refuse reads past the end.
    if (m_file != nullptr && fseeko(m_file, 0, SEEK_END) == 0) {
        const off_t end = ftello(m_file);
        m_fileSize = end > 0 ? uint64_t(end) : 0;
    }
}

// Makes the bytes from offset to offset + need available in m_buffer. A request inside the current
// window costs no file access; any other replaces the window with one starting at offset.
bool BinRecordReader::Fill(uint64_t offset, size_t need) {
    if (offset >= m_bufferStart && offset + need <= m_bufferStart + m_bufferLength)
        return true;
    // A small file is read whole, never into a buffer larger than it.
    const uint64_t left = m_fileSize > offset ? m_fileSize - offset : 0;
    // need wins over the chunk size, so a record larger than kReadChunk still fits in one window.
    const size_t want = std::max(need, size_t(std::min<uint64_t>(kReadChunk, left)));
    if (m_buffer.size() < want)
        m_buffer.resize(want);
    m_bufferStart = offset;
    // Emptied before the seek, so that a failure cannot leave old bytes passing as the ones at the
    // new offset.
    m_bufferLength = 0;
    if (fseeko(m_file, off_t(offset), SEEK_SET) != 0)
        return false;
    m_bufferLength = std::fread(m_buffer.data(), 1, want, m_file);
    return m_bufferLength >= need;
}

bool BinRecordReader::Next(std::span<uint8_t> out) {
    // The size test refuses a record cut short by the end of the file. On any failure the position
    // stays where it was.
    if (m_file == nullptr || m_recordSize == 0 || out.size() < m_recordSize ||
        m_position + m_recordSize > m_fileSize || !Fill(m_position, m_recordSize))
        return false;
    std::memcpy(out.data(), m_buffer.data() + (m_position - m_bufferStart), m_recordSize);
    m_position += m_recordSize;
    return true;
}

// ---------------------------------------------------------------------------

bool DecodePass::EmitRow(const RowFn& row) {
    // Every value passed on is written by GetFilteredValues first.
    std::array<double, CTOOLS::kMaxSelected> values;
    m_tools.GetFilteredValues(values.data());
    // The count is held to the size of the array, so the span never reaches past values.
    const size_t count = size_t(std::clamp<int>(m_tools.m_selectedCount, 0, CTOOLS::kMaxSelected));
    if (!row(m_counter, std::span<const double>(values.data(), count)))
        return false;
    // Counted only after the callback accepted the row, so m_rows excludes a refused one.
    ++m_counter;
    ++m_rows;
    return true;
}

// Returns false only when the row callback does; a file without usable records gives true and no
// rows.
bool DecodePass::Run(std::FILE* file, const DecodePassPlan& plan, const RowFn& row,
                     const ProgressFn& progress) {
    m_counter = plan.firstCounter;
    m_rows = 0;
    for (int e = 0; e < m_tools.m_stringToolCount && e < CTOOLS::kMaxStringTools; ++e)
        if (xTOOL* tool = m_tools.m_stringTools[size_t(e)]) {
            tool->m_recordEmpty = false;
            tool->m_emptyRecordCount = 0;
        }
    const size_t size = m_tools.m_recordSize;
    if (size == 0)
        return true;
    BinRecordReader reader(file, size);
    std::vector<uint8_t> record(size);
    reader.Seek(plan.recordsOffset);
    // The work is in the loop condition: each Next skips one record, and a file with fewer records
    // ends the loop early.
    for (uint64_t i = 0; i < plan.dropRecords && reader.Next(record); ++i) {
    }

    // The head values are looked for in the last 4 bytes of a record, hence the size test. Voltage
    // and current are searched separately, each over at most kHeadSearchRecords records from the
    // same start, and the reader then goes back so that the decoding below misses none of them.
    if (plan.headSearch && m_tools.m_dalk != nullptr && size >= 4) {
        const uint64_t start = reader.Position();
        const auto head = [&] { return std::span<const uint8_t, 4>(record.data() + size - 4, 4); };
        for (size_t i = 0; i < kHeadSearchRecords && reader.Next(record); ++i)
            if (m_tools.m_dalk->DecodeHeadVoltage(head()))
                break;
        reader.Seek(start);
        for (size_t i = 0; i < kHeadSearchRecords && reader.Next(record); ++i)
            if (m_tools.m_dalk->DecodeHeadCurrent(head()))
                break;
        reader.Seek(start);
    }

    // Into a scratch record, so that the record in hand stays the last one
    // decoded when only erased ones follow.
    std::vector<uint8_t> scratch(size);
    // Skips records made up entirely of 0xFF when the plan asks for it. The swap exchanges the two
    // buffers without copying and is reached only for an accepted record.
    const auto nextWhole = [&] {
        while (reader.Next(scratch))
            if (!plan.skipErased ||
                std::any_of(scratch.begin(), scratch.end(), [](uint8_t b) { return b != 0xFF; })) {
                record.swap(scratch);
                return true;
            }
        return false;
    };
    // Without a single whole record there is nothing to decode: no rows.
    if (!nextWhole())
        return true;
    // The record in hand stays the last whole one read: once the file ends
    // the filter keeps being fed that record, never the bytes of a record
    // the file cuts short.
    bool atEnd = false;
    // Once atEnd is set no more reads are tried, and record keeps its last content for the closing
    // rows.
    const auto next = [&] {
        if (!atEnd && !nextWhole())
            atEnd = true;
    };
    // The filter is primed before the first row and drained after the last record, so that rows
    // and records match. With W = 3 and 10 records, record 0 is decoded four times, then records 1
    // and 2; the main loop emits 7 rows for records 3 to 9, and the last record, decoded 3 more
    // times, gives the other 3.
    const int W = std::clamp<int>(m_tools.m_maxFilterWidth, 0, CTOOLS::kMaxFilterWidth);
    m_tools.m_historyPos = 0;
    for (int i = 0; i < W + 1; ++i)
        m_tools.DecodeRecord(record);
    for (int i = 0; i < W - 1; ++i) {
        next();
        m_tools.DecodeRecord(record);
    }
    // With W = 0 nothing was read ahead: the first record is still in hand and the main loop must
    // emit its row.
    if (W != 0)
        next();

    uint64_t sinceProgress = 0;
    while (!atEnd) {
        m_tools.DecodeRecord(record);
        if (!EmitRow(row))
            return false;
        next();
        // The position includes the record read ahead by next(), so it runs slightly in front of
        // the rows emitted.
        if (progress && ++sinceProgress == kProgressEvery) {
            sinceProgress = 0;
            progress(reader.Position());
        }
    }
    for (int i = 0; i < W; ++i) {
        m_tools.DecodeRecord(record);
        if (!EmitRow(row))
            return false;
    }
    // Ends the progress at the full file size, whatever remainder the counting above left
    // unreported.
    if (progress)
        progress(reader.FileSize());
    return true;
}

// ---------------------------------------------------------------------------

ValueFormat::ValueFormat(const std::string& format) {
    // A refused format is replaced by " %9.3f", which parses into a prefix of one blank, width 9
    // and precision 3.
    const std::string checked = ToolsRecordDecoder::IsValueFormat(format) ? format : " %9.3f";
    size_t i = 0;
    // Literal text up to the conversion; "%%" is one per-cent sign.
    for (; i < checked.size(); ++i) {
        if (checked[i] != '%')
            m_prefix += checked[i];
        else if (i + 1 < checked.size() && checked[i + 1] == '%')
            m_prefix += checked[i++];
        else
            break;
    }
    ++i;
    bool alternate = false;
    for (; i < checked.size() && std::strchr("-+ 0#", checked[i]) != nullptr; ++i) {
        switch (checked[i]) {
        case '-':
            m_left = true;
            break;
        case '+':
            m_sign = '+';
            break;
        case ' ':
            // A plus sign beats a blank in either order, as in printf.
            if (m_sign == 0)
                m_sign = ' ';
            break;
        case '0':
            m_zero = true;
            break;
        default:
            alternate = true;
        }
    }
    for (; i < checked.size() && checked[i] >= '0' && checked[i] <= '9'; ++i)
        m_width = m_width * 10 + (checked[i] - '0');
    // A point without digits after it means precision 0, so m_precision is reset before the digits
    // are read.
    if (i < checked.size() && checked[i] == '.') {
        m_precision = 0;
        for (++i; i < checked.size() && checked[i] >= '0' && checked[i] <= '9'; ++i)
            m_precision = m_precision * 10 + (checked[i] - '0');
    }
    if (i < checked.size() && checked[i] == 'l')
        ++i;
    const char conversion = i < checked.size() ? checked[i] : 'f';
    for (++i; i < checked.size(); ++i) {
        m_suffix += checked[i];
        if (checked[i] == '%' && i + 1 < checked.size() && checked[i + 1] == '%')
            ++i;
    }
    // to_chars gives exactly what printf gives for %f; the other
    // conversions and the alternate form go to printf itself.
    if (conversion != 'f' || alternate)
        m_fallback = checked;
}

// Writes at p without a bounds check and returns the new end; the caller must have MaxLength()
// characters free there.
char* ValueFormat::Append(char* p, double value) const {
    if (!m_fallback.empty()) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        const std::string text = numbers::Format(m_fallback.c_str(), value);
#pragma GCC diagnostic pop
        std::memcpy(p, text.data(), text.size());
        return p + text.size();
    }
    // The literal text around a value is a character or two: copied by hand.
    for (const char c : m_prefix)
        *p++ = c;
    char digits[kMaxDigits];
    char* d = digits;
    // The sign asked for goes in front of the digits and counts towards the width. signbit also
    // catches -0.0, which must not get a plus.
    if (m_sign != 0 && !std::signbit(value))
        *d++ = m_sign;
    const auto result = numbers::FixedToChars(d, digits + sizeof digits, value, m_precision);
    if (result.ec != std::errc{}) {
        std::memcpy(p, "nan", 3);
        p += 3;
        std::memcpy(p, m_suffix.data(), m_suffix.size());
        return p + m_suffix.size();
    }
    const size_t length = size_t(result.ptr - digits);
    // Compared before subtracting, since the unsigned difference would wrap for a text wider than
    // the field. With " %9.3f", 12.5 becomes "12.500": length 6, pad 3.
    const size_t pad = size_t(m_width) > length ? size_t(m_width) - length : 0;
    if (m_left) {
        std::memcpy(p, digits, length);
        std::memset(p + length, ' ', pad);
    } else if (m_zero && std::isfinite(value) && pad > 0) {
        // Zeros go between the sign and the digits.
        const size_t sign = (digits[0] == '-' || digits[0] == '+' || digits[0] == ' ') ? 1 : 0;
        // With "%+08.2f", 3.5 gives "+3.50" and pad 3; the sign goes first, then the zeros, then
        // the rest: "+0003.50".
        std::memcpy(p, digits, sign);
        std::memset(p + sign, '0', pad);
        std::memcpy(p + sign + pad, digits + sign, length - sign);
    } else if (pad <= kShortRun && length <= kShortRun) {
        // Fixed-size moves, done in a few stores where a call per value would
        // cost more than the value; what they write past the text lies in the
        // room MaxLength() asks for, and the next value overwrites it.
        std::memset(p, ' ', kShortRun);
        std::memcpy(p + pad, digits, kShortRun);
    } else {
        std::memset(p, ' ', pad);
        std::memcpy(p + pad, digits, length);
    }
    // Moves on by the real text only, so anything stored beyond it is overwritten.
    p += length + pad;
    for (const char c : m_suffix)
        *p++ = c;
    return p;
}

// ---------------------------------------------------------------------------

TimeRowWriter::TimeRowWriter(OutputFile& out, const TimeUnit& unit, uint8_t subsample, double t0Hours,
                             const std::vector<std::string>& valueFormats)
    : m_out(out), m_time(numbers::Format("%%12.%df", unit.decimals)), m_factor(3600.0 / double(unit.factor)),
      m_step(double(subsample)), m_t0(t0Hours) {
    // The 2 is for the CR LF that Row puts at the end.
    m_rowMax = m_time.MaxLength() + 2;
    for (const std::string& format : valueFormats) {
        // Such a format brings line breaks of its own into the buffer, so Flush must use Write in
        // place of WriteCrLfText.
        if (format.find('\n') != std::string::npos)
            m_crLfOnly = false;
        m_values.emplace_back(format);
        m_rowMax += m_values.back().MaxLength();
    }
    // Starts small and grows to its full size only for a file that fills
    // it: a short file never pays for a megabyte it does not use.
    m_capacity = kFirstBufferSize + m_rowMax;
    m_buffer.reset(new char[m_capacity]);
}

// Doubles the part of the buffer beyond m_rowMax until it reaches kBufferSize, keeping the text
// already gathered; at full size it flushes instead.
bool TimeRowWriter::MakeRoom() {
    if (m_capacity < kBufferSize + m_rowMax) {
        const size_t grown = std::min(kBufferSize, 2 * (m_capacity - m_rowMax)) + m_rowMax;
        std::unique_ptr<char[]> buffer(new char[grown]);
        std::memcpy(buffer.get(), m_buffer.get(), m_used);
        m_buffer = std::move(buffer);
        m_capacity = grown;
        return true;
    }
    return Flush();
}

bool TimeRowWriter::Row(uint64_t counter, std::span<const double> values) {
    // Checked before anything is formatted, because Append does not know where the buffer ends.
    if (m_used + m_rowMax > m_capacity && !MakeRoom())
        return false;
    char* p = m_buffer.get() + m_used;
    // The counter times the step, divided by 15, is in seconds; it is turned into hours, shifted
    // by m_t0 and scaled to the unit. With step 1, m_t0 0 and a unit factor of 60, counter 900
    // gives 60 seconds and is written as 1.
    p = m_time.Append(p, (double(counter) * m_step / 15.0 / 3600.0 + m_t0) * m_factor);
    // Values without a format, and formats without a value, are left out of the row.
    const size_t count = std::min(values.size(), m_values.size());
    for (size_t i = 0; i < count; ++i)
        p = m_values[i].Append(p, values[i]);
    *p++ = '\r';
    *p++ = '\n';
    m_used = size_t(p - m_buffer.get());
    // Text below kBufferSize stays in memory, so the last rows need a Flush to reach the output.
    return m_used < kBufferSize || Flush();
}

bool TimeRowWriter::Flush() {
    // A failure sticks: later calls write nothing more and keep returning false.
    if (m_used > 0 && !m_failed)
        m_failed = !(m_crLfOnly ? m_out.WriteCrLfText(std::string_view(m_buffer.get(), m_used))
                                : m_out.Write(std::string_view(m_buffer.get(), m_used)));
    // Reset even after a failure, so the buffer has room again.
    m_used = 0;
    return !m_failed;
}
