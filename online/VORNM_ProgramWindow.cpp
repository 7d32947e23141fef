// The window of the VORN-M programming dialog: the controls of its template
// and the exchange of their states with the members.
#include "online/VORNM_Program.h"

#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <tuple>
#include <utility>

namespace {

// Fires when the edit loses the focus, as the station time's check wants.
class FocusOutEdit : public QLineEdit {
public:
    // Takes over the callback by move and keeps it as long as the edit lives; an empty one is
    // accepted, since focusOutEvent tests it before the call.
    FocusOutEdit(QWidget* parent, std::function<void()> onFocusOut)
        : QLineEdit(parent), m_onFocusOut(std::move(onFocusOut)) {}

protected:
    void focusOutEvent(QFocusEvent* event) override {
        // The base class goes first, so QLineEdit has finished its own focus handling before the
        // callback runs and possibly rewrites the text.
        QLineEdit::focusOutEvent(event);
        if (m_onFocusOut)
            m_onFocusOut();
    }

private:
    std::function<void()> m_onFocusOut;
};

} // namespace

// Creates the widgets and files them under their control ids, which is how LoadControls and
// StoreControls find them again. Those two look the ids up with [] and use the pointer unchecked,
// so an edit or check box they name must be created here first; otherwise the map yields null.
// Each widget gets the window or one of its children as parent, so Qt deletes them with the
// window.
void CVORNM_Program::BuildWindow(QDialog& window) {
    auto label = [this, &window](int id, const char* name) { return AddLabel(window, id, name); };
    auto edit = [this, &window](int id, const char* name) {
        // Only the station time needs to react when the focus leaves it; the other edits are plain
        // and are read by StoreControls.
        QLineEdit* e = id == kStationTimeEdit
                           ? new FocusOutEdit(&window, [this] { OnKillFocusStationTime(); })
                           : new QLineEdit(&window);
        e->setObjectName(name);
        // Caps the width at seven zeros in the edit's own font, so the limit follows the font
        // size.
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
        m_edits[id] = e;
        return e;
    };
    // The handler is a member pointer, copied into the callback and called on this object. OnOK
    // and OnCancel are virtual, and a call through such a pointer still reaches the override of a
    // derived class.
    auto button = [this, &window](int id, const char* name, void (CVORNM_Program::*handler)()) {
        return AddButton(window, id, name, [this, handler] { (this->*handler)(); });
    };
    auto check = [this, &window](int id, const char* name) { return AddCheck(window, id, name, {}); };
    auto caption = [&window](const char* text) { return new QLabel(QString::fromUtf8(text), &window); };

    auto* layout = new QVBoxLayout(&window);
    // Measured in the window's font, 48 times the width of an M, so the minimum grows with the
    // font.
    window.setMinimumWidth(window.fontMetrics().horizontalAdvance(QLatin1Char('M')) * 48);

    QLabel* serial = label(kSerialText, "serial");
    QFont serialFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A size in pixels replaces the system font's own size. The label copies the font in setFont,
    // so the changes to it have to come before that call.
    serialFont.setPixelSize(20);
    serialFont.setBold(true);
    serial->setFont(serialFont);
    layout->addWidget(serial);

    auto* top = new QHBoxLayout();
    auto* clock = new QGroupBox("Tool CLOCK", &window);
    auto* clockGrid = new QGridLayout(clock);
    clockGrid->addWidget(caption("Time:"), 0, 0);
    QLabel* clockText = label(kClockText, "clock");
    // Reserves room for a full time and date, so the box need not widen when the text goes from
    // empty to a clock reading.
    clockText->setMinimumWidth(
        clockText->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00  00/00/2000 ")));
    clockGrid->addWidget(clockText, 0, 1);
    clockGrid->addWidget(button(kSynchronizeButton, "synchronize", &CVORNM_Program::OnSynchronize), 1, 0, 1,
                         2);
    top->addWidget(clock);
    auto* battery = new QGroupBox("Battery", &window);
    auto* batteryBox = new QVBoxLayout(battery);
    batteryBox->addWidget(label(kBatteryText, "battery"));
    batteryBox->addWidget(label(kCurrentText, "current"));
    batteryBox->addWidget(label(kRemainingText, "remaining"));
    top->addWidget(battery);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout();
    auto* configuration = new QGroupBox("Configuration", &window);
    auto* configGrid = new QGridLayout(configuration);
    // Each entry holds control id, caption and object name. The order of the entries gives the
    // grid row, starting at 0.
    const std::tuple<int, const char*, const char*> edits[] = {
        {kInitialDelayEdit, "Initial Delay [s]:", "initialDelay"},
        {kStationTimeEdit, "Station Time[s]:", "stationTime"},
        {kMoveWaitEdit, "Move Wait Timeout [s]: ", "moveWait"},
        {kMaxJobTimeEdit, "Max Job Time [hr]:", "maxJobTime"},
    };
    int row = 0;
    for (const auto& [id, text, name] : edits) {
        configGrid->addWidget(caption(text), row, 0);
        configGrid->addWidget(edit(id, name), row, 1);
        ++row;
    }
    // The loop leaves row at 4, one past the four edits. The total goes there, the check boxes to
    // row 5 and the send button to row 6, so another entry in the table moves them all down by
    // itself.
    configGrid->addWidget(caption("Total Station Time[s]:"), row, 0);
    configGrid->addWidget(label(kTotalStationText, "totalStation"), row, 1);
    ++row;
    auto* stops = new QGroupBox("Enable Error Stop Logging", configuration);
    auto* stopsGrid = new QGridLayout(stops);
    stopsGrid->addWidget(check(kLowBatteryCheck, "lowBattery"), 0, 0);
    stopsGrid->addWidget(check(kRotorFailCheck, "rotorFail"), 0, 1);
    stopsGrid->addWidget(check(kAccelErrorCheck, "accelError"), 1, 0);
    stopsGrid->addWidget(check(kGyroErrorCheck, "gyroError"), 1, 1);
    configGrid->addWidget(stops, row++, 0, 1, 2);
    configGrid->addWidget(button(kSendToToolButton, "sendToTool", &CVORNM_Program::OnSendToTool), row, 0, 1,
                          2);
    middle->addWidget(configuration);

    auto* right = new QVBoxLayout();
    auto* jobs = new QGroupBox("JOBS", &window);
    auto* jobsBox = new QVBoxLayout(jobs);
    jobsBox->addWidget(label(kJobsText, "jobs"));
    jobsBox->addWidget(label(kMemoryText, "memory"));
    jobsBox->addWidget(label(kHoursText, "hours"));
    jobsBox->addWidget(button(kResetJobsButton, "resetJobs", &CVORNM_Program::OnResetJobs));
    right->addWidget(jobs);
    auto* vidu = new QGroupBox("VIDU-M", &window);
    auto* viduGrid = new QGridLayout(vidu);
    viduGrid->addWidget(button(kTurnOnButton, "turnOn", &CVORNM_Program::OnTurnOn), 0, 0);
    QLabel* viduText = label(kViduText, "vidu");
    // Keeps the column wide enough for this message before it is ever shown.
    viduText->setMinimumWidth(
        viduText->fontMetrics().horizontalAdvance(QStringLiteral("VIDU-M not detected")));
    viduGrid->addWidget(viduText, 0, 1);
    viduGrid->addWidget(button(kReadCalButton, "readCal", &CVORNM_Program::OnReadCalibration), 1, 0);
    viduGrid->addWidget(button(kWriteCalButton, "writeCal", &CVORNM_Program::OnWriteCalibration), 1, 1);
    right->addWidget(vidu);
    auto* turn = new QGroupBox("Turn Device", &window);
    auto* turnGrid = new QGridLayout(turn);
    turnGrid->addWidget(button(kCheckPos0Button, "checkPos0", &CVORNM_Program::OnCheckPos0), 0, 0);
    turnGrid->addWidget(button(kCheckPos180Button, "checkPos180", &CVORNM_Program::OnCheckPos180), 0, 1);
    turnGrid->addWidget(label(kTurnText, "turn"), 1, 0, 1, 2);
    // No range is set here; LoadControls sets it from m_progressMax on each load.
    m_progressBar = new QProgressBar(turn);
    m_progressBar->setObjectName("progress");
    m_progressBar->setTextVisible(false);
    turnGrid->addWidget(m_progressBar, 2, 0, 1, 2);
    right->addWidget(turn);
    middle->addLayout(right);
    layout->addLayout(middle);

    auto* bottom = new QHBoxLayout();
    bottom->addWidget(button(kRefreshButton, "refresh", &CVORNM_Program::OnRefresh));
    bottom->addStretch(1);
    bottom->addWidget(button(kExitButton, "exit", &CVORNM_Program::OnOK));
    bottom->addWidget(button(kCancelButton, "cancel", &CVORNM_Program::OnCancel));
    layout->addLayout(bottom);
}

// Copies the members to the controls. It overwrites every edit, so typed text that StoreControls
// has not yet taken over is lost. It needs the window built, as the check boxes and the progress
// bar are used without a null test.
void CVORNM_Program::LoadControls() {
    for (auto& [id, l] : m_labels)
        l->setText(QString::fromStdString(Text(id)));
    for (auto& [id, e] : m_edits)
        e->setText(QString::fromStdString(Text(id)));
    const std::pair<int, bool> checks[] = {{kLowBatteryCheck, m_bLowBattery},
                                           {kRotorFailCheck, m_bRotorFail},
                                           {kAccelErrorCheck, m_bAccelError},
                                           {kGyroErrorCheck, m_bGyroError}};
    for (const auto& [id, value] : checks)
        m_checks[id]->setChecked(value);
    LoadButtons();
    // The range must come before the value, because QProgressBar ignores a value outside its
    // current range. If the maximum rose from 11 to 20 with the position at 15, setting the value
    // first would leave the bar unchanged.
    m_progressBar->setRange(0, m_progressMax);
    m_progressBar->setValue(m_progress);
}

// Copies the edits and check boxes to the members. The texts are taken as typed, with no check
// that they are numbers, so the result is true whatever they hold. The total station time is a
// label and is not read back.
bool CVORNM_Program::StoreControls() {
    auto text = [this](int id) { return m_edits[id]->text().toStdString(); };
    m_strInitialDelay = text(kInitialDelayEdit);
    m_strStationTime = text(kStationTimeEdit);
    m_strMoveWait = text(kMoveWaitEdit);
    m_strMaxJobTime = text(kMaxJobTimeEdit);
    m_bLowBattery = m_checks[kLowBatteryCheck]->isChecked();
    m_bRotorFail = m_checks[kRotorFailCheck]->isChecked();
    m_bAccelError = m_checks[kAccelErrorCheck]->isChecked();
    m_bGyroError = m_checks[kGyroErrorCheck]->isChecked();
    return true;
}

// Drops the pending step together with its continuation, which is not called, so an operation cut
// off by closing does not go on to its follow-up. With m_step empty, only an armed status timer
// can still make Busy() true.
void CVORNM_Program::OnDestroy() {
    ForgetControls();
    m_step = nullptr;
    m_afterSteps = nullptr;
    // Only the pointers are dropped; the widgets belong to the window through their Qt parents and
    // are not deleted here.
    m_edits.clear();
    m_progressBar = nullptr;
}
