/*
 * Gives WellPositionDlg the latitude's title, limits, letters and zero message.
 */
#include "prompts/SetLatitude.h"

CSetLatitude::CSetLatitude(MessageSink& messages)
    : WellPositionDlg(messages,
                      {"Well Latitude", 0.0f, 90.0f, 90.0f, "N", "S", "Latitude can\u00b4t be zero"}) {}
