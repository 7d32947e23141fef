#pragma once

#include <string>
#include <string_view>
#include <vector>

class CTOOLS;

// Which channel descriptor a column of a data file stands for. The files
// title their columns with the descriptors' column headers, whose padding
// blanks are gone by the time the file is read back; the fluid density
// column WDENS is derived from the pressure and takes the pressure
// channel's place in the tool string.
struct ChannelColumnMatch {
    int toolType = -1;
    int channel = -1;
    // The sensor's offset inside its module, metres.
    float sensorOffset = 0.0f;

    bool Found() const { return toolType >= 0; }
};

// Looks the column name up in the descriptors of tool types 0 to 6 of tools
// (created), in type order, the first equal descriptor of each type; a later
// type that also has one takes the match over. Every type that had one is
// added once to matchedTypes, when given.
ChannelColumnMatch MatchChannelColumn(const CTOOLS& tools, std::string_view columnName,
                                      std::vector<int>* matchedTypes = nullptr);

// The text without any blank.
std::string WithoutBlanks(std::string_view text);
