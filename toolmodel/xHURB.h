#pragma once

#include "toolmodel/PressureConverter.h"
#include "toolmodel/xTOOL.h"

// Pressure, PT100 well temperature and casing collar locator module: 16-byte
// block. Its only command is the casing-collar-locator gain.
class xHURB : public xTOOL {
public:
    xHURB();

    double GetChannelValue(uint8_t channel, std::span<const uint8_t> block) override;
    bool IsEmptyRecord(std::span<const uint8_t> block) override;
    uint8_t EncodeCommand(uint8_t command, const std::string& argument, uint8_t* frame) override;
    std::string DecodeReply(std::span<const uint8_t> reply, uint8_t* status) override;
    const char* ClassName() const override { return "xHURB"; }

    // The program's pressure converter (owned by the application object),
    // which keeps the negative-reading state across records. Without one the
    // gauge channels read as missing values.
    void SetPressureConverter(PressureConverter* converter) { m_pressureConverter = converter; }

    HurbCalibration m_calibration;
    // The gauge's serial number as the output headings show it.
    double m_pressureSensorSerial = 0.0;

private:
    PressureConverter* m_pressureConverter = nullptr;
};
