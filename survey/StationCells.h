#pragma once

#include "survey/LogTime.h"
#include "survey/SurveyTimePick.h"

#include <cstdint>
#include <string>
#include <string_view>

// Cell colours as 0x00BBGGRR; 0 is the grid's default background.
using StationColor = uint32_t;
constexpr StationColor Rgb(int r, int g, int b) {
    return StationColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// One cell of the station table: what it stands for, and the form the grid
// draws it in. A cell keeps no text of its own unless it holds a word: the
// grid's text is drawn from the numbers, and is the text that was entered.
struct StationCell {
    enum class Form : uint8_t {
        Empty,
        Number, // "%0.<decimals>f" of `shown` (in a time column: in the table's unit)
        Clock,  // "hh:mm:ss.hh" of `shown` seconds
        Date,   // "dd-mm-yy, HH:MM:SS.hh" of `stamp`
        Word,   // `word` as it was entered: a flag, a heading, or an entry that
                // holds no number in one of the forms above
    };
    Form form = Form::Empty;
    uint8_t decimals = 0;
    double shown = 0.0;
    // Date; in the date-time mode any time text keeps the date it reads as.
    LogTimeStamp stamp{};
    std::string word;
    // What the cell stands for: in a time column the seconds from the log
    // start, elsewhere the number the text shows; 0 without a number.
    float value = 0.0f;
    // A time cell holds a time whenever it holds any text (a word reads as
    // whatever the display mode makes of it); any other cell holds a number
    // when its text starts with one.
    bool number = false;
    StationColor back = 0;

    bool Empty() const { return form == Form::Empty; }
};

// The cell a text entered into a time column, a number column, or a heading
// stands for. These are the only places a station time or depth is read from
// a text; everything else reads the numbers they keep.
StationCell ReadTimeCell(std::string_view text, const StationTimeForm& form);
StationCell ReadNumberCell(std::string_view text);
StationCell WordCell(std::string word);

// What an empty time cell stands for in the display mode of the moment,
// which is not 0 in every mode.
float EmptyTimeSeconds(const StationTimeForm& form);

// A time (seconds from the log start) or a number as the grid shows it: the
// cell holds the number its text stands for, at the resolution shown.
StationCell TimeCell(float seconds, const StationTimeForm& form);
StationCell NumberCell(double value, int decimals);

// The time the picker hands back for a cell, in the display mode of the
// moment: a date and time of day, "hh:mm:ss", or a number of the table's
// unit (rounded to hundredths of a second, as the picker shows them); false
// when the picker's text holds no time.
bool ReadPickedTime(const SurveyTimePick& pick, const StationTimeForm& form, float* seconds);

// The grid's text of a cell.
std::string DrawStationCell(const StationCell& cell);

// A time cell turned into the other display form, as the time-format box
// switches: into hh:mm:ss from the number shown times the unit's seconds,
// or out of it into a number of the table's unit.
StationCell TimeCellToClock(const StationCell& cell, const StationTimeForm& form);
StationCell TimeCellFromClock(const StationCell& cell, const StationTimeForm& form);
