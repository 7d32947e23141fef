#pragma once

#include "prompts/WellPositionDlg.h"

// "Well Latitude": the well's latitude in signed decimal degrees (south
// negative), degrees 0 to 90 with N or S.
class CSetLatitude : public WellPositionDlg {
public:
    explicit CSetLatitude(MessageSink& messages);

    float m_fLatitude = 0.0f;

protected:
    float& Result() override { return m_fLatitude; }
};
