#include "transfer/BinRecalibration.h"

#include "datafiles/BinFile.h"
#include "datafiles/PressureCalFile.h"
#include "platform/Bytes.h"
#include "platform/InputFile.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace recal {

namespace {

constexpr uint64_t kHurbOffset = 64;
constexpr uint64_t kNibrOffset = 305;
constexpr uint64_t kFenqOffset = 306;
constexpr uint64_t kGyroLengthOffset = 310;
constexpr uint64_t kGyroRegionSizeOffset = 318;
constexpr uint64_t kLatitudeOffset = 312;
constexpr uint64_t kVornMLatitudeOffset = 12;
constexpr uint64_t kConnectionTimeOffset = 43;
constexpr uint64_t kVornMConnectionTimeOffset = 0;
constexpr size_t kRecalibratedMarkOffset = 28;
// The conversion keeps the ids of at most this many items.
constexpr size_t kMaxItems = 100;
constexpr size_t kCopyChunk = 64 * 1024;

enum class Road { ToolString, VornM };

void PutDouble(uint8_t* p, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    bytes::PutU32LE(p, uint32_t(bits));
    bytes::PutU32LE(p + 4, uint32_t(bits >> 32));
}

void PutFloat(uint8_t* p, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    bytes::PutU32LE(p, bits);
}

bool ReadFully(int fd, uint64_t offset, uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        offset += uint64_t(n);
        size -= size_t(n);
    }
    return true;
}

bool WriteFully(int fd, uint64_t offset, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        offset += uint64_t(n);
        size -= size_t(n);
    }
    return true;
}

// A .BIN file opened for one patch: its size and header are known before
// anything is written, and it is closed on every path.
class BinFileForPatch {
public:
    BinFileForPatch() = default;
    ~BinFileForPatch() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    BinFileForPatch(const BinFileForPatch&) = delete;
    BinFileForPatch& operator=(const BinFileForPatch&) = delete;

    PatchResult Open(const std::string& path, Road road, int flags = O_RDWR) {
        // Not blocking on a pipe; only a regular file is patched.
        m_fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0)
            return PatchResult::NotOpened;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
            return PatchResult::NotOpened;
        const int fileFlags = ::fcntl(m_fd, F_GETFL);
        if (fileFlags < 0 || ::fcntl(m_fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0)
            return PatchResult::NotOpened;
        m_size = uint64_t(st.st_size);
        if (m_size < m_header.size() || !ReadFully(m_fd, 0, m_header.data(), m_header.size()))
            return PatchResult::DoesNotFit;
        const bool vornM = m_header[binfile::kKindOffset] == binfile::kKindVornM;
        if (vornM != (road == Road::VornM))
            return PatchResult::DoesNotFit;
        return PatchResult::Written;
    }

    // Writes bytes at offset, only when they lie inside the file, and closes
    // it; WriteFailed when the system did not take them all.
    PatchResult Write(uint64_t offset, std::span<const uint8_t> data) {
        if (offset > m_size || data.size() > m_size - offset)
            return PatchResult::DoesNotFit;
        const bool written = WriteFully(m_fd, offset, data.data(), data.size());
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        return written && closed ? PatchResult::Written : PatchResult::WriteFailed;
    }

    int Fd() const { return m_fd; }
    uint64_t Size() const { return m_size; }
    const std::array<uint8_t, binfile::kHeaderSize>& Header() const { return m_header; }

private:
    int m_fd = -1;
    uint64_t m_size = 0;
    std::array<uint8_t, binfile::kHeaderSize> m_header{};
};

PatchResult PatchBytes(const std::string& path, Road road, uint64_t offset, std::span<const uint8_t> data) {
    BinFileForPatch file;
    const PatchResult opened = file.Open(path, road);
    if (opened != PatchResult::Written)
        return opened;
    return file.Write(offset, data);
}

Road RoadOf(bool vornMFile) {
    return vornMFile ? Road::VornM : Road::ToolString;
}

} // namespace

PatchResult WriteHurbCalibration(const std::string& binPath, const std::array<double, 30>& coefficients) {
    std::array<uint8_t, binfile::kHurbCalibrationSize> data{};
    for (size_t i = 0; i < coefficients.size(); ++i)
        PutDouble(data.data() + 8 * i, coefficients[i]);
    return PatchBytes(binPath, Road::ToolString, kHurbOffset, data);
}

PatchResult WriteNibrReference(const std::string& binPath, uint8_t reference) {
    const uint8_t data[1] = {reference};
    return PatchBytes(binPath, Road::ToolString, kNibrOffset, data);
}

PatchResult WriteFenqCalibration(const std::string& binPath, double gain, int16_t countOffset) {
    const double thousandfold = std::trunc(gain * 1000.0);
    if (!std::isfinite(thousandfold) || thousandfold < INT16_MIN || thousandfold > INT16_MAX)
        return PatchResult::DoesNotFit;
    uint8_t data[4] = {};
    bytes::PutU16LE(data, uint16_t(int16_t(thousandfold)));
    bytes::PutU16LE(data + 2, uint16_t(countOffset));
    return PatchBytes(binPath, Road::ToolString, kFenqOffset, data);
}

PatchResult WriteGyroTable(const std::string& binPath, int tableSize, std::span<const double> block) {
    if (block.empty() || block.size() > size_t(INT16_MAX) || tableSize <= 0 ||
        block.size() * sizeof(double) > size_t(tableSize))
        return PatchResult::DoesNotFit;
    BinFileForPatch file;
    const PatchResult opened = file.Open(binPath, Road::ToolString);
    if (opened != PatchResult::Written)
        return opened;
    // The region is the one the file itself says it has: the records follow
    // it, and a size from anywhere else could reach into them.
    const auto& header = file.Header();
    if (bytes::U16LE(header.data() + kGyroRegionSizeOffset) != unsigned(tableSize))
        return PatchResult::DoesNotFit;

    // One write from the length field to the end of the region, with the
    // latitude and the region size between them as they are.
    std::vector<uint8_t> data(binfile::kHeaderSize - kGyroLengthOffset + size_t(tableSize), 0);
    std::copy(header.begin() + kGyroLengthOffset, header.end(), data.begin());
    bytes::PutU16LE(data.data(), uint16_t(block.size()));
    uint8_t* region = data.data() + (binfile::kHeaderSize - kGyroLengthOffset);
    for (size_t i = 0; i < block.size(); ++i)
        PutDouble(region + 8 * i, block[i]);
    return file.Write(kGyroLengthOffset, data);
}

PatchResult WriteLatitude(const std::string& binPath, bool vornMFile, float latitude) {
    if (!std::isfinite(latitude))
        return PatchResult::DoesNotFit;
    uint8_t data[4] = {};
    PutFloat(data, latitude);
    return PatchBytes(binPath, RoadOf(vornMFile), vornMFile ? kVornMLatitudeOffset : kLatitudeOffset, data);
}

PatchResult WriteConnectionTime(const std::string& binPath, bool vornMFile,
                                const std::array<uint8_t, 6>& hhmmssddMMyy) {
    const auto& t = hhmmssddMMyy;
    if (t[0] > 23 || t[1] > 59 || t[2] > 59 || t[3] < 1 || t[3] > 31 || t[4] < 1 || t[4] > 12 || t[5] > 99)
        return PatchResult::DoesNotFit;
    return PatchBytes(binPath, RoadOf(vornMFile),
                      vornMFile ? kVornMConnectionTimeOffset : kConnectionTimeOffset, t);
}

// --- VORN-M calibration item ---------------------------------------------------

RebuildFileOps RebuildFileOps::Default() {
    RebuildFileOps ops;
    ops.write = [](OutputFile& file, const uint8_t* data, size_t size) {
        return size == 0 || file.WriteCrLfText(std::string_view(reinterpret_cast<const char*>(data), size));
    };
    return ops;
}

namespace {

struct ItemHead {
    uint64_t offset = 0;
    uint16_t length = 0;
    uint16_t id = 0;
};

// The items from 320 as the conversion lists them: at most 100, up to the
// end item, whose samples follow its header whatever its length says. Empty
// when the walk meets no end item: the file ends inside an item or before one.
std::vector<ItemHead> ScanItems(int fd, uint64_t size) {
    std::vector<ItemHead> items;
    uint64_t at = binfile::kHeaderSize;
    while (items.size() < kMaxItems && size - at >= binfile::kItemHeaderSize) {
        uint8_t head[binfile::kItemHeaderSize] = {};
        if (!ReadFully(fd, at, head, sizeof head))
            break;
        const ItemHead item{at, bytes::U16LE(head), bytes::U16LE(head + 2)};
        items.push_back(item);
        if (item.id == RECORD_END)
            return items;
        if (item.length > size - at - binfile::kItemHeaderSize)
            break;
        at += binfile::kItemHeaderSize + item.length;
    }
    return {};
}

// The new file of a rebuild, written by the shared writer beside the
// original (or the file a link leads to) and stored under its name only
// when whole; it takes the original's mode. Every write is checked.
class RebuiltFile {
public:
    explicit RebuiltFile(const RebuildFileOps& ops) : m_ops(ops) {}

    bool Create(const std::string& path) {
        m_ok = m_out.Open(path);
        return m_ok;
    }
    bool Put(std::span<const uint8_t> data) {
        m_ok = m_ok && m_ops.write(m_out, data.data(), data.size());
        return m_ok;
    }
    // Copies bytes [from, to) of the source.
    bool Copy(int source, uint64_t from, uint64_t to) {
        std::vector<uint8_t> chunk(size_t(std::min<uint64_t>(kCopyChunk, to - from)));
        while (m_ok && from < to) {
            const size_t n = size_t(std::min<uint64_t>(chunk.size(), to - from));
            m_ok = ReadFully(source, from, chunk.data(), n) && Put(std::span(chunk.data(), n));
            from += n;
        }
        return m_ok;
    }
    // Brings the content to the disk and gives it the original's name.
    bool Replace() {
        m_ok = m_ok && m_out.Finish();
        if (!m_ok)
            m_out.Discard();
        return m_ok;
    }
    std::string Failure() const {
        return m_out.Failure().empty() ? std::string("The file could not be written") : m_out.Failure();
    }

private:
    const RebuildFileOps& m_ops;
    OutputFile m_out;
    bool m_ok = true;
};

} // namespace

VornMTableResult WriteVornMTable(const std::string& binPath, std::span<const double> values,
                                 std::string* failure) {
    return WriteVornMTable(binPath, values, RebuildFileOps::Default(), failure);
}

VornMTableResult WriteVornMTable(const std::string& binPath, std::span<const double> values,
                                 const RebuildFileOps& ops, std::string* failure) {
    // The item's length and byte count are 16-bit.
    constexpr size_t kMaxValues = (UINT16_MAX - binfile::kItemHeaderSize) / 4;
    if (values.empty() || values.size() > kMaxValues)
        return VornMTableResult::Failed;
    std::vector<float> floats(values.size());
    std::transform(values.begin(), values.end(), floats.begin(), [](double v) { return float(v); });

    BinFileForPatch file;
    if (file.Open(binPath, Road::VornM) != PatchResult::Written)
        return VornMTableResult::Failed;
    const std::vector<ItemHead> items = ScanItems(file.Fd(), file.Size());
    // At least the information block, the calibration item and the end item.
    if (items.size() < 3)
        return VornMTableResult::Failed;
    // The first item is the tool's information block; the calibration item is
    // the first one with its id behind it.
    const auto calibration = std::find_if(items.begin() + 1, items.end() - 1,
                                          [](const ItemHead& item) { return item.id == RECORD_CALIBRATION; });
    if (calibration == items.end() - 1)
        return VornMTableResult::Failed;

    const std::vector<uint8_t> item = EncodeCalibrationItem(floats);
    if (item.size() - binfile::kItemHeaderSize <= calibration->length) {
        // The new count and values over the old ones; the old item's length
        // and the bytes after the new values stay.
        const auto payload = std::span(item).subspan(binfile::kItemHeaderSize, item.size() - 6);
        return file.Write(calibration->offset + binfile::kItemHeaderSize, payload) == PatchResult::Written
                   ? VornMTableResult::InPlace
                   : VornMTableResult::Failed;
    }

    RebuiltFile rebuilt(ops);
    if (!rebuilt.Create(binPath)) {
        if (failure)
            *failure = rebuilt.Failure();
        return VornMTableResult::Failed;
    }
    auto header = file.Header();
    header[kRecalibratedMarkOffset] = binfile::kRecalibratedMark;
    rebuilt.Put(header);
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it == calibration) {
            rebuilt.Put(item);
        } else if (it->id == RECORD_END) {
            rebuilt.Put(EncodeEndItem());
            rebuilt.Copy(file.Fd(), it->offset + binfile::kItemHeaderSize, file.Size());
        } else {
            rebuilt.Copy(file.Fd(), it->offset, it->offset + binfile::kItemHeaderSize + it->length);
        }
    }
    if (rebuilt.Replace())
        return VornMTableResult::Rebuilt;
    if (failure)
        *failure = rebuilt.Failure();
    return VornMTableResult::Failed;
}

// --- Pressure calibration file -------------------------------------------------

namespace {

struct CalSection {
    std::string_view marker;
    size_t first; // coefficient index of its first number
    size_t count;
    int weight; // added to the section sum
};

constexpr CalSection kCalSections[] = {
    {"&PRESSURE_COEFFICIENTS", 0, 20, 11},
    {"&TEMP_COEFFICIENTS", 20, 4, 12},
    {"&AUXILIAR_COEFFICIENTS", 24, 6, 13},
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

HurbCalRead ReadHurbCalFile(const std::string& path, std::array<double, 30>& coefficients) {
    HurbCalRead read;
    // The bound is checked below, on what is read.
    std::FILE* in = inputfile::OpenStream(path, "rb");
    if (!in)
        return read;
    read.opened = true;
    // One byte past the limit tells a file that is too large.
    std::string text(PressureCalFile::kMaxFileSize + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), in));
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    const auto notACalibrationFile = [&read] {
        read.sectionSum = 0;
        read.reachedEndOfFile = true;
        return read;
    };
    if (failed || text.size() > PressureCalFile::kMaxFileSize)
        return notACalibrationFile();

    bool sectionRead[std::size(kCalSections)] = {};
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t eol = text.find('\n', pos);
        const size_t next = eol == std::string::npos ? text.size() : eol + 1;
        std::string_view line(text.data() + pos, next - pos);
        pos = next;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line == "&END")
            return read;
        const auto section = std::find_if(std::begin(kCalSections), std::end(kCalSections),
                                          [&](const CalSection& s) { return line == s.marker; });
        if (section == std::end(kCalSections))
            continue;
        for (size_t i = 0; i < section->count; ++i) {
            while (pos < text.size() && IsBlank(text[pos]))
                ++pos;
            size_t end = pos;
            while (end < text.size() && !IsBlank(text[end]))
                ++end;
            const std::optional<double> value =
                numbers::ParseDoubleStrict(std::string_view(text.data() + pos, end - pos));
            if (!value)
                return notACalibrationFile();
            coefficients[section->first + i] = *value;
            pos = end;
        }
        const size_t index = size_t(section - std::begin(kCalSections));
        if (!sectionRead[index])
            read.sectionSum += section->weight;
        sectionRead[index] = true;
        // The rest of the line of the last number is no marker line.
        const size_t rest = text.find('\n', pos);
        pos = rest == std::string::npos ? text.size() : rest + 1;
    }
    read.reachedEndOfFile = true;
    return read;
}

} // namespace recal
