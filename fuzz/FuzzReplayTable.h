#pragma once

#include <cstddef>
#include <cstdint>

// One fuzz target of the replay program: its name and its entry point.
struct FuzzReplayEntry {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

// Every target, ended by a row of null pointers.
extern const FuzzReplayEntry g_fuzzReplayEntries[];
