/*
 * Resets one run's read-outs; deviation and high side keep their last values.
 */
#include "online/OnlineSession.h"

void OnlineTexts::ClearRunTexts() {
    m_strAzimuth = "-";
    m_strToolFace = "-";
    m_stationTexts.fill("-");
    m_strMovement.clear();
    m_strCmSeconds.clear();
    m_strFrameRate.clear();
    m_strCmTime.clear();
}
