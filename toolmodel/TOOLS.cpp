/*
 * Turns a head's module map into a tool string and decodes its records into channel values.
 * CreateTools makes the module objects, the string points at them in record order, and
 * SelectChannel notes where each chosen channel's block starts. LoadChannelFilters then sets a
 * width for each selected channel, so it must follow the selection. DecodeRecord puts one value
 * per channel into a ring, and GetFilteredValues averages around a slot that lies behind the
 * newest one. Calibration readers at the end hand their data to the module objects.
 */
#include "toolmodel/TOOLS.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/Bytes.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/TextFile.h"
#include "toolmodel/ToolTables.h"
#include "toolmodel/xDALK.h"
#include "toolmodel/xFENQ.h"
#include "toolmodel/xHURB.h"
#include "toolmodel/xJOXL.h"
#include "toolmodel/xNIBR.h"
#include "toolmodel/xVORNB.h"
#include "toolmodel/xVORNC.h"
#include "toolmodel/xVORNM.h"

namespace {

constexpr unsigned kInvalidToolString = 160;
constexpr unsigned kBlankText = 129;
constexpr uint8_t kErasedByte = 0xFE;
// A module with a longer record takes several map entries at consecutive addresses: 20 bytes at
// address a are listed as (a, 8), (a+1, 8), (a+2, 4).
constexpr int kBusBlockSize = 8;

// How a module's block is handed to its decoder; every decoder call goes
// through here so that the block's length is always known at this point.
std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    size_t i = 0;
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (i < text.size()) {
        while (i < text.size() && blank(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !blank(text[i]))
            ++i;
        if (i > start)
            tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

std::string WithoutBlanks(std::string name) {
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

} // namespace

// ---------------------------------------------------------------------------
// ChannelFilters.txt

ChannelFilterFile ParseChannelFilters(std::string_view text) {
    ChannelFilterFile file;
    const std::vector<std::string_view> tokens = Tokens(text);
    size_t i = 0;
    while (i < tokens.size() && tokens[i] != "&START")
        ++i;
    if (i == tokens.size())
        return file;
    file.hasStart = true;
    ++i;
    // The mark counts only directly after &START; anywhere else it is read as a channel name.
    if (i < tokens.size() && tokens[i] == "V1.t") {
        file.inSeconds = true;
        ++i;
    }
    std::unordered_map<std::string_view, bool> seen;
    // The index moves by one token, not by a pair, so values are tried as names too: "A 3 B 5"
    // gives A 3, 3 0, B 5 and 5 0. The extra entries do no harm unless a channel is called by such
    // a number. A last token without a successor gets 0.
    for (; i < tokens.size(); ++i) {
        // Any token may be a channel's name; the first entry of a name wins.
        if (!seen.emplace(tokens[i], true).second)
            continue;
        double x = 0.0;
        if (i + 1 < tokens.size()) {
            size_t used = 0;
            // Read as the single-precision number the file was written as.
            const double parsed = numbers::ParseDouble(tokens[i + 1], '.', &used);
            if (used > 0)
                x = double(float(parsed));
        }
        file.entries.emplace_back(std::string(tokens[i]), x);
    }
    return file;
}

int ChannelFilterFile::WidthFor(const std::string& longName, uint8_t subsample) const {
    if (!hasStart)
        return 0;
    // File names are single tokens and hold no blanks, so the channel's long name is compared
    // without its spaces.
    const std::string name = WithoutBlanks(longName);
    const auto entry =
        std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; });
    if (entry == entries.end())
        return 0;
    // Widths in seconds become records; a job without a subsample keeps them.
    const double scale = inSeconds && subsample != 0 ? 15.0 / subsample : 1.0;
    // The subsample is in 1/15 s, so 15 / subsample is records per second: 0.5 s at subsample 3 is
    // 2.5 records, rounded up to 3.
    const double width = std::ceil(entry->second * scale);
    // A negative or unreadable width means no filter.
    if (!std::isfinite(width) || width <= 0.0)
        return 0;
    // Compared as a double before the cast, since a huge width would not fit an int.
    return width > CTOOLS::kMaxFilterWidth ? CTOOLS::kMaxFilterWidth : int(width);
}

// ---------------------------------------------------------------------------
// Construction and the tool objects

CTOOLS::CTOOLS() = default;

CTOOLS::CTOOLS(MessageSink& messages) : m_messages(&messages) {}

CTOOLS::~CTOOLS() {
    DeleteTools();
}

// The module objects are owned here; m_toolByType holds second pointers to them and is cleared as
// well. The string's pointers are left alone, so a caller that goes on using the object must also
// call ClearString, as CreateTools does.
void CTOOLS::DeleteTools() {
    delete m_fenq;
    delete m_vornB;
    delete m_vornC;
    delete m_vornM;
    delete m_joxl;
    delete m_hurb;
    delete m_nibr;
    delete m_dalk;
    m_fenq = nullptr;
    m_vornB = nullptr;
    m_vornC = nullptr;
    m_vornM = nullptr;
    m_joxl = nullptr;
    m_hurb = nullptr;
    m_nibr = nullptr;
    m_dalk = nullptr;
    m_toolByType.fill(nullptr);
}

void CTOOLS::CreateTools() {
    DeleteTools();
    // The string points at the old objects; it is emptied rather than left
    // dangling until the caller rebuilds it.
    ClearString();
    m_fenq = new xFENQ;
    m_vornB = new xVORNB;
    m_vornC = new xVORNC;
    m_vornM = new xVORNM;
    m_joxl = new xJOXL;
    m_hurb = new xHURB;
    m_nibr = new xNIBR;
    m_dalk = new xDALK;
    // Indexed by ToolType, so the order must follow that enumeration, not the order of creation
    // above: the VORN-M comes last, after the head.
    m_toolByType = {m_fenq, m_vornB, m_vornC, m_joxl, m_hurb, m_nibr, m_dalk, m_vornM};
    // The new object knows nothing of a converter set earlier, so the remembered one is passed on.
    m_hurb->SetPressureConverter(m_pressureConverter);
}

void CTOOLS::SetPressureConverter(PressureConverter* converter) {
    m_pressureConverter = converter;
    if (m_hurb)
        m_hurb->SetPressureConverter(converter);
}

const DisplayUnits& CTOOLS::Units() const {
    // Shared fallback for when no units were set; being static, it can be returned by reference.
    static const DisplayUnits stored = DisplayUnits::AsStored();
    return m_units != nullptr ? *m_units : stored;
}

// ---------------------------------------------------------------------------
// The tool string

void CTOOLS::ClearString() {
    // The channel selection is kept, so its entries may point past the new string; DecodeRecord
    // and LoadChannelFilters check for that.
    m_recordSize = 0;
    m_stringToolCount = 0;
    m_stringSlotCount = 0;
    m_stringTools.fill(nullptr);
}

CTOOLS::MapResult CTOOLS::RefuseMap(MapResult result) {
    if (m_messages) {
        // A full string is posted under the code for an unknown module, while the caller still
        // gets MapStringFull.
        const int code = result == MapStringFull ? int(MapUnknownModule) : int(result);
        m_messages->PostError(code, kInvalidToolString, {}, "Message");
    }
    return result;
}

ModuleMapReading ReadModuleMap(std::span<const uint8_t> map) {
    ModuleMapReading reading;
    // A refused reading keeps the types and slots counted up to the stop, including the module
    // whose blocks did not fit.
    const auto stop = [&](CTOOLS::MapResult result) {
        reading.result = result;
        return reading;
    };
    // Only whole pairs inside the map's 32 bytes are read.
    const size_t pairs = std::min(map.size(), size_t(CTOOLS::kModuleMapBytes)) / 2;
    // Pairs past the end read as address 0, the same as the map's end mark.
    const auto address = [&](size_t p) { return p < pairs ? map[2 * p] : uint8_t(0); };
    const auto length = [&](size_t p) { return p < pairs ? map[2 * p + 1] : uint8_t(0); };

    size_t p = 0;
    while (p < pairs && address(p) != 0) {
        // Neither the head itself nor a VORN-M ever hangs below a DALK head.
        int type = 0;
        // This relies on the type order: the types allowed below the head come before TOOL_DALK,
        // so reaching it means that no address matched.
        while (type < TOOL_DALK && g_toolAddresses[size_t(type)] != address(p))
            ++type;
        if (type == TOOL_DALK)
            return stop(CTOOLS::MapUnknownModule);
        if (reading.types.size() >= size_t(CTOOLS::kMaxModulesBelowHead))
            return stop(CTOOLS::MapStringFull);
        const int R = g_toolRecordSizes[size_t(type)];
        reading.types.push_back(ToolType(type));
        ++reading.slotCount;

        // A long record may be listed as one entry with its full length, or in blocks. For records
        // of up to 8 bytes the listed length is not checked.
        if (R > kBusBlockSize && length(p) != R) {
            uint8_t expected = g_toolAddresses[size_t(type)];
            int remaining = R;
            // For 20 bytes this takes two blocks of 8 and leaves 4, which the check after the loop
            // expects at the third address. With the one counted above, slotCount becomes 3, the
            // number of entries used. The loop stops at 8 or less, so 16 bytes are one block here
            // and a last one of 8.
            do {
                if (p >= pairs || address(p) != expected || length(p) != kBusBlockSize)
                    return stop(CTOOLS::MapBadContinuation);
                ++reading.slotCount;
                remaining -= kBusBlockSize;
                ++expected;
                ++p;
            } while (remaining > kBusBlockSize);
            if (p >= pairs || address(p) != expected || length(p) != remaining)
                return stop(CTOOLS::MapBadLastBlock);
        }
        // Steps past the module's last or only entry; the block loop leaves p on that last block.
        ++p;
    }
    return reading;
}

CTOOLS::MapResult CTOOLS::SetToolStringFromMap(std::span<const uint8_t> map) {
    ClearString();
    // CreateTools makes all module objects together, so one null pointer here means that none
    // exist.
    if (m_toolByType[TOOL_FENQ] == nullptr)
        return RefuseMap(MapUnknownModule);
    const ModuleMapReading reading = ReadModuleMap(map);
    // The modules read before a fault go into the string even when the map is refused, so callers
    // must check the result.
    for (ToolType type : reading.types) {
        m_stringTools[m_stringToolCount++] = m_toolByType[type];
        m_recordSize = uint8_t(m_recordSize + m_toolByType[type]->m_recordSize);
    }
    m_stringSlotCount = uint8_t(reading.slotCount);
    return reading.result == MapOk ? MapOk : RefuseMap(reading.result);
}

CTOOLS::MapResult CTOOLS::SetToolStringFromStoredMap(std::span<const uint8_t> map) {
    // A stored map may list the head, which ReadModuleMap refuses as unknown. The entries before
    // it are copied out, the head is appended afterwards, and anything behind it is dropped.
    std::array<uint8_t, kModuleMapBytes> below{};
    const size_t bytes = std::min(map.size(), below.size());
    bool head = false;
    for (size_t p = 0; p + 1 < bytes && map[p] != 0; p += 2) {
        if (map[p] == g_toolAddresses[TOOL_DALK]) {
            head = true;
            break;
        }
        below[p] = map[p];
        below[p + 1] = map[p + 1];
    }
    const MapResult result = SetToolStringFromMap(below);
    if (result == MapOk && head && !AppendTool(TOOL_DALK))
        return RefuseMap(MapUnknownModule);
    return result;
}

void CTOOLS::SetVornMString() {
    ClearString();
    if (m_toolByType[TOOL_VORNM] == nullptr)
        return;
    // Set directly because the map reader does not accept a VORN-M.
    m_stringTools[0] = m_toolByType[TOOL_VORNM];
    m_stringToolCount = 1;
    m_stringSlotCount = 1;
    m_recordSize = m_stringTools[0]->m_recordSize;
}

bool CTOOLS::AppendTool(ToolType type) {
    // The sum is formed as an int, so a string that would pass 255 bytes is refused before
    // m_recordSize, a single byte, can wrap.
    if (m_stringToolCount >= kMaxStringTools || type >= kToolTypeCount || m_toolByType[type] == nullptr ||
        m_recordSize + m_toolByType[type]->m_recordSize > 255)
        return false;
    m_stringTools[m_stringToolCount++] = m_toolByType[type];
    m_recordSize = uint8_t(m_recordSize + m_toolByType[type]->m_recordSize);
    return true;
}

std::array<uint8_t, CTOOLS::kModuleMapBytes> CTOOLS::ModuleMap() const {
    // Starts as zeros, so the unused rest reads as the end mark.
    std::array<uint8_t, kModuleMapBytes> map{};
    size_t at = 0;
    int count = m_stringToolCount;
    // The head is left out, as it has no entry in the map of modules below it. It is recognised
    // only as the last tool.
    if (count > 0 && m_stringTools[count - 1] == m_toolByType[TOOL_DALK])
        --count;
    for (int e = 0; e < count; ++e) {
        const xTOOL* tool = m_stringTools[e];
        int remaining = tool->m_recordSize;
        uint8_t address = tool->m_address;
        do {
            // When the map is full the rest is cut, possibly in the middle of a module.
            if (at + 2 > map.size())
                return map;
            map[at++] = address++;
            map[at++] = uint8_t(std::min(remaining, kBusBlockSize));
            remaining -= kBusBlockSize;
        } while (remaining > 0);
    }
    return map;
}

// ---------------------------------------------------------------------------
// Channel selection and decoding

uint8_t CTOOLS::SelectChannel(std::string longName) {
    // The result is 0 when the channel was added and 1 when the selection is full or no module has
    // the name. The first match in string order wins.
    if (m_selectedCount >= kMaxSelected)
        return 1;
    int offset = 0;
    for (int e = 0; e < m_stringToolCount; ++e) {
        const xTOOL* tool = m_stringTools[e];
        for (int b = 0; b < tool->m_channelCount && b < kMaxToolChannels; ++b) {
            const xCHANNEL& channel = tool->m_channels[b];
            if (channel.m_longName != longName)
                continue;
            m_channelMap[m_selectedCount] = {uint8_t(e), uint8_t(b), uint8_t(offset)};
            // Pressure takes the format of the display units in force, since its number of digits
            // depends on the unit shown.
            m_channelFormats[m_selectedCount] =
                channel.m_unitHeader == "press" ? Units().pressureFormat : channel.m_format;
            ++m_selectedCount;
            return 0;
        }
        // The sum of the record sizes before a module is the offset of its block in the record.
        offset += tool->m_recordSize;
    }
    return 1;
}

uint8_t CTOOLS::DecodeRecord(std::span<const uint8_t> record) {
    const size_t size = std::min<size_t>(m_recordSize, record.size());
    // Four erased bytes at the end of a complete record mark the end of the data. This returns
    // before the ring or any flag is touched.
    if (m_recordSize >= 4 && size == m_recordSize &&
        std::all_of(record.begin() + (size - 4), record.begin() + size,
                    [](uint8_t b) { return b == kErasedByte; }))
        return kEndMarker;

    for (int e = 0; e < m_stringToolCount; ++e) {
        m_stringTools[e]->m_recordEmpty = false;
        m_stringTools[e]->m_newRecord = true;
    }

    const DisplayUnits& units = Units();
    const int slot = std::clamp(m_historyPos, 0, kRingSize - 1);
    const int previous = slot == 0 ? kRingSize - 1 : slot - 1;
    for (int i = 0; i < m_selectedCount && i < kMaxSelected; ++i) {
        const auto [e, b, offset] = m_channelMap[i];
        auto& history = m_history[i];
        // Whenever there is no new value, the channel repeats its previous one, so the filter has
        // no gap to average over.
        if (e >= m_stringToolCount) {
            history[slot] = history[previous];
            continue;
        }
        xTOOL& tool = *m_stringTools[e];
        // A record cut short counts as empty for the modules whose block is incomplete; earlier
        // blocks are still decoded.
        if (size_t(offset) + tool.m_recordSize > record.size()) {
            tool.m_recordEmpty = true;
            history[slot] = history[previous];
            continue;
        }
        const std::span<const uint8_t> block = record.subspan(offset, tool.m_recordSize);
        if (tool.IsEmptyRecord(block)) {
            tool.m_recordEmpty = true;
            history[slot] = history[previous];
            continue;
        }
        const double v = tool.GetChannelValue(b, block);
        if (std::isnan(v))
            history[slot] = history[previous];
        else if (b < kMaxToolChannels && tool.m_channels[b].m_unit == "deg")
            history[slot] = units.ShownTemperature(v);
        else
            history[slot] = v;
    }

    // Moves once per record for all channels together, so that a slot holds values of the same
    // record in each history.
    m_historyPos = slot + 1 > kRingSize - 1 ? 0 : slot + 1;

    uint8_t empty = 0;
    // Counted per module, not per channel. The flag is set only through a selected channel, so a
    // module without one never counts as empty.
    for (int e = 0; e < m_stringToolCount; ++e) {
        if (m_stringTools[e]->m_recordEmpty) {
            ++m_stringTools[e]->m_emptyRecordCount;
            ++empty;
        }
    }
    return empty;
}

uint8_t CTOOLS::GetFilteredValues(double* out) {
    const auto wrap = [](int index) { return ((index % kRingSize) + kRingSize) % kRingSize; };
    const int W = std::clamp(m_maxFilterWidth, 0, kMaxFilterWidth);
    // m_historyPos is the slot to be written next, so the newest value is one before it, and the
    // centre lies W before that. With W 3 and position 10 the centre is 6: a channel of width 3
    // averages slots 3 to 9, one of width 1 slots 5 to 7. The shared centre keeps all outputs on
    // the same record, W records behind the newest.
    const int c = wrap(m_historyPos - W - 1);
    for (int i = 0; i < m_selectedCount && i < kMaxSelected; ++i) {
        const int N = std::clamp(m_filterWidth[i], 0, kMaxFilterWidth);
        const auto& history = m_history[i];
        double sum = history[c];
        for (int j = 1; j <= N; ++j)
            sum += history[wrap(c + j)] + history[wrap(c - j)];
        // A width of 0 gives the centre value itself. out needs room for each selected channel.
        out[i] = sum / (2 * N + 1);
    }
    return 0;
}

uint8_t CTOOLS::LoadChannelFilters(std::string* failure) {
    // Widths are stored by selection index and any history belongs to the old selection, so both
    // are reset first. If the file can't be read, the widths stay 0 and values pass unfiltered.
    m_filterWidth.fill(0);
    for (auto& row : m_history)
        row.fill(0.0);
    std::string text;
    if (!textfile::ReadAll(m_channelFiltersPath, text, ChannelFilterFile::kMaxBytes, failure)) {
        m_maxFilterWidth = 0;
        return 0;
    }
    const ChannelFilterFile file = ParseChannelFilters(text);
    int widest = 0;
    for (int i = 0; i < m_selectedCount && i < kMaxSelected; ++i) {
        const auto [e, b, offset] = m_channelMap[i];
        if (e >= m_stringToolCount || b >= kMaxToolChannels)
            continue;
        m_filterWidth[i] = file.WidthFor(m_stringTools[e]->m_channels[b].m_longName, m_subsample);
        widest = std::max(widest, m_filterWidth[i]);
    }
    // The widest filter sets the delay of all channels in GetFilteredValues.
    m_maxFilterWidth = widest;
    return 1;
}

// ---------------------------------------------------------------------------
// Calibrations

void CTOOLS::PostCalibrationRefusal(const std::string& message) {
    if (m_messages)
        m_messages->PostError(0, kBlankText, message, "Message");
}

int32_t CTOOLS::ReadVornBCalibration(std::FILE* file) {
    if (m_vornB == nullptr)
        return 0;
    const CalibrationResult r = m_vornB->ReadCalibrationFile(file);
    if (!r.Ok())
        PostCalibrationRefusal(r.message);
    return m_vornB->CalBlockLength();
}

int32_t CTOOLS::ReadVornCCalibration(std::FILE* file) {
    if (m_vornC == nullptr)
        return 0;
    const CalibrationResult r = m_vornC->ReadCalibrationFile(file);
    // A refused file and a missing object both give 0, but only the refusal posts a message.
    if (!r.Ok()) {
        PostCalibrationRefusal(r.message);
        return 0;
    }
    return m_vornC->CalBlockLength();
}

int32_t CTOOLS::ReadVornMCalibration(std::FILE* file) {
    if (m_vornM == nullptr)
        return 0;
    const CalibrationResult r = m_vornM->ReadCalibrationFile(file);
    if (!r.Ok()) {
        PostCalibrationRefusal(r.message);
        return 0;
    }
    return m_vornM->CalBlockLength();
}

void CTOOLS::SetHurbCalibration(std::span<const uint8_t> block) {
    if (m_hurb == nullptr)
        return;
    // A block that can't be read leaves the calibration in use as it was, without a message.
    if (const auto calibration = HurbCalibration::FromBytes(block))
        m_hurb->m_calibration = *calibration;
}

void CTOOLS::SetNibrReference(uint8_t divisor) {
    if (m_nibr)
        m_nibr->m_referenceDivisor = divisor;
}

void CTOOLS::SetFenqCalibration(std::span<const uint8_t> p) {
    if (m_fenq == nullptr || p.size() < 4)
        return;
    // Two little-endian signed 16-bit numbers: the gain in thousandths, then the offset. The bytes
    // E8 03 FE FF give 1000, so gain 1.0, and offset -2.
    m_fenq->m_gain = bytes::S16LE(p.data()) / 1000.0;
    m_fenq->m_countOffset = int16_t(bytes::U16LE(p.data() + 2));
}
