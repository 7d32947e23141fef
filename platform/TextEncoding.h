#pragma once

#include <string>
#include <string_view>

// Text from files of the Windows program: it wrote its texts in the
// Windows-1252 code page, this program keeps text in UTF-8. A piece that is
// valid UTF-8 is UTF-8; any other is read as Windows-1252, where every byte
// is a character. The five bytes the code page leaves undefined stand for
// the control characters of the same number, so that every byte comes back
// as it was when the text is written in the code page again.
namespace textencoding {

// Whether the bytes are valid UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsUtf8(std::string_view bytes);
// Windows-1252 bytes as UTF-8 text.
std::string FromWindows1252(std::string_view bytes);
// UTF-8 text as Windows-1252 bytes; false, bytes untouched, when the text is
// not valid UTF-8 or holds a character the code page has no byte for.
bool ToWindows1252(std::string_view text, std::string& bytes);
// The first character of UTF-8 text that the code page has no byte for, as
// UTF-8; "" when it has a byte for every one (or the text is no UTF-8).
std::string FirstNotInWindows1252(std::string_view text);

} // namespace textencoding
