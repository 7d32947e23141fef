#pragma once

#include "toolmodel/xTOOL.h"

// Capacitance module: 6-byte block, frequency count, reference count, supply
// and temperature.
class xNIBR : public xTOOL {
public:
    xNIBR();

    double GetChannelValue(uint8_t channel, std::span<const uint8_t> block) override;
    const char* ClassName() const override { return "xNIBR"; }

    // Operator's temperature reference; 0 = no reference correction.
    uint8_t m_referenceDivisor = 0;
};
