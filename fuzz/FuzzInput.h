#pragma once

#include "FakePort.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A fuzz input read as the arguments of an exchange followed by what arrives
// on the wire.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::vector<uint8_t> Bytes(size_t n) {
        std::vector<uint8_t> out;
        while (n-- > 0 && m_pos < m_size)
            out.push_back(m_data[m_pos++]);
        return out;
    }
    bool Empty() const { return m_pos >= m_size; }
    // The rest as bursts on the port: a length, a pause in units of 50 ms,
    // then the bytes.
    void FeedBursts(FakePort& port) {
        while (!Empty()) {
            const uint8_t n = Byte();
            const int pauseMs = 50 * Byte();
            port.Arrive(Bytes(n), pauseMs);
        }
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
