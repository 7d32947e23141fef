#pragma once

#include "platform/CTime.h"

#include <string>

// The job header: the descriptive texts of a logging job that the output
// files and the printed plots carry. The application holds one instance for
// the whole run; the writers and the views read and write its members.
class CHeaderInfoDlg {
public:
    std::string m_startDateText;
    std::string m_endDateText;
    std::string m_client;
    std::string m_depth;
    std::string m_field;
    std::string m_gaugeSerial;
    std::string m_well;
    std::string m_jobDescription;
    std::string m_testOperator;
    std::string m_comments;
    int m_showHeader = 0;
    std::string m_comments2;
    std::string m_depthUnit;
    CTime m_startTime;
    CTime m_endTime;
};
