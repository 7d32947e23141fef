#pragma once

#include <cstddef>
#include <cstdint>

// Byte readers and writers for tool memory records, link frames and binary
// files. Every decoder reads through these; the caller checks that the bytes
// it names lie inside its buffer.
namespace bytes {

inline uint16_t U16LE(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint16_t U16BE(const uint8_t* p) {
    return uint16_t((p[0] << 8) | p[1]);
}
inline int16_t S16LE(const uint8_t* p) {
    return int16_t(U16LE(p));
}
inline int16_t S16BE(const uint8_t* p) {
    return int16_t(U16BE(p));
}

inline uint32_t U24LE(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}
inline uint32_t U24BE(const uint8_t* p) {
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
}
// 24-bit two's complement, sign-extended.
inline int32_t S24LE(const uint8_t* p) {
    return int32_t(U24LE(p) << 8) >> 8;
}
inline int32_t S24BE(const uint8_t* p) {
    return int32_t(U24BE(p) << 8) >> 8;
}

inline uint32_t U32LE(const uint8_t* p) {
    return uint32_t(U16LE(p)) | (uint32_t(U16LE(p + 2)) << 16);
}
inline uint32_t U32BE(const uint8_t* p) {
    return (uint32_t(U16BE(p)) << 16) | uint32_t(U16BE(p + 2));
}
inline int32_t S32LE(const uint8_t* p) {
    return int32_t(U32LE(p));
}
inline int32_t S32BE(const uint8_t* p) {
    return int32_t(U32BE(p));
}

// Offset binary: the raw value minus half the full scale (0x8000 for 16 bits,
// 0x800000 for 24 bits).
inline int32_t OffsetBinary16(uint16_t raw) {
    return int32_t(raw) - 0x8000;
}
inline int32_t OffsetBinary24(uint32_t raw) {
    return int32_t(raw & 0xFFFFFF) - 0x800000;
}

inline void PutU16LE(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutU16BE(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void PutU24LE(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}
inline void PutU24BE(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 16);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v);
}
inline void PutU32LE(uint8_t* p, uint32_t v) {
    PutU16LE(p, uint16_t(v));
    PutU16LE(p + 2, uint16_t(v >> 16));
}
inline void PutU32BE(uint8_t* p, uint32_t v) {
    PutU16BE(p, uint16_t(v >> 16));
    PutU16BE(p + 2, uint16_t(v));
}

} // namespace bytes
