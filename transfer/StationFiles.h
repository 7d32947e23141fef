#pragma once

#include "datafiles/DataFileRecord.h"

#include "toolmodel/UnitTables.h"
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MessageSink;

// Station extract files: each time interval of the collection grid cut out
// of the loaded time-data file, with the file's own header, the station
// lines (time offset, and the depths at both ends when depth data are
// loaded) and the rows of the interval, their time in the display unit.
// Numbers keep the data file's decimal separator. No verification code.
struct StationContext {
    std::string dataFilePath;
    bool textData = false;
    // Of the time data's record: "English" or "esp", seconds per file time
    // unit, and for text files the loader's row prefix length.
    std::string localeName = "English";
    float timeFactor = 1.0f;
    int rowSkipBytes = 0;
    // The depth view's current record, or null without depth data.
    const DataFileRecord* depth = nullptr;
    int depthTrack = -1;
    double depthFactor = 1.0;
    DepthUnit depthUnit{}; // of the depth lines
    TimeUnit time{};       // of the station lines and the rows
    std::function<float(const std::string& cell)> parseGridTime;
    MessageSink* messages = nullptr;
    std::function<void(int low, int high)> progressRange;
    std::function<void(int position)> progressPosition;
};

// Times in seconds since the log start. False (504 posted, no station file
// left) when the data file or the station file cannot be opened or written.
bool WriteStationLas(const StationContext& c, float startTime, float endTime, const std::string& path);
bool WriteStationText(const StationContext& c, float startTime, float endTime, const std::string& path);

// The "Generate Files" action: gridRows are the grid's rows from 1 to its
// last (start and end cells). The last row is never read; a row with an
// empty cell is skipped. Each station file gets the next free number (505),
// taken as the file is stored, so a file another run stored meanwhile keeps
// its number and is never replaced;
// at the end 506 "All stations files completed!" when every station file
// was made, else one error that says how many of how many failed. True when
// every station file was made.
bool GenerateStationFiles(const StationContext& c, const std::vector<std::array<std::string, 2>>& gridRows);
