/*
 * Gives WellPositionDlg the longitude's title, limits, letters and zero message.
 */
#include "prompts/SetLongitude.h"

SetLongitude::SetLongitude(MessageSink& messages)
    : WellPositionDlg(messages,
                      {"Well Longitude", -180.0f, 180.0f, 180.0f, "E", "W", "Longitude can\u00b4t be zero"}) {
}
