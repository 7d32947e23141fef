#pragma once

#include <charconv>

namespace numbers {

// The "%.*f" text of `value` with `precision` decimals, exactly as printf in
// the C locale (and std::to_chars) give it: the binary value rounded to that
// many decimals, an exact half to the even neighbour. A value of ordinary
// size is worked out in integers, many times faster than the general
// conversion; anything else goes to std::to_chars itself. Writes no
// terminating zero.
std::to_chars_result FixedToChars(char* first, char* last, double value, int precision);

} // namespace numbers
