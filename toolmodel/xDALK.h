#pragma once

#include "toolmodel/xTOOL.h"

// Memory head and battery: a 4-byte block of two 16-bit words, each carrying
// one measurement per record; the kind is in the word's top two bits. A
// channel therefore repeats its last measurement until its kind comes again.
class xDALK : public xTOOL {
public:
    xDALK();

    double GetChannelValue(uint8_t channel, std::span<const uint8_t> block) override;
    const char* ClassName() const override { return "xDALK"; }

    // For the download and the text export, which read the head supply
    // outside the container. raw is the block (word W1 first). True when a
    // new value was stored in m_headVoltage or m_headCurrent; false, with
    // nothing changed, for a block cut short.
    bool DecodeHeadVoltage(std::span<const uint8_t> raw);
    bool DecodeHeadCurrent(std::span<const uint8_t> raw);

    double m_headVoltage = 0.0;          // V
    double m_headCurrent = 0.0;          // mA
    double m_cartridgeTemperature = 0.0; // degrees Celsius
    double m_batteryVoltage = 0.0;       // V

private:
    // Both words of a new record, so that the head current's voltage-drop
    // form always sees the head voltage of the records before it, whichever
    // channels are selected. False, with nothing changed, for a block cut
    // short.
    bool DecodeRecord(std::span<const uint8_t> block);
};
