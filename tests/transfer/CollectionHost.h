/*
 * Provides a host for merge tests, with both logs already loaded and every outgoing call recorded.
 * A test runs code against it and then reads the messages, posted commands, depth file writes and
 * announced synchronisations.
 */
#pragma once

#include "datafiles/DataFileRecord.h"
#include "datafiles/LogDocument.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "tests/transfer/MergeFixtures.h"
#include "toolmodel/UnitTables.h"

#include <map>
#include <string>
#include <vector>

namespace mergefix {

// The application with a LAS time file (pressure, temperature, gamma ray)
// and a depth file (depth, tension, speed) over one down and one up pass.
class CollectionHost : public fakedl::FakeHost {
public:
    CollectionHost() : FakeHost(1) {
        units.mask = UNITS_SECONDS | UNITS_METERS;
        units.timeLabel = "Sec";
        context.m_versionText = "Vardex QDX V3.0.3";
        QuietLogSetUp edit = SetUpLogs();
        // Both records are built from the same Profile, so the time and depth data describe the
        // same movement. The indices set below must match the order of the channels in these
        // records.
        edit.Time().record = mergefix::TimeRecord(13010, Profile);
        edit.Time().loaded = true;
        edit.Time().pressureChannel = 0;
        edit.Time().temperatureChannel = 1;
        edit.Depth().record = mergefix::DepthRecord(1301, Profile);
        edit.Depth().loaded = true;
        edit.Depth().depthTrack = 0;
        edit.Depth().tensionTrack = 1;
        edit.Depth().speedTrack = 2;
    }
    MessageSink& Messages() override { return sink; }
    bool WriteSynchronizedDepthFile() override {
        ++synchWrites;
        // A test can set this to false to play a failed write, which is still counted.
        return synchWriteResult;
    }
    // All three targets share one list, so the order of commands between them can be checked too.
    void PostToTimeView(int command) override { posted.push_back("time " + std::to_string(command)); }
    void PostToDepthView(int command) override { posted.push_back("depth " + std::to_string(command)); }
    void PostToMainWindow(int command) override { posted.push_back("frame " + std::to_string(command)); }

    fakedl::RecordingSink sink;
    // The integer parameters the merge stores.
    ParameterValues<&ProgramParameter::m_intValue> parameters{context};
    int synchWrites = 0;
    bool synchWriteResult = true;
    std::vector<std::string> posted;
    // The synchronisations the document announced.
    struct SynchCounter : LogDocumentObserver {
        int count = 0;
        void LogsChanged(LogChange what) override { count += what.kind == LogChange::Synchronisation; }
    } synchronisations;
    // Must stay below the counter it points to: members are destroyed in reverse order, so the
    // subscription goes first.
    LogSubscription synchWatch{logs, &synchronisations};
};

} // namespace mergefix
