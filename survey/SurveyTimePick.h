#pragma once

#include "platform/CTime.h"

#include <string>

// What the time picker hands back to its owner when it closes.
struct SurveyTimePick {
    // OK (true) or Cancel.
    bool ok = false;
    // The cell the owner asked to fill.
    int targetColumn = 0;
    int targetRow = 0;
    // Date-time display: the picked day and the time of day.
    CTime date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Number and H:M:S displays: the picked value's text.
    std::string valueText;
};
