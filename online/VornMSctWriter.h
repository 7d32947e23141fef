#pragma once

#include <string>

class xVORNM;

// The calibration table file (.sct) of a VORN-M from the calibration its tool
// object holds: one item a line, the sections in the order the VIDU-M's own
// calibration files have them, '\n' line ends (the platform writer makes
// them CR LF).
//
// The date goes out as one token without blanks (" 3/05/23" as "3/05/23")
// and an empty date as "0/0/0": a reader takes tokens, and a blank inside
// the date or a missing date would shift every parameter after it.
std::string VornMSctText(const xVORNM& tool);

// The date text as one token, as the file and the default file name use it.
std::string VornMSctDateToken(const std::string& dateText);
