/*
 * Shared sample for the job header tests: the exact bytes of a saved header, the field values that
 * produce them, and a fixture that puts files in a temporary folder. The bytes and the values
 * describe the same header and have to be changed together. The sample and Fill are inline so that
 * several test sources can include this header.
 */
#pragma once

#include "datafiles/JobHeader.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace jobheadertest {

// A header file as Save Header writes the header Fill sets.
inline const char* const kSavedFile = "Client          : Orvan Oil\r\n"
                                      "Field           : North Flank\r\n"
                                      "Well            : \r\n"
                                      "Job Description : Gradient survey, 3 stops\r\n"
                                      "Starting Date   : 05-Mar-24, 14:30\r\n"
                                      "Ending Date     : 06-Mar-24, 02:15\r\n"
                                      "Depth           : 1200 Meters\r\n"
                                      "Gauge Serial No.: 4711\r\n"
                                      "Test Operator   : J. Roca\r\n"
                                      "Comments        : first run\r\n"
                                      "                : second line\r\n";

// Matches kSavedFile only when saved with the unit "Meters", because the depth is set here without
// one.
inline void Fill(JobHeader& header) {
    header.m_client = "Orvan Oil";
    header.m_field = "North Flank";
    header.m_well = "";
    header.m_jobDescription = "Gradient survey, 3 stops";
    header.m_startDateText = "05-Mar-24, 14:30";
    header.m_endDateText = "06-Mar-24, 02:15";
    header.m_depth = "1200";
    header.m_gaugeSerial = "4711";
    header.m_testOperator = "J. Roca";
    header.m_comments = "first run";
    header.m_comments2 = "second line";
}

// A folder for header files, and a file of given bytes in it.
class HeaderFileTest : public ::testing::Test {
protected:
    // Returns the full path, so a call can be passed straight to LoadFile.
    std::string Saved(const std::string& name, const std::string& bytes) {
        const std::string path = m_folder.File(name);
        WriteBytes(path, bytes);
        return path;
    }

    TempDir m_folder;
};

} // namespace jobheadertest
