#include "survey/StationCells.h"

#include "platform/Numbers.h"

#include <cctype>

namespace {

// The decimals of a text that is a plain number ("-12.50", "7"); -1 for any
// other text. Only such a text can be a number the grid draws itself.
int PlainDecimals(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    const size_t intStart = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == intStart)
        return -1;
    if (i == text.size())
        return 0;
    if (text[i] != '.')
        return -1;
    const size_t fracStart = ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    if (i != text.size() || i == fracStart || i - fracStart > 9)
        return -1;
    return int(i - fracStart);
}

std::string DrawNumber(double value, int decimals) {
    return numbers::Format("%0.*f", decimals, value);
}

// A cell drawn as a number with some decimals.
void ShowAsNumber(StationCell& cell, double shown, int decimals) {
    cell.form = StationCell::Form::Number;
    cell.decimals = uint8_t(decimals);
    cell.shown = shown;
    cell.word.clear();
}

// A plain number whose drawing gives the text back, shown as that number;
// false, and the cell untouched, for anything else.
bool ReadPlainNumber(std::string_view text, StationCell& cell) {
    const int d = PlainDecimals(text);
    float v = 0.0f;
    if (d < 0 || !ScanFloat(text, &v) || DrawNumber(double(v), d) != text)
        return false;
    ShowAsNumber(cell, double(v), d);
    return true;
}

// The number a time text shows, as the time-format switch takes it: what
// "%f" reads at its start, 0 without one.
float ShownNumber(const StationCell& cell) {
    if (cell.form == StationCell::Form::Number)
        return float(cell.shown);
    float v = 0.0f;
    return ScanFloat(DrawStationCell(cell), &v) ? v : 0.0f;
}

// The seconds a time text shows as hh:mm:ss, 0 without a field.
float ShownClockSeconds(const StationCell& cell) {
    if (cell.form == StationCell::Form::Clock)
        return float(cell.shown);
    float s = 0.0f;
    ParseHmsText(DrawStationCell(cell), &s);
    return s;
}

} // namespace

StationCell WordCell(std::string word) {
    StationCell cell;
    if (!word.empty()) {
        cell.form = StationCell::Form::Word;
        cell.word = std::move(word);
    }
    return cell;
}

StationCell ReadNumberCell(std::string_view text) {
    StationCell cell;
    if (text.empty())
        return cell;
    if (ReadPlainNumber(text, cell)) {
        cell.value = float(cell.shown);
        cell.number = true;
        return cell;
    }
    float v = 0.0f;
    cell = WordCell(std::string(text));
    cell.number = ScanFloat(text, &v);
    cell.value = cell.number ? v : 0.0f;
    return cell;
}

StationCell ReadTimeCell(std::string_view text, const StationTimeForm& form) {
    StationCell cell;
    if (text.empty())
        return cell;
    cell.number = true;
    cell.value = GridTextSeconds(text, form);
    if (form.dateTime) {
        cell.stamp = ParseDateTimeText(text);
        if (FormatDateTimeText(cell.stamp) == text) {
            cell.form = StationCell::Form::Date;
            return cell;
        }
    } else if (form.hmsFormat) {
        float s = 0.0f;
        ParseHmsText(text, &s);
        if (FormatHmsText(s) == text) {
            cell.form = StationCell::Form::Clock;
            cell.shown = double(s);
            return cell;
        }
    } else if (ReadPlainNumber(text, cell)) {
        return cell;
    }
    cell.form = StationCell::Form::Word;
    cell.word = std::string(text);
    return cell;
}

float EmptyTimeSeconds(const StationTimeForm& form) {
    return GridTextSeconds({}, form);
}

StationCell TimeCell(float seconds, const StationTimeForm& form) {
    return ReadTimeCell(GridTimeText(seconds, form), form);
}

StationCell NumberCell(double value, int decimals) {
    const std::string text = DrawNumber(value, decimals);
    StationCell cell = ReadNumberCell(text);
    // A float cannot hold every number shown to four decimals; the cell
    // draws from the value written, and reads what its text stands for.
    if (cell.form == StationCell::Form::Word && PlainDecimals(text) == decimals)
        ShowAsNumber(cell, value, decimals);
    return cell;
}

bool ReadPickedTime(const SurveyTimePick& pick, const StationTimeForm& form, float* seconds) {
    if (form.dateTime) {
        const std::string text = pick.date.Format("%d-%m-%y") +
                                 numbers::Format(", %2i:%2i:%2i", pick.hour, pick.minute, pick.second);
        *seconds = GridTextSeconds(text, form);
        return true;
    }
    if (form.hmsFormat)
        return ParseHmsText(pick.valueText, seconds) > 0;
    float v = 0.0f;
    const bool read = ScanFloat(pick.valueText, &v);
    *seconds = RoundToHundredths(v * form.unit.factor);
    return read;
}

std::string DrawStationCell(const StationCell& cell) {
    switch (cell.form) {
    case StationCell::Form::Empty:
        return {};
    case StationCell::Form::Number:
        return DrawNumber(cell.shown, cell.decimals);
    case StationCell::Form::Clock:
        return FormatHmsText(float(cell.shown));
    case StationCell::Form::Date:
        return FormatDateTimeText(cell.stamp);
    case StationCell::Form::Word:
        return cell.word;
    }
    return {};
}

// Both switches keep the unit the table had: the clock reads the number
// shown in it, and the number is shown in it.
StationCell TimeCellToClock(const StationCell& cell, const StationTimeForm& form) {
    return ReadTimeCell(FormatHmsText(float(double(form.unit.factor) * double(ShownNumber(cell)))), form);
}

StationCell TimeCellFromClock(const StationCell& cell, const StationTimeForm& form) {
    return ReadTimeCell(
        NumberTimeText(double(ShownClockSeconds(cell) / form.unit.factor), form.unit.decimals), form);
}
