// The window of the online session: the controls of its template, their
// fonts and icons, and the exchange of their states with the members.
#include "online/VORNM_Online.h"

#include "platform/Grid.h"
#include "res/MotionIcons.h"

#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// A bold font about height × width pixels a character, as the dialog's
// read-outs use; the serial numbers in a fixed-pitch face.
QFont ReadoutFont(int height, bool fixedPitch) {
    // The height is given in pixels, so the width of a character is whatever the chosen face makes
    // of it.
    QFont font = fixedPitch ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setPixelSize(height);
    font.setBold(true);
    return font;
}

} // namespace

// Creates the controls and places them; it sets no state. LoadControls later finds labels and
// check boxes by id in m_labels and m_checks, and the other widgets through m_widgets, so a
// control must be registered under its id here before the dialog can fill it. Qt parent widgets
// own what is created here, and nothing is deleted by hand.
void VORNM_Online::BuildWindow(QDialog& window) {
    auto label = [this, &window](int id, const char* name,
                                 Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        QLabel* l = AddLabel(window, id, name);
        l->setAlignment(align);
        // The sample text reserves room for a signed angle with its unit, so that changing values
        // do not shift the layout. It is measured in the font the label has at this moment;
        // callers that set a larger font do so afterwards and do not enlarge this minimum.
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("-00.0000 deg")));
        return l;
    };
    // Turns a member function into the callback the Add functions take; a null handler becomes an
    // empty std::function. The callback holds the bare this pointer, so the dialog object must
    // outlive the window's controls.
    auto handle = [this](void (VORNM_Online::*handler)()) {
        return handler ? std::function<void()>([this, handler] { (this->*handler)(); })
                       : std::function<void()>();
    };
    auto button = [this, &window, handle](int id, const char* name, void (VORNM_Online::*handler)()) {
        return AddButton(window, id, name, handle(handler));
    };
    auto check = [this, &window, handle](int id, const char* name, void (VORNM_Online::*handler)()) {
        return AddCheck(window, id, name, handle(handler));
    };
    // Captions have no id, so LoadControls does not touch their text, enabling or visibility.
    auto caption = [&window](const char* text) { return new QLabel(QString::fromUtf8(text), &window); };

    auto* layout = new QVBoxLayout(&window);
    // Room for the longest read-outs ("Calibration Date: ...", "VIDU-M not detected").
    window.setMinimumWidth(window.fontMetrics().horizontalAdvance(QLatin1Char('M')) * 64);

    // Upper half: the tool and its inertial module.
    auto* upper = new QHBoxLayout();
    auto* vornM = new QGroupBox("VORN-M", &window);
    auto* vornMGrid = new QGridLayout(vornM);
    QLabel* serial = label(kToolSerialText, "toolSerial");
    serial->setFont(ReadoutFont(20, true));
    vornMGrid->addWidget(serial, 0, 0, 1, 2);
    vornMGrid->addWidget(caption("Battery:"), 1, 0);
    vornMGrid->addWidget(label(kBatteryText, "battery"), 1, 1);
    vornMGrid->addWidget(caption("Current:"), 2, 0);
    vornMGrid->addWidget(label(kCurrentText, "current"), 2, 1);
    vornMGrid->addWidget(caption("POS"), 3, 0);
    vornMGrid->addWidget(label(kRotorText, "rotor"), 3, 1);
    auto* turns = new QHBoxLayout();
    turns->addWidget(button(kPos0Button, "pos0", &VORNM_Online::OnPos0));
    turns->addWidget(button(kPos180Button, "pos180", &VORNM_Online::OnPos180));
    vornMGrid->addLayout(turns, 4, 0, 1, 2);
    vornMGrid->addWidget(caption("Latitude:"), 5, 0);
    auto* latitudeRow = new QHBoxLayout();
    // The stretch of 1 gives the spare width of the row to the read-out and leaves the Change
    // button at its own size; the longitude row does the same.
    latitudeRow->addWidget(label(kLatitudeText, "latitude"), 1);
    latitudeRow->addWidget(button(kChangeLatitudeButton, "changeLatitude", &VORNM_Online::OnChangeLatitude));
    vornMGrid->addLayout(latitudeRow, 5, 1);
    vornMGrid->addWidget(caption("Longitude:"), 6, 0);
    auto* longitudeRow = new QHBoxLayout();
    longitudeRow->addWidget(label(kLongitudeText, "longitude"), 1);
    longitudeRow->addWidget(
        button(kChangeLongitudeButton, "changeLongitude", &VORNM_Online::OnChangeLongitude));
    vornMGrid->addLayout(longitudeRow, 6, 1);
    upper->addWidget(vornM);

    auto* vidu = new QGroupBox("VIDU-M", &window);
    // Three columns: the read-outs below fill rows 3 to 6 of the first two, and the motion icon
    // stands beside them in the third. The mule shoe controls follow in row 7.
    auto* viduGrid = new QGridLayout(vidu);
    viduGrid->addWidget(button(kTurnOnButton, "turnOn", &VORNM_Online::OnTurnOn), 0, 0);
    viduGrid->addWidget(label(kViduSerialText, "viduSerial"), 0, 1, 1, 2);
    viduGrid->addWidget(button(kSamplingButton, "sampling", &VORNM_Online::OnSampling), 1, 0);
    viduGrid->addWidget(label(kLinkStateText, "linkState"), 1, 1);
    viduGrid->addWidget(label(kPowerStateText, "powerState"), 1, 2);
    viduGrid->addWidget(label(kCalibrationText, "calibration"), 2, 0, 1, 3);
    const QFont readout = ReadoutFont(16, false);
    const std::pair<int, const char*> readouts[] = {{kDeviationText, "DEVIATION:"},
                                                    {kHighSideText, "HSTF:"},
                                                    {kAzimuthText, "AZIMUTH:"},
                                                    {kToolFaceText, "TF:"}};
    // Runs parallel to readouts: index 0 pairs the DEVIATION caption with the object name
    // "deviation" in row 3, index 3 pairs TF with "toolFace" in row 6. A further read-out needs an
    // entry in both arrays, a higher loop bound and a new row for the mule shoe controls.
    const char* names[] = {"deviation", "highSide", "azimuth", "toolFace"};
    for (int i = 0; i < 4; ++i) {
        viduGrid->addWidget(caption(readouts[i].second), 3 + i, 0);
        QLabel* value = label(readouts[i].first, names[i]);
        value->setFont(readout);
        viduGrid->addWidget(value, 3 + i, 1);
    }
    // Created directly and not through the label helper, because it shows a pixmap and no text;
    // LoadControls sets the pixmap through m_widgets.motion.
    m_widgets.motion = new QLabel(vidu);
    m_widgets.motion->setObjectName("motion");
    m_widgets.motion->setFixedSize(kMotionIconSize, kMotionIconSize);
    // Spans rows 3 and 4, beside the first two read-outs.
    viduGrid->addWidget(m_widgets.motion, 3, 2, 2, 1, Qt::AlignCenter);
    viduGrid->addWidget(check(kMuleShoeCheck, "muleShoe", &VORNM_Online::OnMuleShoe), 7, 0);
    viduGrid->addWidget(label(kMuleShoeAngleText, "muleShoeAngle"), 7, 1);
    viduGrid->addWidget(button(kResetMuleShoeButton, "resetMuleShoe", &VORNM_Online::OnResetMuleShoe), 7, 2);
    upper->addWidget(vidu, 1);
    layout->addLayout(upper);

    // Lower half: stations, grid, job and calibration.
    auto* options = new QHBoxLayout();
    options->addWidget(caption("Well Name:"));
    m_widgets.wellName = new QLineEdit(&window);
    m_widgets.wellName->setObjectName("wellName");
    // textEdited is emitted for the user's typing and not for setText, so LoadControls can write
    // the name without calling OnOptionChanged in turn.
    QObject::connect(m_widgets.wellName, &QLineEdit::textEdited, &window, [this] { OnOptionChanged(); });
    options->addWidget(m_widgets.wellName, 1);
    options->addWidget(check(kInvertedToolCheck, "invertedTool", &VORNM_Online::OnOptionChanged));
    options->addWidget(check(kImuCheck, "imu", &VORNM_Online::OnOptionChanged));
    options->addWidget(check(kHousingCheck, "housing", &VORNM_Online::OnOptionChanged));
    layout->addLayout(options);

    auto* stations = new QHBoxLayout();
    stations->addWidget(button(kStationButton, "station", &VORNM_Online::OnStation));
    stations->addWidget(button(kCmSampleButton, "cmSample", &VORNM_Online::OnCmSample));
    stations->addWidget(button(kStationX3Button, "stationX3", nullptr));
    stations->addWidget(label(kStationStatusText, "stationStatus", Qt::AlignCenter), 1);
    layout->addLayout(stations);
    m_widgets.progress = new QProgressBar(&window);
    m_widgets.progress->setObjectName("progress");
    // Range and position come from LoadControls.
    m_widgets.progress->setTextVisible(false);
    layout->addWidget(m_widgets.progress);
    QLabel* prompt = label(kPromptText, "prompt", Qt::AlignCenter);
    prompt->setFont(readout);
    layout->addWidget(prompt);
    layout->addWidget(label(kCmTimeText, "cmTime", Qt::AlignCenter));
    m_widgets.grid = new CMSFlexGrid(&window);
    m_widgets.grid->setObjectName("grid");
    m_widgets.grid->setMinimumHeight(120);
    // Here the stretch lets the grid take the spare height when the window grows; 120 pixels is
    // the least it keeps.
    layout->addWidget(m_widgets.grid, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(button(kExportReportButton, "exportReport", &VORNM_Online::OnExportReport));
    buttons->addWidget(button(kStartJobButton, "startJob", &VORNM_Online::OnStartJob));
    buttons->addWidget(button(kAssemblyCalButton, "assemblyCal", &VORNM_Online::OnAssemblyCal));
    buttons->addStretch(1);
    QPushButton* exit = button(kExitButton, "exit", &VORNM_Online::OnOK);
    // Enter presses this button when no other button has the focus.
    exit->setDefault(true);
    buttons->addWidget(exit);
    // Never shown: the template's cancel, the power-up and calibration steps
    // that Turn ON runs, and the diagnostic read-outs.
    button(kCancelButton, "cancel", nullptr);
    button(kPowerUpButton, "powerUp", &VORNM_Online::OnPowerUp);
    button(kReadCalibrationButton, "readCalibration", &VORNM_Online::OnReadCalibration);
    auto* debug = new QGroupBox("DEBUG", &window);
    debug->setObjectName("debug");
    auto* debugRow = new QHBoxLayout(debug);
    const std::pair<int, const char*> diagnostics[] = {{kAccelNoiseText, "accelNoise"},
                                                       {kGyroNoiseText, "gyroNoise"},
                                                       {kMovementText, "AnguloIntegrado"},
                                                       {kCmSecondsText, "TiempoMC"},
                                                       {kFrameRateText, "COMquality"}};
    // The name serves both as the visible caption and as the object name of the value label.
    for (const auto& [id, name] : diagnostics) {
        debugRow->addWidget(new QLabel(name, debug));
        QLabel* value = label(id, name);
        // The helper creates the label as a child of the window. Moving it into the box ties its
        // visibility to the box: LoadControls may call setVisible(true) on it, but a child of a
        // hidden parent stays off the screen.
        value->setParent(debug);
        debugRow->addWidget(value);
    }
    // An explicit hide keeps the box hidden when the window itself is shown. It is also left out
    // of the layout, so it takes no space.
    debug->hide();
    layout->addLayout(buttons);
}

// Copies the members' state into the widgets, the opposite way to StoreControls. Check boxes and
// the well name are overwritten from the members, so edits not yet taken over by StoreControls are
// lost here.
void VORNM_Online::LoadControls() {
    for (auto& [id, l] : m_labels) {
        l->setText(QString::fromStdString(Text(id)));
        l->setEnabled(IsEnabled(id));
        l->setVisible(IsShown(id));
    }
    LoadButtons();
    const std::pair<int, bool> checks[] = {{kInvertedToolCheck, m_bInvertedTool},
                                           {kMuleShoeCheck, m_bMuleShoe},
                                           {kImuCheck, m_bImuToHousing},
                                           {kHousingCheck, m_bHousingToWell}};
    for (const auto& [id, value] : checks) {
        // An id without a check box is skipped, so the table may name controls that a window
        // lacks.
        auto it = m_checks.find(id);
        if (it == m_checks.end())
            continue;
        it->second->setChecked(value);
        it->second->setEnabled(IsEnabled(id));
        it->second->setVisible(IsShown(id));
    }
    // The text is set only if it differs, because setText moves the cursor to the end and would
    // disturb someone typing in the middle of the name.
    if (m_widgets.wellName && m_widgets.wellName->text().toStdString() != m_strWellName)
        m_widgets.wellName->setText(QString::fromStdString(m_strWellName));
    // The module's serial stands out once the module has answered.
    if (auto it = m_labels.find(kViduSerialText); it != m_labels.end())
        it->second->setFont(m_bViduOn ? ReadoutFont(20, true) : QFont());
    if (m_widgets.motion)
        m_widgets.motion->setPixmap(MotionIconPixmap(m_texts.m_motionIcon));
    if (m_widgets.progress) {
        // The range goes first, since QProgressBar ignores a value outside its current range. A
        // maximum of 0 gives the range 0 to 0, which Qt draws as a busy indicator.
        m_widgets.progress->setRange(0, m_texts.m_progressMax);
        m_widgets.progress->setValue(m_texts.m_progressPos);
    }
}

// Rebuilds the whole grid from m_grid on each call. The heading rows must be present with a text
// for each column even when there are no stations, since row 0 is read again for the column
// widths.
void VORNM_Online::ShowGrid() {
    CMSFlexGrid* g = m_widgets.grid;
    if (!g)
        return;
    // One width per column in twips, 1440 to the inch, so 1800 is an inch and a quarter; the
    // column loop further down widens those whose texts need more.
    static const int kWidths[online_report::kColumns] = {400, 800, 1800, 600, 600, 600,
                                                         600, 600, 600,  600, 600};
    constexpr CMSFlexGrid::ColorRef kHeading = CMSFlexGrid::Rgb(221, 221, 221);
    constexpr CMSFlexGrid::ColorRef kWhite = CMSFlexGrid::Rgb(255, 255, 255);
    constexpr CMSFlexGrid::ColorRef kCurrent = CMSFlexGrid::Rgb(136, 136, 255);
    const int rows = int(m_grid.rows.size());
    // Holds back painting while the cells are filled one by one. The return for a missing grid
    // comes before this, so each path that turns redrawing off also reaches the call that turns it
    // on again.
    g->SetRedraw(false);
    g->Clear();
    g->SetCols(online_report::kColumns);
    g->SetRows(rows);
    g->SetFixedRows(kGridHeadingRows);
    g->SetFixedCols(0);
    for (int c = 0; c < online_report::kColumns; ++c)
        g->SetColWidth(c, kWidths[c]);
    // With free merging, neighbouring cells of equal text join, here along heading row 0 and down
    // column 0.
    g->SetMergeCells(CMSFlexGrid::MergeFree);
    g->SetMergeRow(0, true);
    g->SetMergeCol(0, true);
    for (int r = 0; r < rows; ++r) {
        g->SetRowHeight(r, 330);
        for (int c = 0; c < online_report::kColumns; ++c) {
            g->SetTextMatrix(r, c, m_grid.rows[size_t(r)][size_t(c)]);
            // Alignment and colour act on the current cell, so it has to be moved to (r, c) before
            // them.
            g->SetCurrent(r, c);
            g->SetCellAlignment(CMSFlexGrid::AlignCenterCenter);
            // Column 0 gets no colour of its own below the headings. currentRow counts the heading
            // rows too, as it is compared with the grid row r.
            if (r < kGridHeadingRows)
                g->SetCellBackColor(kHeading);
            else if (c > 0)
                g->SetCellBackColor(r == m_grid.currentRow ? kCurrent : kWhite);
        }
    }
    // Twips were chosen for the small Windows font: widen to the texts. The
    // quality heading spans three columns and widens none of them.
    for (int c = 0; c < online_report::kColumns; ++c) {
        const bool quality = c >= 8;
        // The heading is blanked while the column is measured, then put back from m_grid.
        // Otherwise each of the quality columns would grow to the full width of a heading they
        // share.
        if (quality)
            g->SetTextMatrix(0, c, {});
        g->WidenColumnToText(c);
        if (quality)
            g->SetTextMatrix(0, c, m_grid.rows[0][size_t(c)]);
    }
    // The three quality columns share the widening their heading needs.
    const QFontMetrics metrics(g->font());
    // The room for the shared heading is its text width plus two average characters as margin.
    const int heading =
        metrics.horizontalAdvance(QString::fromStdString(m_grid.rows[0][8])) + 2 * metrics.averageCharWidth();
    int spanned = 0;
    for (int c = 8; c < online_report::kColumns; ++c)
        spanned += g->columnWidth(c);
    const int columns = online_report::kColumns - 8;
    // The missing width is divided rounding up, so the columns together are never too narrow. With
    // a heading of 200 pixels, 180 spanned and 3 columns, each gains (20 + 2) / 3 = 7, which makes
    // 201.
    if (columns > 0 && heading > spanned)
        for (int c = 8; c < online_report::kColumns; ++c)
            g->setColumnWidth(c, g->columnWidth(c) + (heading - spanned + columns - 1) / columns);
    // The highlight shows the current row, the selection nothing.
    g->SetCurrent(m_grid.currentRow, 0);
    g->clearSelection();
    // With headings alone there is no data row to scroll to.
    if (rows > kGridHeadingRows)
        g->SetTopRow(m_grid.topRow);
    g->SetRedraw(true);
    g->Refresh();
}

// Takes the check boxes and the well name over into the members. A control that does not exist
// leaves its member as it was. Nothing is parsed, so no entry can be refused and the result is
// true.
bool VORNM_Online::StoreControls() {
    auto checked = [this](int id, bool current) {
        auto it = m_checks.find(id);
        return it == m_checks.end() ? current : it->second->isChecked();
    };
    m_bInvertedTool = checked(kInvertedToolCheck, m_bInvertedTool);
    m_bMuleShoe = checked(kMuleShoeCheck, m_bMuleShoe);
    m_bImuToHousing = checked(kImuCheck, m_bImuToHousing);
    m_bHousingToWell = checked(kHousingCheck, m_bHousingToWell);
    if (m_widgets.wellName)
        m_strWellName = m_widgets.wellName->text().toStdString();
    return true;
}
