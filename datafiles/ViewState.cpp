#include "datafiles/ViewState.h"

#include <algorithm>

ViewSubscription::ViewSubscription(ViewState& state, ViewStateObserver* observer)
    : Subscription(state.m_observers, observer) {}

ViewState::ViewState(const LogDocument& logs, const DisplayUnits& units)
    : m_logs(logs), m_units(units), m_subscription(logs, this) {}

const PlotState& ViewState::Settings(Plot plot) const {
    return plot == Plot::Time ? m_logs.TimeAxis() : m_logs.DepthAxis();
}

void ViewState::Tell(ViewChange what) {
    m_observers.TellEach([what](ViewStateObserver& observer) { observer.ViewChanged(what); });
}

void ViewState::ChooseSteps(Plot plot, Steps steps) {
    for (Plot each : {Plot::Time, Plot::Depth})
        if (steps == Steps::Both || (steps == Steps::Own && each == plot))
            ChooseAxisSteps(m_plots[Index(each)].shown, Settings(each), m_window, m_units);
}

TimeWindow ViewState::FullWindow() const {
    TimeWindow window;
    bool any = false;
    const auto cover = [&](float from, float to) {
        window.start = any ? std::min(window.start, from) : from;
        window.end = any ? std::max(window.end, to) : to;
        any = true;
    };
    const LogDocument::TimeLog& time = m_logs.Time();
    if (time.loaded)
        cover(time.fullStart + time.record.timeOffset, time.fullEnd + time.record.timeOffset);
    const DataFileRecord& depth = m_logs.DepthRecord();
    if (m_logs.Depth().loaded && depth.loaded)
        cover(depth.firstTime + depth.timeOffset, depth.lastTime + depth.timeOffset);
    return window;
}

void ViewState::ShowWindow(float start, float end, bool steps) {
    m_window = {start, end};
    m_zoomed = true;
    ChooseSteps(Plot::Time, steps ? Steps::Both : Steps::None);
    Tell(ViewChange::Window);
}

void ViewState::Show(Plot plot, const PlotRanges& ranges, const TimeWindow& window, Steps steps) {
    m_plots[Index(plot)].shown = ranges;
    m_window = window;
    m_zoomed = true;
    ChooseSteps(plot, steps);
    Tell(ViewChange::Window);
}

void ViewState::StoreFullView() {
    const TimeWindow full = FullWindow();
    m_window = full;
    for (Plot plot : {Plot::Time, Plot::Depth}) {
        PlotView& view = m_plots[Index(plot)];
        static_cast<ValueRanges&>(view.shown) = view.full;
        PutGroupsOnCommonRanges(view.shown, Settings(plot), Settings(plot).channelCount);
    }
    ChooseSteps(Plot::Time, Steps::Both);
    m_zoomed = false;
}

void ViewState::ShowFullView() {
    StoreFullView();
    Tell(ViewChange::FullView);
}

void ViewState::SetChannelRanges(Plot plot, const PlotRanges& ranges, bool zoomed) {
    PlotView& view = m_plots[Index(plot)];
    view.shown = ranges;
    view.full.commonTempMin = ranges.commonTempMin;
    view.full.commonTempMax = ranges.commonTempMax;
    view.full.commonCclMin = ranges.commonCclMin;
    view.full.commonCclMax = ranges.commonCclMax;
    m_zoomed = m_zoomed || zoomed;
    ChooseSteps(plot, Steps::Own);
    Tell(ViewChange::Window);
}

void ViewState::SetLeftChannel(int channel) {
    m_leftChannel = channel;
    Tell(ViewChange::Scales);
}

void ViewState::SetRightChannel(int channel) {
    m_rightChannel = channel;
    Tell(ViewChange::Scales);
}

void ViewState::SetCursor(double time, int source) {
    m_cursorTime = time;
    m_cursorSource = source;
    Tell(ViewChange::Cursor);
}

void ViewState::HighlightStation(float start, float end) {
    m_highlight = {true, start, end};
    Tell(ViewChange::Highlight);
}

void ViewState::ClearHighlight() {
    m_highlight.on = false;
    Tell(ViewChange::Highlight);
}

namespace {

// The common range a load gave a group is the range it drew the members in:
// a data file's loader puts them on one range and then widens it by a
// margin. A load that left them apart (a survey's log) keeps the common
// range it worked out.
void CommonRangeAsLoaded(const ValueRanges& load, const uint8_t* group, int channels, float& commonMin,
                         float& commonMax) {
    int first = -1;
    for (int c = 0; c < channels; ++c) {
        if (!group[c])
            continue;
        if (first < 0)
            first = c;
        else if (load.scaleMin[c] != load.scaleMin[first] || load.scaleMax[c] != load.scaleMax[first])
            return;
    }
    if (first < 0)
        return;
    commonMin = load.scaleMin[first];
    commonMax = load.scaleMax[first];
}

} // namespace

void ViewState::StartFrom(Plot plot) {
    PlotView& view = m_plots[Index(plot)];
    const PlotState& settings = Settings(plot);
    view.full = settings;
    const int channels = std::min<int>(settings.channelCount, PlotState::kMaxChannels);
    CommonRangeAsLoaded(settings, settings.inTempGroup, channels, view.full.commonTempMin,
                        view.full.commonTempMax);
    CommonRangeAsLoaded(settings, settings.inCclGroup, channels, view.full.commonCclMin,
                        view.full.commonCclMax);
    view.shown = PlotRanges();
    static_cast<ValueRanges&>(view.shown) = view.full;
    if (plot != Plot::Time)
        return;
    // A new log's scales are its first channels, whatever the last log's
    // were: the left its first, the right its second (a survey's log keeps
    // the first on both sides, as it always showed).
    const LogDocument::TimeLog& time = m_logs.Time();
    m_leftChannel = 0;
    m_rightChannel = !time.fromSurvey && time.channelCount >= 2 ? 1 : 0;
}

void ViewState::Follow(ViewChange what) {
    if (std::find(m_following.begin(), m_following.end(), what) == m_following.end())
        m_following.push_back(what);
}

void ViewState::LogsChanged(LogChange what) {
    switch (what.kind) {
    case LogChange::TimeRows:
    case LogChange::DepthRows: {
        // Whatever is loaded now shows whole, from its own ranges; what went
        // leaves the window as it was.
        const bool time = what.kind == LogChange::TimeRows;
        const bool loaded = time ? m_logs.Time().loaded : m_logs.Depth().loaded;
        if (!loaded)
            return;
        StartFrom(time ? Plot::Time : Plot::Depth);
        m_window = FullWindow();
        m_zoomed = false;
        ChooseSteps(Plot::Time, Steps::Both);
        Follow(ViewChange::Window);
        return;
    }
    case LogChange::TimeValues: {
        // The scaled channel keeps what it shows, in its new values.
        const int channel = what.column - 1;
        if (channel < 0 || channel >= PlotState::kMaxChannels)
            return;
        for (ValueRanges* ranges : {static_cast<ValueRanges*>(&m_plots[0].shown), &m_plots[0].full}) {
            ranges->scaleMin[channel] = what.gain * ranges->scaleMin[channel] + what.offset;
            ranges->scaleMax[channel] = what.gain * ranges->scaleMax[channel] + what.offset;
        }
        Follow(ViewChange::Window);
        return;
    }
    case LogChange::Synchronisation:
        // The window stays; the full view moved away from it (FullWindow
        // reads where it is now).
        m_zoomed = true;
        return;
    case LogChange::Units:
        // The same window and ranges, their ticks counted in the new units.
        ChooseSteps(Plot::Time, Steps::Both);
        Follow(ViewChange::Window);
        return;
    default:
        return;
    }
}

void ViewState::LogsSettled() {
    std::vector<ViewChange> following;
    following.swap(m_following);
    for (const ViewChange& what : following)
        Tell(what);
}
