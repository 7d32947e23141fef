#pragma once

#include "transfer/DataFileRecord.h"
#include "transfer/PlotState.h"

#include <QWidget>

#include <cstdint>
#include <string>

class ViewHost;
class DepthViewLink;

// The time-plot pane, the first of the main window's three panes: it loads
// a converted time data file and answers the queries of the code that works
// on the loaded data. Loading needs the host (the application object).
class CVardexView : public QWidget {
public:
    explicit CVardexView(QWidget* parent = nullptr);

    void SetHost(ViewHost* host) { m_host = host; }
    // The depth view, told when time data arrive; null without one.
    void SetDepthLink(DepthViewLink* link) { m_depthLink = link; }

    // Plot Data: refused while a survey dialog holds the view; otherwise the
    // file dialog and the load. The plot shows only after a good load.
    void OnPlotData();
    // The file dialog in front of the load; false on Cancel or a failed load.
    bool ChooseDataFile();
    // Loads m_filePath in the layout m_textFormat names; true when plotted.
    bool LoadDataFile();

    // The loaded data file (empty before the first good load).
    const DataFileRecord& Record() const { return m_record; }
    DataFileRecord& Record() { return m_record; }

    // Queries on the loaded data (transfer/DataFileQueries.h).
    float GetValue(int row, int column) const;
    float InterpolateValue(float frac, int row, int column) const;
    float InterpolateAngle(float frac, int row, int column) const;
    int FindRowForTime(float time, float* frac) const;
    float ValueAtTime(float time, int column) const;
    float PressureAtTime(float time) const;
    float InterpolateArrayAtTime(float time, const float* perRow) const;
    float ColumnMean(int column, int firstRow, int lastRow) const;
    float ColumnStdDev(int column, int firstRow, int lastRow) const;
    float ColumnStdDevAround(int row, int halfWidth, int channel) const;
    void ComputeMotionNoise(float* flags, float* noise, int halfWidth, float threshold) const;
    void FlagNoisyRows(float* flags, int halfWidth, float threshold, int channel) const;
    void ColumnRangeInWindow(float from, float to, int column, float* minOut, float* maxOut) const;
    // Scales a column; a channel's shown range follows, in the full view too.
    void ScaleChannel(int column, float gain, float offset);
    // Switches the highlight pen of the time plot state and repaints.
    void SetIntervalHighlight(uint8_t on);

    // Set by the caller before LoadDataFile.
    std::string m_filePath;
    std::string m_fileTitle;
    bool m_textFormat = false;

    // Set by the load.
    int m_rowSkipBytes = 0;
    uint8_t m_startTimeParts[6] = {}; // hour, minute, second, day, month, year - 2000
    int m_accelZChannel = -1;
    int m_pressureChannel = -1;
    int m_temperatureChannel = -1;
    int m_leftChannel = 0;
    int m_rightChannel = 0;
    bool m_panning = false;
    // The full view the zoom commands return to.
    PlotState m_fullState;

    uint8_t m_plotted = 0;
    uint8_t m_zoomBoxStartEnabled = 0;
    uint8_t m_zoomBoxApplyEnabled = 0;

private:
    void ReportFailure(int code, unsigned stringId, const std::string& extraText);
    void CleanUpFailedLoad();

    ViewHost* m_host = nullptr;
    DepthViewLink* m_depthLink = nullptr;
    DataFileRecord m_record;
};
