/*
 * Splits each 16-bit word into a two-bit kind and a 14-bit value, and keeps the latest measurement
 * of each kind in members that the channels read. The first channel read while m_newRecord is set
 * decodes both words and clears the flag; later reads return the stored members. The separate head
 * decoders ignore that flag but write the same members, so the voltage-drop current depends on a
 * head voltage decoded earlier.
 */
#include "toolmodel/xDALK.h"

#include "platform/Bytes.h"

namespace {

constexpr double kCountToVolt = 1.0 / 1024.0;
// Head supply divider: 518/23.
constexpr double kHeadDivider = 22.52173913043478;

double HeadVoltage(int v) {
    return v * kCountToVolt * 3.75 * kHeadDivider;
}

int TopBits(uint16_t word) {
    return word >> 14;
}

int Value(uint16_t word) {
    return word & 0x3FFF;
}

} // namespace

xDALK::xDALK() {
    InitToolType(TOOL_DALK);
}

bool xDALK::DecodeRecord(std::span<const uint8_t> block) {
    if (!IsWholeBlock(block))
        return false;
    const uint16_t w1 = bytes::U16LE(block.data());
    const uint16_t w2 = bytes::U16LE(block.data() + 2);
    const int v1 = Value(w1);
    switch (TopBits(w1)) {
    case 0b00:
        m_headVoltage = HeadVoltage(v1);
        break;
    case 0b11:
        // A second voltage: its difference to the head voltage gives the current.
        m_headCurrent = (m_headVoltage - HeadVoltage(v1)) * 45.0;
        // This word holds no head voltage of its own, so the stored one is used. A drop of one
        // count is about 0.0825 V, or 3.7 mA.
        break;
    case 0b10:
        m_headCurrent = v1 * kCountToVolt * 3.8 * 225.0;
        break;
    default:
        break;
    }
    // A second voltage above the stored head voltage would make the current negative.
    if (m_headCurrent < 0.0)
        m_headCurrent = 0.0;

    const int v2 = Value(w2);
    switch (TopBits(w2)) {
    case 0b00:
        m_cartridgeTemperature = v2 * kCountToVolt * 3.75 / 0.01;
        break;
    case 0b10:
        m_batteryVoltage = v2 * kCountToVolt * 3.8 * 118.0 / 18.0;
        break;
    default:
        break;
    }
    return true;
}

double xDALK::GetChannelValue(uint8_t channel, std::span<const uint8_t> block) {
    if (!IsWholeBlock(block))
        return kMissingValue;
    if (m_newRecord) {
        DecodeRecord(block);
        m_newRecord = false;
    }
    switch (channel) {
    case 0:
        return m_headVoltage;
    case 1:
        return m_headCurrent;
    case 2:
        return m_cartridgeTemperature;
    case 3:
        return m_batteryVoltage;
    default:
        return 0.0;
    }
}

bool xDALK::DecodeHeadVoltage(std::span<const uint8_t> raw) {
    if (!IsWholeBlock(raw))
        return false;
    const uint16_t w1 = bytes::U16LE(raw.data());
    if (TopBits(w1) != 0b00)
        return false;
    m_headVoltage = HeadVoltage(Value(w1));
    return true;
}

bool xDALK::DecodeHeadCurrent(std::span<const uint8_t> raw) {
    if (!IsWholeBlock(raw))
        return false;
    const uint16_t w1 = bytes::U16LE(raw.data());
    const int v = Value(w1);
    // Without a stored head voltage the drop can't be computed, so the call returns false and
    // keeps the old current, where DecodeRecord would store 0.
    if (TopBits(w1) == 0b11 && m_headVoltage != 0.0)
        m_headCurrent = (m_headVoltage - HeadVoltage(v)) * 45.0;
    else if (TopBits(w1) == 0b10)
        m_headCurrent = v * kCountToVolt * 3.8 * 0.25 * 1000.0;
    else
        return false;
    if (m_headCurrent < 0.0)
        m_headCurrent = 0.0;
    return true;
}
