#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolmodel/ToolType.h"
#include "toolmodel/UnitTables.h"

class MessageSink;
class PressureConverter;
class xDALK;
class xFENQ;
class xHURB;
class xJOXL;
class xNIBR;
class xTOOL;
class xVORNB;
class xVORNC;
class xVORNM;

// ChannelFilters.txt as tokens: what follows "&START" (and whether "V1.t"
// says the widths are seconds), with each channel's first entry.
struct ChannelFilterFile {
    // A line a channel (some 40 bytes) for every channel there could be: the
    // file made at start-up is about 4 KB; anything near this is no filter
    // file.
    static constexpr int64_t kMaxBytes = 1 << 20;

    bool hasStart = false;
    bool inSeconds = false;
    // Name without blanks and the number after it (0 when none could be read).
    std::vector<std::pair<std::string, double>> entries;

    // Half-width of the channel (long name with or without blanks), scaled
    // and capped as the decoder uses it; 0 without an entry.
    int WidthFor(const std::string& longName, uint8_t subsample) const;
};
ChannelFilterFile ParseChannelFilters(std::string_view text);

// The tool string of a recorded job or of the connected tool, and the
// decoding of its memory records into the values of chosen channels. It owns
// one object of each module type; the string and the selection point at them.
//
// A memory record is the blocks of the string's modules in string order; the
// DALK head's block comes last and a record whose last four bytes are
// FE FE FE FE marks the end of the data.
class CTOOLS {
public:
    // Eight modules below the head, and the head itself appended last.
    static constexpr int kMaxModulesBelowHead = 8;
    static constexpr int kMaxStringTools = kMaxModulesBelowHead + 1;
    static constexpr int kMaxSelected = 50;
    static constexpr int kRingSize = 101;
    static constexpr int kMaxFilterWidth = 45;
    static constexpr int kModuleMapBytes = 32;
    static constexpr uint8_t kEndMarker = 255;

    // Outcome of reading a module map: the error codes the operator sees.
    enum MapResult : int {
        MapOk = 0,
        MapBadContinuation = 621, // a block of a multi-block module is missing or wrong
        MapBadLastBlock = 622,    // the last block of a multi-block module is wrong
        MapUnknownModule = 623,   // an address no module below a head has
        MapStringFull = 624,      // more modules than a head carries (posted as 623)
    };

    CTOOLS();
    explicit CTOOLS(MessageSink& messages);
    virtual ~CTOOLS();
    CTOOLS(const CTOOLS&) = delete;
    CTOOLS& operator=(const CTOOLS&) = delete;

    // Replaces the eight tool objects; the string must be rebuilt afterwards.
    void CreateTools();

    // Rebuilds the string from the module map the head reports: up to 16
    // pairs {bus address, block length} ending at an address 0; a module
    // longer than 8 bytes spans consecutive addresses in 8-byte blocks. The
    // map lists only the modules below the head, at most eight: the head's
    // own address is refused like an unknown one, and callers append the head
    // with AppendTool. A bad map is posted and returned; the modules accepted
    // so far stay.
    MapResult SetToolStringFromMap(std::span<const uint8_t> map);
    // The map as the tool information and a downloaded file's header keep
    // it: the modules below the head, then the head's own pair. The string
    // is built from the modules and the head appended last.
    MapResult SetToolStringFromStoredMap(std::span<const uint8_t> map);
    void SetVornMString();
    // False (nothing changed) on a full string.
    bool AppendTool(ToolType type);
    // The map the head would report for this string: every module but a
    // trailing DALK, in 8-byte blocks (32 bytes, zero-filled).
    std::array<uint8_t, kModuleMapBytes> ModuleMap() const;

    // 0 selected, 1 no module of the string has the channel or the
    // selection is full.
    uint8_t SelectChannel(std::string longName);
    // kEndMarker at the end-of-data record, else the number of empty module
    // blocks. A module whose block lies beyond `record` counts as empty.
    uint8_t DecodeRecord(std::span<const uint8_t> record);
    // The centred moving average of every selected channel into out (at
    // least m_selectedCount elements); always 0.
    uint8_t GetFilteredValues(double* out);
    // 1 read, 0 file missing or unreadable (all widths 0, the reason in
    // failure). Clears the history.
    uint8_t LoadChannelFilters(std::string* failure = nullptr);

    // The calibration readers close the file. A refusal is posted.
    // Gyro correction tables (.sct) hold a few hundred numbers, about 1 KB;
    // a file beyond this bound is refused unread.
    static constexpr int64_t kMaxCalibrationFileBytes = 1 << 20;
    // Why a file that opened gave no correction table, for the message that
    // names it.
    static constexpr const char* kNoCalibrationTable = "it holds no gyro correction table";
    int32_t ReadVornBCalibration(std::FILE* file);
    int32_t ReadVornCCalibration(std::FILE* file);
    int32_t ReadVornMCalibration(std::FILE* file);
    // 240 bytes: one HurbCalibration image.
    void SetHurbCalibration(std::span<const uint8_t> block);
    void SetNibrReference(uint8_t divisor);
    // 4 bytes: gain (signed, thousandths) and count offset, low byte first.
    void SetFenqCalibration(std::span<const uint8_t> p);

    // The operator's display units, which their owner keeps: every channel
    // selection and decode reads them as they are then, so a pressure prints
    // in the format of the shown unit and a temperature is shown in the shown
    // unit. Without them values decode as stored (bar, degrees Celsius).
    void UseDisplayUnits(const DisplayUnits& units) { m_units = &units; }
    void UseDisplayUnits(const DisplayUnits&&) = delete; // the owner's, never a temporary
    const DisplayUnits& Units() const;
    // The program's pressure converter, handed to the HURB object now and
    // after every CreateTools.
    void SetPressureConverter(PressureConverter* converter);
    void SetMessageSink(MessageSink* messages) { m_messages = messages; }

    xJOXL* m_joxl = nullptr;
    xDALK* m_dalk = nullptr;
    xVORNB* m_vornB = nullptr;
    xVORNC* m_vornC = nullptr;
    xFENQ* m_fenq = nullptr;
    xHURB* m_hurb = nullptr;
    xNIBR* m_nibr = nullptr;
    xVORNM* m_vornM = nullptr;
    std::array<xTOOL*, kToolTypeCount> m_toolByType{};
    std::array<xTOOL*, kMaxStringTools> m_stringTools{};
    uint8_t m_stringToolCount = 0;
    uint8_t m_stringSlotCount = 0;
    uint8_t m_recordSize = 0;
    // Per selected channel: string position, channel index, block offset.
    std::array<std::array<uint8_t, 3>, kMaxSelected> m_channelMap{};
    uint8_t m_selectedCount = 0;
    std::array<std::string, kMaxSelected> m_channelFormats{};
    // Ring of the last kRingSize values of each selected channel.
    std::array<std::array<double, kRingSize>, kMaxSelected> m_history{};
    int32_t m_historyPos = 0;
    std::array<int32_t, kMaxSelected> m_filterWidth{};
    int32_t m_maxFilterWidth = 0;
    uint16_t m_jobInitialDelay = 0;
    uint8_t m_subsample = 0;

    // Where ChannelFilters.txt is read from.
    std::string m_channelFiltersPath;

private:
    void DeleteTools();
    void ClearString();
    MapResult RefuseMap(MapResult result);
    void PostCalibrationRefusal(const std::string& message);

    MessageSink* m_messages = nullptr;
    PressureConverter* m_pressureConverter = nullptr;
    const DisplayUnits* m_units = nullptr;
};

// A module map read against the tool tables, as SetToolStringFromMap reads
// it: the module types accepted in string order, the bus blocks they take and
// why reading stopped.
struct ModuleMapReading {
    CTOOLS::MapResult result = CTOOLS::MapOk;
    std::vector<ToolType> types;
    int slotCount = 0;
};
ModuleMapReading ReadModuleMap(std::span<const uint8_t> map);
