#pragma once

#include "tests/datafiles/BinFileGenerator.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bytes.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/ToolTables.h"
#include "toolmodel/xVORNC.h"
#include "toolmodel/xVORNM.h"

// Writes VORN-M and VORN-C survey logs as the download leaves them, with
// memory records that the tool objects decode back.
namespace vornlog {

using bingen::Bytes;

// Raw converter counts of one sample (signed, 24 bits) and the rotor count.
struct Sample {
    std::array<int32_t, 3> gyro{};
    std::array<int32_t, 3> acel{};
    uint16_t rotor = 0;
};

inline void PutOffsetBinary(uint8_t* p, int32_t counts) {
    bytes::PutU24LE(p, uint32_t(counts + 0x800000) & 0xFFFFFF);
}

inline void PutSigned24(uint8_t* p, int32_t counts) {
    bytes::PutU24LE(p, uint32_t(counts) & 0xFFFFFF);
}

// A VORN-M memory record (35 bytes); the temperature words alternate with
// the record's parity as the tool multiplexes them.
inline Bytes VornMRecord(const Sample& s, bool odd = false) {
    Bytes r(binfile::kVornMRecordSize, 0);
    r[8] = uint8_t(s.rotor);
    r[9] = uint8_t((s.rotor >> 8) & 0x0F);
    r[10] = 0x1C; // a valid record
    PutOffsetBinary(&r[11], s.gyro[0]);
    PutOffsetBinary(&r[14], s.acel[0]);
    bytes::PutU16LE(&r[17], 0x200);
    PutOffsetBinary(&r[19], s.gyro[1]);
    PutOffsetBinary(&r[22], s.acel[1]);
    bytes::PutU16LE(&r[25], odd ? 0x8000 | 15000 : 800);
    PutSigned24(&r[27], s.gyro[2]);
    PutOffsetBinary(&r[30], s.acel[2]);
    bytes::PutU16LE(&r[33], odd ? 0x8000 | 16000 : 17000);
    return r;
}

// Erased tool memory.
inline Bytes ErasedRecord() {
    return Bytes(binfile::kVornMRecordSize, 0xFF);
}

// The tool information block as the VORN-M survey reads it.
struct ToolInfo {
    uint8_t serial = 42;
    uint16_t rotorA = 300;
    uint16_t rotorB = 800;
    uint16_t initialDelay = 10;
    int viduSerial = 5678;
    uint16_t tfHundredths = 0;
    size_t size = 64;
};

inline Bytes InfoBlock(const ToolInfo& info) {
    Bytes b(info.size, 0);
    const auto put = [&](size_t at, uint8_t v) {
        if (at < b.size())
            b[at] = v;
    };
    const auto put16 = [&](size_t at, uint16_t v) {
        put(at, uint8_t(v));
        put(at + 1, uint8_t(v >> 8));
    };
    put(10, info.serial);
    put16(21, info.rotorA);
    put16(25, info.rotorB);
    put16(29, info.initialDelay);
    put(36, uint8_t(info.viduSerial / 1000));
    put(37, uint8_t(info.viduSerial % 1000));
    put16(59, info.tfHundredths);
    return b;
}

// An axis record for the VIDU-M `serial` with angles in degrees.
inline std::array<uint8_t, 8> AxisRecord(int serial, double angle, double direction) {
    std::array<uint8_t, 8> r{};
    r[0] = uint8_t(serial % 1000);
    r[1] = uint8_t(serial / 1000);
    bytes::PutU16LE(&r[4], uint16_t(angle * 100 + 0.5));
    bytes::PutU16LE(&r[6], uint16_t(direction * 100 + 0.5));
    return r;
}

// The calibration block of a tool object loaded from a calibration file of
// tests/data.
template <typename Tool> std::vector<double> CalibrationBlock(const std::string& sctName) {
    const std::string path =
        (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / sctName).string();
    auto tool = std::make_unique<Tool>();
    if (!tool->ReadCalibrationFile(std::fopen(path.c_str(), "rb")).Ok())
        return {};
    return tool->m_calBlock;
}

// A calibration file of the VORN-C ("_VORNC") or VORN-M ("_VORNM") for the
// inertial module `serial`: three rows in every table.
inline std::string CalibrationText(const std::string& suffix, int serial) {
    std::string s = "&CALIBRATIONPARAMETERS" + suffix + " 2.5 " + std::to_string(serial) +
                    " 15/3/2023 400 31.5 32.5 91.5 92.5\n&STATICCOEFICIENTS" + suffix + "\n";
    for (int i = 0; i < 34; ++i)
        s += std::to_string(i * 0.25 + 0.125) + " ";
    const auto table = [&](const char* name, int width, double base) {
        s += std::string("\n") + name + suffix + " 3\n";
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < width; ++c)
                s += std::to_string(base + r * 20 + c + 0.5) + " ";
    };
    table("&ACCELOFFSETCORRECTION", 6, 100);
    table("&ACCELGAINCORRECTION", 6, 200);
    table("&GYROOFFSETCORRECTION", 5, 300);
    table("&GYROGAINCORRECTION", 5, 400);
    table("&GYROGRAVITYCORRECTION", 16, 500);
    return s + "\n&END\n";
}

struct VornMLog {
    BinTime start{10, 20, 30, 15, 6, 21};
    float latitude = 51.5f;
    ToolInfo info;
    Bytes infoOverride; // used instead of info when not empty
    std::vector<float> calibration;
    std::array<uint8_t, 8> axisA{};
    std::vector<Bytes> records;
};

inline Bytes Write(const VornMLog& log) {
    bingen::VornMJob job;
    job.header = bingen::VornMHeader();
    job.header.vornM.connectionTime = log.start;
    job.header.vornM.latitude = log.latitude;
    job.header.vornM.axisRecordA = log.axisA;
    job.info = log.infoOverride.empty() ? InfoBlock(log.info) : log.infoOverride;
    job.calibration = log.calibration;
    job.samples = log.records;
    return bingen::Generate(job);
}

// A VORN-C memory block (24 bytes) with its rotor count valid.
inline Bytes VornCBlock(const Sample& s) {
    Bytes b(24, 0);
    PutOffsetBinary(&b[0], s.gyro[0]);
    PutOffsetBinary(&b[3], s.acel[0]);
    bytes::PutU16LE(&b[6], uint16_t((s.rotor & 0x3FF) << 6 | 1));
    PutOffsetBinary(&b[8], s.gyro[1]);
    PutOffsetBinary(&b[11], s.acel[1]);
    bytes::PutU16LE(&b[14], 40000);
    PutSigned24(&b[16], s.gyro[2]);
    PutOffsetBinary(&b[19], s.acel[2]);
    bytes::PutU16LE(&b[22], 33000);
    return b;
}

// The stored map of a VORN-C under a DALK head: the modules below the head
// in 8-byte blocks, then the head's own pair.
inline std::array<uint8_t, 32> VornCStringMap() {
    CTOOLS tools;
    tools.CreateTools();
    tools.AppendTool(TOOL_VORNC);
    std::array<uint8_t, 32> map = tools.ModuleMap();
    size_t at = 0;
    while (at + 1 < map.size() && map[at] != 0)
        at += 2;
    map[at] = g_toolAddresses[TOOL_DALK];
    map[at + 1] = g_toolRecordSizes[TOOL_DALK];
    return map;
}

struct VornCLog {
    BinTime start{8, 15, 0, 14, 12, 26};
    uint16_t initialDelay = 0;
    uint8_t subsample = 15;
    float latitude = -38.25f;
    std::vector<double> calibration;
    std::array<uint8_t, 32> map = VornCStringMap();
    std::vector<Sample> samples;
};

// The whole records: the VORN-C block, then the head's four bytes.
inline Bytes Write(const VornCLog& log) {
    bingen::DalkJob job;
    job.header = bingen::DalkHeader({}, uint16_t(log.calibration.size()));
    job.header.dalk.moduleMap = log.map;
    if (binfile::ModuleMapGyroAddress(log.map) != 0) {
        job.header.kind = binfile::kKindDalkGyro;
        job.header.dalk.gyroBlockLength = uint16_t(log.calibration.size());
        job.header.dalk.gyroRegionSize = uint16_t(binfile::GyroRegionSize(log.calibration.size()));
    }
    job.header.dalk.connectionTime = log.start;
    job.header.dalk.jobInitialDelay = log.initialDelay;
    job.header.dalk.subsample = log.subsample;
    job.header.dalk.latitude = log.latitude;
    job.gyroBlock = log.calibration;
    for (const Sample& s : log.samples) {
        Bytes record = VornCBlock(s);
        record.resize(record.size() + g_toolRecordSizes[TOOL_DALK], 0);
        job.records.push_back(record);
    }
    return bingen::Generate(job);
}

} // namespace vornlog
