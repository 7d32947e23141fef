#pragma once

#include "prompts/WellPositionDlg.h"

// "Well Longitude": the well's longitude in signed decimal degrees (west
// negative), with E or W.
class SetLongitude : public WellPositionDlg {
public:
    explicit SetLongitude(MessageSink& messages);

    float m_fLongitude = 0.0f;

protected:
    float& Result() override { return m_fLongitude; }
};
