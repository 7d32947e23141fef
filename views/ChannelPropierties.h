#pragma once

#include "datafiles/PlotState.h"
#include "platform/DialogObject.h"
#include "toolmodel/UnitTables.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class ViewHost;

// The colour swatch of the channel properties: fills itself with m_colour
// and reports a click.
class CStatic2 : public QWidget {
public:
    explicit CStatic2(QWidget* parent = nullptr);

    uint32_t m_colour = 0; // red in the low byte
    std::function<void()> m_onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// "Channel Properties": the range, line weight, colour and visibility of one
// plotted channel, and for temperature and CCL channels whether it shares
// its group's common range. It edits the opener's copies of the plot's
// settings and of what the plot shows, and only on OK. Shown values are
// stored values * m_factor + m_offset.
class CChannelPropierties : public DialogObject {
public:
    CChannelPropierties();

    // Set by the opener.
    float m_offset = 0.0f;
    float m_factor = 1.0f;
    uint8_t m_channel = 0;
    // The plot's settings (label, pen, colour, group) and what it shows
    // (ranges, the groups' common ranges); both needed.
    PlotState* m_plotState = nullptr;
    PlotRanges* m_ranges = nullptr;
    // The window both plots show (seconds), which AutoScale fits the range to.
    TimeWindow m_shownWindow;
    uint8_t m_depthPlot = 0;
    int m_hide = 0;
    // Whose display units the label and the common range are shown in, read
    // as they are shown (none: the default units).
    const ViewHost* m_host = nullptr;
    // The smallest and largest value of a matrix column between two times,
    // asked of the opening view.
    std::function<void(float from, float to, int column, float* minOut, float* maxOut)> m_columnRange;
    // The text pane repaints after OK.
    std::function<void()> m_repaintText;

    // Read by the opener after OK: a range text was edited.
    uint8_t m_changed = 0;

    std::string m_name;
    float m_min = 0.0f;
    float m_max = 0.0f;
    int m_commonScale = 1;
    // Kept from the resource; the box is never shown and the value never used.
    int m_invert = 0;
    bool m_commonScaleVisible = false;
    int m_penWidth = 1; // 1 Thin, 2 Medium, 3 Thick
    uint32_t m_colour = 0;

    bool OnInitDialog() override;
    void OnAutoScale();
    void OnCommonScale();
    void OnChooseColour();
    void OnOK() override;

protected:
    void BuildWindow(QDialog& window) override;
    void LoadControls() override;
    bool StoreControls() override;

private:
    bool IsTemperature() const;
    bool IsCcl() const;
    std::string Label() const;
    const DisplayUnits& Units() const;

    QPointer<QLabel> m_nameLabel;
    QPointer<QLineEdit> m_minEdit;
    QPointer<QLineEdit> m_maxEdit;
    QPointer<QComboBox> m_weightCombo;
    QPointer<CStatic2> m_swatch;
    QPointer<QCheckBox> m_hideCheck;
    QPointer<QCheckBox> m_commonScaleCheck;
};
