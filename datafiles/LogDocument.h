#pragma once

#include "datafiles/DataFileRecord.h"
#include "datafiles/PlotState.h"
#include "platform/CTime.h"
#include "platform/ObserverList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CKestrin;

// What a change to the loaded logs was about, so that an observer rebuilds
// only what it derives from that part.
struct LogChange {
    enum Kind {
        Titles, // a file title was set or cleared
        // The time record was filled, filled again or emptied (Time().loaded
        // says which); the time plot state holds the value ranges of its
        // full view.
        TimeRows,
        // The values of one column of the time record (column below) were
        // scaled (value x gain + offset); its load ranges with them.
        TimeValues,
        // The depth record was loaded or emptied (Depth().loaded says which);
        // the depth plot state holds its full view.
        DepthRows,
        // The depth record moved on the time data's clock (its offset or
        // start), or time 0 of the clock moved under it.
        Synchronisation,
        // The display units changed: every time and value text is formed
        // anew.
        Units,
        // A plot's display settings changed (labels, pens, colours, hidden
        // channels, groups, text size): the panes draw anew.
        Plot,
    };

    LogChange(Kind k) : kind(k) {} // NOLINT(google-explicit-constructor): a kind is a change
    bool operator==(const LogChange&) const = default;

    Kind kind;
    int column = -1;   // TimeValues: the column, 0 for the time
    float gain = 1.0f; // TimeValues: the scaling
    float offset = 0.0f;
};

// Told by the document whenever the loaded logs change.
class LogDocumentObserver {
public:
    virtual ~LogDocumentObserver() = default;
    virtual void LogsChanged(LogChange what) = 0;
    // Every observer has been told of every part of a change: what follows
    // from it may be told now, after its cause.
    virtual void LogsSettled() {}
};

class LogDocument;

// An observer's place in a document's list while it lives.
class LogSubscription : public ObserverList<LogDocumentObserver>::Subscription {
public:
    LogSubscription(const LogDocument& document, LogDocumentObserver* observer);
};

// The loaded logs: the time data (a converted data file or a survey's log)
// and the depth recorder's file placed on their clock, with the display
// settings of both plots and the value ranges their loads gave. What the
// panes show of them is the view state's (datafiles/ViewState.h). The application owns the one document; the
// panes are built over it and the features read and change the logs here, never in a pane. Times on the time
// data's clock are seconds from LogStartTime().
class LogDocument {
public:
    // The time data as the loader or a survey left them.
    struct TimeLog {
        DataFileRecord record;
        // Set once a file's header read well; cleared when a load fails.
        bool loaded = false;
        // The record holds a survey's decoded log rather than a data file.
        bool fromSurvey = false;
        int channelCount = 0;
        std::string filePath;
        std::string title;
        // The file name up to its first ".", which output names start with.
        std::string stem;
        // The file is (to be) read as a text table rather than a LAS file.
        bool textFormat = false;
        // For a text file, the loader's row prefix length.
        int rowSkipBytes = 0;
        // The whole record's time window as its load gave it (seconds, the
        // offset not added): the full view's.
        float fullStart = 0.0f;
        float fullEnd = 0.0f;
        int accelZChannel = -1;
        int pressureChannel = -1;
        int temperatureChannel = -1;
    };

    // The depth recorder's file.
    struct DepthLog {
        DataFileRecord record;
        bool loaded = false;
        // Matrix columns of the depth, speed and tension tracks (-1 for none).
        int depthTrack = -1;
        int speedTrack = -1;
        int tensionTrack = -1;
        float meanSpeed = 0.1f; // depth units per second
        // Fewer than 100 speeds behind meanSpeed: a record of a few depths.
        uint8_t fewSpeedSamples = 1;
        // The file's start lies within 1,000,000 s of the log start.
        uint8_t offsetValid = 0;
        // The loaded file is itself a synchronised depth file.
        uint8_t synchronizedFile = 0;
        // Every data row of the file begins with a token that is not a value.
        bool rowLeadingToken = false;
        // The start the file's header gives.
        bool fileDateKnown = false;
        CTime fileDate;
        std::string filePath;
        std::string title;
    };

    LogDocument() = default;
    LogDocument(const LogDocument&) = delete;
    LogDocument& operator=(const LogDocument&) = delete;

    // A change made of several steps (a load, a synchronisation with its
    // file): while one lives, what the steps change is collected, and the
    // observers are told of each part once, in order, when the outermost
    // one ends. No observer sees a change half made.
    class ChangeScope {
    public:
        explicit ChangeScope(LogDocument& document);
        ~ChangeScope();
        ChangeScope(const ChangeScope&) = delete;
        ChangeScope& operator=(const ChangeScope&) = delete;

    private:
        LogDocument& m_document;
    };

    // Observers join through a LogSubscription, which leaves at its end.

    // The display units were applied anew: every pane forms its texts again
    // (and the view state chooses both plots' tick steps in them).
    void UnitsChanged() { Changed(LogChange::Units); }
    // The settings both plots take from the program parameters: the text
    // size in percent, and the widths of the left and right curves (told
    // only when one changed).
    void ApplyPlotSettings(int textScale, int leftCurveWidth, int rightCurveWidth);
    // At start-up: time 0 of the clock now, the time plot loaded and its
    // three mark colours red, blue and green, no file paths.
    void Start(int64_t now);

    // The titles, with the observers told (the main window's title follows).
    void SetTimeTitle(const std::string& title);
    void SetDepthTitle(const std::string& title);

    // A survey's log was decoded into the time record and the time plot
    // state: it is the time data now, titled by its file, time 0 at
    // logStart (seconds since 1970), its full view the window full.
    void SurveyLogLoaded(const std::string& title, int64_t logStart, const TimeWindow& full);
    // The time data are gone: the record emptied, its title cleared.
    void ClearTimeData();
    // The depth data are gone: the depth record emptied, the tracks and
    // the speed back to none, the title cleared.
    void ClearDepthData();
    // Scales a column of the time record (value x gain + offset; column 0
    // is the time), its plot ranges with it; observers are told.
    void ScaleTimeChannel(int column, float gain, float offset);
    // The depth record moves by seconds on the time data's clock.
    void MoveDepthOnClock(float seconds);
    // Both records back at the given offsets on the clock (a synchronisation
    // undone); the depth record's only while depth data are loaded.
    void PlaceOnClock(float timeOffset, float depthOffset);
    // The depth record's times written on the time data's clock (its offset
    // taken into them, its start the log's), as a synchronised file holds
    // them; titled by that file.
    void RebaseDepthOnClock(const std::string& filePath, const std::string& title);
    // The log's start: hour, minute, second, day, month, year - 2000 of
    // LogStartTime().
    std::array<uint8_t, 6> StartTimeParts() const;

    // --- Queries on the depth record (times on the time data's clock) ---
    const DataFileRecord& DepthRecord() const { return m_depth.record; }
    int DepthTrackCount() const { return DepthRecord().Channels(); }
    float DepthAtTime(float time) const;
    float MotionAtTime(float time) const;
    int FindPassIntervals(float* out) const;

    // --- Reading the logs ---
    // The time data, the depth data, and the display settings of the time
    // plot and of the depth plot. They change only through the calls above and
    // through an Edit, each of which tells the observers.
    const TimeLog& Time() const { return m_time; }
    const DepthLog& Depth() const { return m_depth; }
    const PlotState& TimeAxis() const { return m_timeAxis; }
    const PlotState& DepthAxis() const { return m_depthAxis; }
    // Seconds since 1970 of time 0 of the time data; a depth file loaded
    // without time data sets it from its own start.
    int64_t LogStartTime() const { return m_logStartTime; }

    // A change made of the writer's own steps (a load, a pane's hidden
    // channels, the channel dialog's pens and colours): while an Edit lives
    // the writer changes the logs through it; when it ends the observers are
    // told what it named (and what Also added), once, at the end of the
    // outermost ChangeScope. Nobody is told while it lives. An Edit names at
    // least one part: a change nobody hears of would leave every observer
    // showing what was.
    class Edit {
    public:
        template <typename... More>
        Edit(LogDocument& document, LogChange what, More... more)
            : m_document(document), m_scope(document), m_what{what, LogChange(more)...} {}
        ~Edit();
        Edit(const Edit&) = delete;
        Edit& operator=(const Edit&) = delete;

        TimeLog& Time() { return m_document.m_time; }
        DepthLog& Depth() { return m_document.m_depth; }
        PlotState& TimeAxis() { return m_document.m_timeAxis; }
        PlotState& DepthAxis() { return m_document.m_depthAxis; }
        // The plot state of the time plot (true) or of the depth plot.
        PlotState& Axis(bool timePlot) { return timePlot ? TimeAxis() : DepthAxis(); }
        void SetLogStartTime(int64_t seconds) { m_document.m_logStartTime = seconds; }
        // A further part the change turned out to touch.
        void Also(LogChange what);

    private:
        // A test fixture's setting up of logs, which tells nobody.
        friend class QuietLogSetUp;
        struct Quiet {};
        Edit(LogDocument& document, Quiet) : m_document(document), m_scope(document) {}

        LogDocument& m_document;
        ChangeScope m_scope;
        std::vector<LogChange> m_what;
    };

    // --- What the survey dialogs lend the document ---
    // The survey tool's computation object whose samples the depth-time
    // offset estimate reads; null while no survey dialog set one.
    CKestrin* SyncKestrin() const { return m_syncKestrin; }
    void SetSyncKestrin(CKestrin* kestrin) { m_syncKestrin = kestrin; }
    // A survey processing dialog works on the time data: the time view
    // neither loads other data nor clears them meanwhile.
    bool SurveyHoldsTimeView() const { return m_surveyHoldsTimeView; }
    void SetSurveyHoldsTimeView(bool holds) { m_surveyHoldsTimeView = holds; }

private:
    friend class LogSubscription;
    // Tells every observer (at the end of the open ChangeScope, if any),
    // once the change is whole.
    void Changed(LogChange what);
    void Tell(LogChange what);
    // Every observer heard of the whole change.
    void Settled();

    TimeLog m_time;
    DepthLog m_depth;
    PlotState m_timeAxis;
    PlotState m_depthAxis;
    int64_t m_logStartTime = 0;
    CKestrin* m_syncKestrin = nullptr;
    bool m_surveyHoldsTimeView = false;

    int m_scopes = 0;
    std::vector<LogChange> m_pending;
    // Observing the logs changes nothing in them.
    mutable ObserverList<LogDocumentObserver> m_observers;
};
