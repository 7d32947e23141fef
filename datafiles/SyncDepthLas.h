#pragma once

#include "datafiles/DataFileRecord.h"
#include "platform/CTime.h"
#include "toolmodel/UnitTables.h"

#include <cstdint>
#include <string>
#include <vector>

// The synchronised depth file: a LAS 2.0 file of the depth record whose
// time column is already on the time data's clock (the record's offset baked
// in), marked "# Synchronized File" so that it reloads without the date
// question.
struct SyncDepthLasInput {
    const DataFileRecord* record = nullptr;
    // Per track: name " [" unit "]" (a "Meters" track is written in feet
    // under the feet units).
    const std::vector<std::string>* labels = nullptr;
    int depthTrack = -1;
    int speedTrack = -1;
    int tensionTrack = -1;
    std::string fileName;  // the written file's name, without folder
    CTime logStart;        // the time data's start: the file's DATE
    DepthUnit depthUnit{}; // the shown depth unit
};

// The default name: the depth file's path without its extension, then
// "_Synch.LAS".
std::string SyncDepthLasPath(const std::string& depthFilePath);

// The file's text with "\n" line ends; empty without a depth track.
std::string BuildSyncDepthLas(const SyncDepthLasInput& in);
