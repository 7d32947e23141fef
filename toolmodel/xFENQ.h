#pragma once

#include "toolmodel/xTOOL.h"

// Gamma-ray module: 5-byte block, gamma count, temperature and supply.
class xFENQ : public xTOOL {
public:
    xFENQ();

    double GetChannelValue(uint8_t channel, std::span<const uint8_t> block) override;
    const char* ClassName() const override { return "xFENQ"; }

    // Set by the container from the recorded file's header before decoding.
    int16_t m_countOffset = 0; // counts added to the raw count before the gain
    double m_gain = 0.0;       // gamma-ray units per count
};
