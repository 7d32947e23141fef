#pragma once

// A read-only view of one loaded data file's values, as the plot painters
// read them. Rows are stored one after the other: column 0 is the file's
// time in seconds, columns 1.. are the channels. The time a row is drawn at
// is the stored time plus timeOffset (set by the time/depth synchronisation).
// timesNonDecreasing is found when the file is loaded; only then may a
// painter search the time column instead of walking it.
struct PlotMatrix {
    const float* data = nullptr;
    int rowCount = 0;
    int columnCount = 0;
    float timeOffset = 0.0f;
    bool timesNonDecreasing = false;

    float Time(int row) const { return data[static_cast<long>(row) * columnCount] + timeOffset; }
    float Value(int row, int column) const { return data[static_cast<long>(row) * columnCount + column]; }
};
