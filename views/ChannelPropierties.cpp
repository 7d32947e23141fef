/*
 * Edits the range, pen, colour and group membership of one plotted channel on working copies held
 * in the dialog's members. OnInitDialog fills them from the plot's settings, converting stored
 * limits to shown ones, and LoadControls puts them in the window. AutoScale and Common Scale first
 * call StoreControls, so that pending edits survive, then change the shown range and load the
 * controls again. Only OnOK converts the limits back and writes to m_plotState and m_ranges, so
 * Cancel leaves both as they were.
 */
#include "views/ChannelPropierties.h"

#include "views/ViewHost.h"

#include "datafiles/PlotState.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"
#include "toolmodel/UnitTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

// tolower is undefined for negative values, so each character goes in as unsigned.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// %g keeps six significant digits: 1234.567 is shown as 1234.57, and StoreControls reads that text
// back.
QString Shown(float value) {
    return QString::fromStdString(numbers::Format("%g", double(value)));
}

std::optional<float> Typed(const QLineEdit* edit) {
    const auto value = numbers::ParseDoubleStrict(edit->text().trimmed().toStdString());
    if (!value)
        return std::nullopt;
    return static_cast<float>(*value);
}

} // namespace

CStatic2::CStatic2(QWidget* parent) : QWidget(parent) {
    // A plain QWidget has no size hint, so without a minimum the layout could squeeze the swatch
    // to nothing.
    setMinimumSize(40, 20);
}

void CStatic2::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The lowest byte is red, then green, then blue: 0xFF8000 gives red 0, green 128 and blue 255.
    painter.fillRect(rect(),
                     QColor(int(m_colour & 0xFF), int((m_colour >> 8) & 0xFF), int((m_colour >> 16) & 0xFF)));
}

void CStatic2::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_onClick)
        m_onClick();
}

CChannelPropierties::CChannelPropierties() : DialogObject("Channel Properties") {}

// An empty label, as for a channel beyond the list, matches neither group, so the common scale is
// not offered.
std::string CChannelPropierties::Label() const {
    if (!m_plotState || m_channel >= m_plotState->channelLabels.size())
        return {};
    return m_plotState->channelLabels[m_channel];
}

const DisplayUnits& CChannelPropierties::Units() const {
    // Static, because the method returns a reference that must outlive the call.
    static const DisplayUnits kDefault;
    return m_host ? m_host->Units() : kDefault;
}

bool CChannelPropierties::IsTemperature() const {
    return Lower(Label()).find("degc") != std::string::npos;
}

// Unlike the temperature test this one heeds case. Callers ask for temperature first, so a label
// matching both counts as temperature.
bool CChannelPropierties::IsCcl() const {
    return Label().find("CCL") != std::string::npos;
}

bool CChannelPropierties::OnInitDialog() {
    m_changed = 0;
    m_commonScale = 0;
    m_commonScaleVisible = false;
    // Nothing is loaded without both structures and a valid channel; OnOK makes the same test and
    // ends as Cancel.
    if (!m_plotState || !m_ranges || m_channel >= PlotState::kMaxChannels)
        return true;
    const PlotState& state = *m_plotState;
    const DisplayUnits& units = Units();
    m_name = Label();
    const std::string lower = Lower(m_name);
    // Lowering keeps the length, so the position also holds in m_name. Text after the unit is
    // dropped: "Temp [degC] 2" becomes "Temp [degF]" when that is the unit label. Label() keeps
    // the stored text, which the group tests rely on.
    if (const size_t at = lower.find("[degc]"); at != std::string::npos)
        m_name = m_name.substr(0, at) + "[" + units.tempLabel + "]";
    else if (const size_t bar = lower.find("[bar]"); bar != std::string::npos)
        m_name = m_name.substr(0, bar) + "[" + units.pressureLabel + "]";
    if (const size_t metres = m_name.find("Meters"); metres != std::string::npos && units.Feet())
        m_name.replace(metres, 6, "Feet");
    // With factor 1.8 and offset 32 a stored 100 is shown as 212; OnOK reverses it as (212 - 32) /
    // 1.8.
    m_min = m_ranges->scaleMin[m_channel] * m_factor + m_offset;
    m_max = m_ranges->scaleMax[m_channel] * m_factor + m_offset;
    if (IsTemperature()) {
        m_commonScale = state.inTempGroup[m_channel];
        m_commonScaleVisible = true;
    } else if (IsCcl()) {
        m_commonScale = state.inCclGroup[m_channel];
        m_commonScaleVisible = true;
    }
    m_colour = state.channelColor[m_channel];
    m_penWidth = std::clamp(state.penWidth[m_channel], 1, 3);
    LoadControls();
    return true;
}

void CChannelPropierties::OnAutoScale() {
    if (!m_plotState || !m_ranges || !m_columnRange || !StoreControls())
        return;
    float low = 0.0f;
    float high = 0.0f;
    // The limits come back in stored units; column 0 is skipped, so channel 0 asks for column 1.
    m_columnRange(m_shownWindow.start, m_shownWindow.end, m_channel + 1, &low, &high);
    if (high > low) {
        // A twentieth of the span is added at each end: 10 to 30 becomes 9 to 31. A flat curve at
        // 5 gets 4 to 6, since an empty range could not be accepted by OnOK.
        const float margin = (high - low) / 20.0f;
        low -= margin;
        high += margin;
    } else {
        low -= 1.0f;
        high += 1.0f;
    }
    // Shown only: the plot state waits for OK.
    m_min = low * m_factor + m_offset;
    m_max = high * m_factor + m_offset;
    LoadControls();
}

void CChannelPropierties::OnCommonScale() {
    // StoreControls must run before m_commonScale is tested, as it reads the box just clicked.
    // Clearing the box keeps the range as it stands.
    if (!m_plotState || !m_ranges || !StoreControls() || !m_commonScale)
        return;
    if (IsTemperature()) {
        // The depth plot shows its temperatures as stored.
        const DisplayUnits& units = Units();
        // OnOK converts back with m_factor and m_offset, so the common range returns unchanged
        // only if the opener set those to this same factor and offset.
        const float factor = m_depthPlot ? 1.0f : units.tempFactor;
        const float offset = m_depthPlot ? 0.0f : units.tempOffset;
        m_min = m_ranges->commonTempMin * factor + offset;
        m_max = m_ranges->commonTempMax * factor + offset;
    } else if (IsCcl()) {
        m_min = m_ranges->commonCclMin;
        m_max = m_ranges->commonCclMax;
    }
    LoadControls();
}

void CChannelPropierties::OnChooseColour() {
    uint32_t colour = m_colour;
    if (!Ui().ChooseColour(colour))
        return;
    m_colour = colour;
    // Only the swatch is refreshed, as LoadControls would overwrite numbers typed but not yet
    // stored.
    if (m_swatch) {
        m_swatch->m_colour = colour;
        m_swatch->update();
    }
}

void CChannelPropierties::OnOK() {
    // A text that is no number keeps the dialog open with nothing written.
    if (!StoreControls())
        return;
    // An empty range would leave nothing to draw the channel in: taken as
    // Cancel, as the time-axis dialog takes an empty window.
    if (!m_plotState || !m_ranges || m_channel >= PlotState::kMaxChannels || m_min == m_max) {
        EndDialog(IdCancel);
        return;
    }
    PlotState& state = *m_plotState;
    PlotRanges& ranges = *m_ranges;
    // A zero factor cannot be divided by and counts as 1.
    const float factor = m_factor != 0.0f ? m_factor : 1.0f;
    const float low = (m_min - m_offset) / factor;
    const float high = (m_max - m_offset) / factor;
    ranges.scaleMin[m_channel] = low;
    ranges.scaleMax[m_channel] = high;
    state.channelColor[m_channel] = m_colour;
    state.penWidth[m_channel] = m_penWidth;
    const int channels = std::min<int>(state.channelCount, PlotState::kMaxChannels);
    // Ticked, the channel's range becomes the group's and goes to each member: with channels 2 and
    // 5 in the group, setting 2 to 20..120 sets 5 as well. Unticked, only this channel leaves, and
    // the common range and the other members stay.
    auto shareRange = [&](uint8_t* group, float& commonMin, float& commonMax) {
        group[m_channel] = m_commonScale ? 1 : 0;
        if (!m_commonScale)
            return;
        commonMin = low;
        commonMax = high;
        for (int i = 0; i < channels; ++i) {
            if (group[i]) {
                ranges.scaleMin[i] = low;
                ranges.scaleMax[i] = high;
            }
        }
    };
    if (IsTemperature())
        shareRange(state.inTempGroup, ranges.commonTempMin, ranges.commonTempMax);
    else if (IsCcl())
        shareRange(state.inCclGroup, ranges.commonCclMin, ranges.commonCclMax);
    if (m_repaintText)
        m_repaintText();
    EndDialog(IdOk);
}

void CChannelPropierties::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    m_nameLabel = new QLabel(&window);
    m_nameLabel->setObjectName("name");
    layout->addWidget(m_nameLabel);

    auto* area = new QGroupBox("Viewing Area", &window);
    auto* areaForm = new QFormLayout(area);
    m_minEdit = new QLineEdit(area);
    m_minEdit->setObjectName("min");
    m_maxEdit = new QLineEdit(area);
    m_maxEdit->setObjectName("max");
    auto* autoScale = new QPushButton("AutoScale", area);
    autoScale->setObjectName("autoScale");
    areaForm->addRow("Min:", m_minEdit);
    areaForm->addRow("Max:", m_maxEdit);
    areaForm->addRow(autoScale);
    layout->addWidget(area);

    auto* attributes = new QGroupBox("Graphical Attributes", &window);
    auto* attributesForm = new QFormLayout(attributes);
    m_weightCombo = new QComboBox(attributes);
    m_weightCombo->setObjectName("lineWeight");
    // The item data is the pen width. LoadControls selects by width - 1, so the items must stay in
    // this order.
    m_weightCombo->addItem("Thin", 1);
    m_weightCombo->addItem("Medium", 2);
    m_weightCombo->addItem("Thick", 3);
    attributesForm->addRow("Line Weight:", m_weightCombo);
    m_swatch = new CStatic2(attributes);
    m_swatch->setObjectName("colour");
    m_swatch->m_onClick = [this] { OnChooseColour(); };
    attributesForm->addRow(m_swatch);
    m_hideCheck = new QCheckBox("Hide", attributes);
    m_hideCheck->setObjectName("hide");
    m_commonScaleCheck = new QCheckBox("Common Scale", attributes);
    m_commonScaleCheck->setObjectName("commonScale");
    // Hidden until LoadControls learns whether the channel belongs to a temperature or CCL group.
    m_commonScaleCheck->setVisible(false);
    attributesForm->addRow(m_hideCheck);
    attributesForm->addRow(m_commonScaleCheck);
    layout->addWidget(attributes);
    layout->addWidget(NewOkCancelButtons(window));

    // textEdited answers to typing only, so limits set by LoadControls, also after AutoScale, do
    // not raise m_changed.
    QObject::connect(m_minEdit, &QLineEdit::textEdited, [this] { m_changed = 1; });
    QObject::connect(m_maxEdit, &QLineEdit::textEdited, [this] { m_changed = 1; });
    QObject::connect(autoScale, &QPushButton::clicked, [this] { OnAutoScale(); });
    // clicked is not sent by setChecked, so LoadControls can set the box without coming back into
    // OnCommonScale.
    QObject::connect(m_commonScaleCheck, &QCheckBox::clicked, [this] { OnCommonScale(); });
}

void CChannelPropierties::LoadControls() {
    // Without a window the members alone hold the values, and the handlers work on them directly.
    if (!HasWindow())
        return;
    m_nameLabel->setText(QString::fromStdString(m_name));
    m_minEdit->setText(Shown(m_min));
    m_maxEdit->setText(Shown(m_max));
    m_weightCombo->setCurrentIndex(std::clamp(m_penWidth, 1, 3) - 1);
    m_swatch->m_colour = m_colour;
    m_swatch->update();
    m_hideCheck->setChecked(m_hide != 0);
    m_commonScaleCheck->setChecked(m_commonScale != 0);
    m_commonScaleCheck->setVisible(m_commonScaleVisible);
}

bool CChannelPropierties::StoreControls() {
    if (!HasWindow())
        return true;
    // Both texts are read before a member is changed, so a refused entry leaves the working copies
    // whole.
    const std::optional<float> low = Typed(m_minEdit);
    const std::optional<float> high = Typed(m_maxEdit);
    if (!low || !high) {
        Ui().ShowMessage("Channel Properties", "Please enter a number.", UiServices::Icon::Warning);
        return false;
    }
    m_min = *low;
    m_max = *high;
    m_penWidth = std::clamp(m_weightCombo->currentData().toInt(), 1, 3);
    // OnOK does not copy this into the plot's settings; the choice stays in m_hide.
    m_hide = m_hideCheck->isChecked() ? 1 : 0;
    m_commonScale = m_commonScaleCheck->isChecked() ? 1 : 0;
    return true;
}
