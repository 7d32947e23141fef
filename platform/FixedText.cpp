/*
 * Turns a double into fixed-point decimal text by exact integer arithmetic. The value is taken
 * apart into mantissa and exponent, scaled by a power of ten, rounded half to even, then split
 * into whole part and decimals. What that path cannot hold goes to std::to_chars instead:
 * infinities and NaN, precisions outside the table, large exponents, results over 64 bits and
 * short buffers.
 */
#include "platform/FixedText.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace numbers {

namespace {

// Indexed by the precision, so 18 decimals is the most the integer path takes. The largest entry
// is below 2^60, which keeps its product with a 53-bit mantissa inside 128 bits.
const uint64_t kFixedPowersOfTen[] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull};

} // namespace

std::to_chars_result FixedToChars(char* first, char* last, double value, int precision) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const int biased = int((bits >> 52) & 0x7FF);
    if (biased == 0x7FF || precision < 0 || precision >= int(std::size(kFixedPowersOfTen)))
        return std::to_chars(first, last, value, std::chars_format::fixed, precision);
    // value = mantissa * 2^exponent
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    const uint64_t mantissa = biased == 0 ? fraction : fraction | (uint64_t(1) << 52);
    // A subnormal has no implicit leading bit and shares the exponent of the smallest normal
    // numbers, -1074.
    const int exponent = biased == 0 ? -1074 : biased - 1075;
    if (exponent > 0)
        return std::to_chars(first, last, value, std::chars_format::fixed, precision);
    using u128 = unsigned __int128;
    const u128 scaled = u128(mantissa) * kFixedPowersOfTen[precision]; // below 2^113
    u128 rounded = 0;
    const int shift = -exponent;
    if (shift == 0) {
        rounded = scaled;
    } else if (shift < 120) {
        rounded = scaled >> shift;
        // For 0.125 with 2 decimals, scaled is 100 * 2^52 and shift is 55: the quotient is 12 and
        // the rest 2^54, exactly half. 12 is even, so the text is 0.12.
        const u128 rest = scaled & ((u128(1) << shift) - 1);
        const u128 half = u128(1) << (shift - 1);
        if (rest > half || (rest == half && (rounded & 1) != 0))
            ++rounded;
    }
    // (shift >= 120: below 2^-7 after scaling, so 0.)
    if (rounded >> 64 != 0)
        return std::to_chars(first, last, value, std::chars_format::fixed, precision);
    const uint64_t units = uint64_t(rounded);
    const uint64_t whole = units / kFixedPowersOfTen[precision];
    uint64_t decimals = units % kFixedPowersOfTen[precision];
    // Sign, whole digits (at most 20), point and decimals.
    const ptrdiff_t room = last - first;
    if (room < 2 + 20 + precision)
        return std::to_chars(first, last, value, std::chars_format::fixed, precision);
    char* p = first;
    // The sign comes from the bit, not from a comparison, so -0.0 and small negatives that round
    // to zero keep their minus.
    if ((bits >> 63) != 0)
        *p++ = '-';
    const auto digits = std::to_chars(p, last, whole);
    p = digits.ptr;
    if (precision > 0) {
        *p++ = '.';
        // Filled from the right so that leading zeros survive: 1.05 with 2 decimals has decimals
        // 5, written as '5' and then '0' before it.
        for (int i = precision - 1; i >= 0; --i) {
            p[i] = char('0' + decimals % 10);
            decimals /= 10;
        }
        p += precision;
    }
    return {p, std::errc{}};
}

} // namespace numbers
