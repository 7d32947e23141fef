#pragma once

#include <string_view>

// Line rules every reader of LAS files from other programs shares.
namespace laslines {

// A comment line: "#" first, blanks before it allowed. It may stand in any
// section and is no curve, header value or row.
bool IsComment(std::string_view line);

// "WRAP.  YES  : ..." (any case, blanks around the dot): the file spreads
// each row over several lines.
bool IsWrapYes(std::string_view line);

} // namespace laslines
