#pragma once

#include "toolmodel/xTOOL.h"

// Spinner module: 6-byte block, signed spinner count, supply and temperature.
class xJOXL : public xTOOL {
public:
    xJOXL();

    double GetChannelValue(uint8_t channel, std::span<const uint8_t> block) override;
    const char* ClassName() const override { return "xJOXL"; }
};
