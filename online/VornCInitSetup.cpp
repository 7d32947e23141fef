/*
 * Lets the user edit a VORN-C station configuration, which is turned into plain fields for the
 * dialog and back into a configuration only when the dialog is accepted. Two tables tie the fields
 * to their check boxes and number edits, and building, loading and reading walk them by index, so
 * the order of the tables and of the control arrays must agree. A click on a mode box, or leaving
 * the station time, reads the controls into the fields, adjusts the dependent field and loads
 * everything back. Without a window the same handlers work on the fields alone.
 */
#include "online/VornCInitSetup.h"

#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/ProgramIdentity.h"
#include "res/StringIds.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>

namespace {

using Fields = VornCSetupFields;

// The check boxes, in the order of m_checks.
struct CheckBoxField {
    // Pointer to an int field used as a flag: reading the box writes 0 or 1, and loading treats
    // any nonzero value as ticked.
    int Fields::*member;
    const char* label;
    const char* objectName;
};
constexpr CheckBoxField kCheckBoxes[] = {
    {&Fields::m_bIgnoreAccelError, "Ignore Accelerometers Error ", "ignoreAccelError"},
    {&Fields::m_bIgnoreTurnDeviceError, "Ignore Turn Device Error ", "ignoreTurnDeviceError"},
    {&Fields::m_bIgnoreFrequencyError, "Ignore Mismatched Frequencies", "ignoreFrequencyError"},
    {&Fields::m_bIgnoreGyroError, "Ignore Gyros Error", "ignoreGyroError"},
    {&Fields::m_bNormalMode, "Normal Mode", "normalMode"},
    {&Fields::m_bDropMode, "Drop Mode", "dropMode"},
};
// Positions in kCheckBoxes. kNormalModeBox also serves as the number of error boxes before it, so
// a new error box goes ahead of Normal Mode and both values move up.
enum CheckBoxIndex { kNormalModeBox = 4, kDropModeBox = 5 };
// Index of the number fields in kNumberFields and m_edits.
enum NumberIndex { kStationTimeEdit = 0, kTimeBetweenEdit = 1, kFirstDropEdit = 2 };

// Focus leaving an edit for another control of the open dialog. Focus lost
// to a message box or another window, or while the window goes, is no
// leaving: the range message that leaving can show would repeat itself or
// outlive the dialog.
class FocusOutFilter : public QObject {
public:
    FocusOutFilter(QObject* parent, std::function<void()> onLeave)
        : QObject(parent), m_onLeave(std::move(onLeave)) {}

    // Runs before the edit handles the event itself. The event is then passed on through the base
    // class, so the edit still gets its focus change.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            const auto* widget = qobject_cast<QWidget*>(watched);
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && widget &&
                widget->window()->isVisible())
                m_onLeave();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onLeave;
};

std::optional<int> ParseInteger(const QLineEdit* edit) {
    const std::optional<long> value = numbers::ParseLongStrict(edit->text().toStdString());
    if (!value)
        return std::nullopt;
    // Where long is 64 bits, a plain cast could wrap a huge number into the valid range:
    // 4294967396 would become 100 and pass as a station time. Clamped to INT_MAX, it is refused as
    // out of range.
    return int(std::clamp<long>(*value, INT_MIN, INT_MAX));
}

QString Number(int value) {
    return QString::fromStdString(numbers::Format("%i", value));
}

} // namespace

// Both limits are inclusive. The order is that of m_edits, and BuildWindow and NumberIndex rely on
// it: the entries from kFirstDropEdit on are the drop mode's.
const std::array<CVornCInitSetup::NumberField, 5> CVornCInitSetup::kNumberFields = {{
    {&Fields::m_stationTime, 20, 200, "stationTime"},
    {&Fields::m_timeBetweenStations, 0, 1000, "timeBetweenStations"},
    {&Fields::m_validationTime, 0, 250, "validationTime"},
    {&Fields::m_stationTotalTime, 0, 250, "stationTotalTime"},
    {&Fields::m_movementTime, 1, 250, "movementTime"},
}};

CVornCInitSetup::CVornCInitSetup(MessageSink& messages)
    : DialogObject("VORN-C Setup"), m_messages(messages) {}

// Returns false in both cases, so that a caller can report and fail in one statement. isNumber
// chooses between the message with the limits, such as "20 and 200.", and the one asking for an
// integer.
bool CVornCInitSetup::ReportField(const NumberField& field, bool isNumber) {
    if (isNumber)
        m_messages.ShowMessage(0, kEnterIntegerBetween,
                               numbers::Format("%i and %i.", field.minimum, field.maximum),
                               identity::kApplicationName);
    else
        m_messages.ShowMessage(0, kEnterAnInteger, "", identity::kApplicationName);
    return false;
}

bool CVornCInitSetup::ValidateFields() {
    for (const NumberField& field : kNumberFields) {
        const int value = this->*field.member;
        if (value < field.minimum || value > field.maximum)
            return ReportField(field, true);
    }
    return true;
}

// Text that is no integer leaves its field at the old value, while an integer out of range is
// still stored. With validate false no message appears and the result is true.
bool CVornCInitSetup::ReadControls(bool validate) {
    // With no window the fields themselves are the input, so only their ranges are left to check.
    if (!HasWindow())
        return !validate || ValidateFields();
    for (size_t i = 0; i < m_checks.size(); ++i)
        this->*kCheckBoxes[i].member = m_checks[i]->isChecked() ? 1 : 0;

    // Every edit is read before anything is reported, so that no typed value
    // is lost to a message about an earlier field.
    const NumberField* problem = nullptr;
    bool problemIsNumber = true;
    for (size_t i = 0; i < kNumberFields.size(); ++i) {
        const NumberField& field = kNumberFields[i];
        const std::optional<int> value = ParseInteger(m_edits[i]);
        if (value)
            this->*field.member = *value;
        const bool outOfRange = value && (*value < field.minimum || *value > field.maximum);
        // Keeps the first problem in table order, so at most one message appears per read.
        if (!problem && (!value || outOfRange)) {
            problem = &field;
            problemIsNumber = value.has_value();
        }
    }
    if (validate && problem)
        return ReportField(*problem, problemIsNumber);
    return true;
}

void CVornCInitSetup::OnNormalMode() {
    // The clicked box already has its new state, so it is read first. Reading without validation
    // keeps a half-typed number from raising a message on a mere change of mode.
    ReadControls(false);
    m_bDropMode = m_bNormalMode ? 0 : 1;
    LoadControls();
}

void CVornCInitSetup::OnDropMode() {
    ReadControls(false);
    // The two modes exclude each other: unticking Drop Mode stores 0 in m_bDropMode, which sets
    // m_bNormalMode to 1. LoadControls then shows both boxes and switches the enabled edits.
    m_bNormalMode = m_bDropMode != 1 ? 1 : 0;
    LoadControls();
}

void CVornCInitSetup::OnKillFocusStationTime() {
    // The message shown by ReadControls can move the focus and lead back here; the flag makes such
    // a nested call return at once.
    if (m_leavingStationTime)
        return;
    m_leavingStationTime = true;
    ReadControls(true);
    // The result of ReadControls is not used, because an out-of-range time is stored even after
    // its message and has to be pulled within the limits here.
    m_stationTime = std::clamp(m_stationTime, kStationTimeFloor, kStationTimeCeiling);
    // Derived from the clamped time, so it must follow the clamp: 60 seconds give 2 * 60 + 10 =
    // 130.
    m_totalStationTime = 2 * m_stationTime + 10;
    LoadControls();
    m_leavingStationTime = false;
}

// Fills m_checks and m_edits in table order before any layout uses them. The widgets start as
// children of the window; adding them to a group box's layout makes them children of that box.
void CVornCInitSetup::BuildWindow(QDialog& window) {
    for (size_t i = 0; i < m_checks.size(); ++i) {
        m_checks[i] = new QCheckBox(kCheckBoxes[i].label, &window);
        m_checks[i]->setObjectName(kCheckBoxes[i].objectName);
    }
    for (size_t i = 0; i < m_edits.size(); ++i) {
        m_edits[i] = new QLineEdit(&window);
        m_edits[i]->setObjectName(kNumberFields[i].objectName);
    }
    m_totalEdit = new QLineEdit(&window);
    m_totalEdit->setObjectName("totalStationTime");
    // The total is computed, not typed, so the edit only displays it and is skipped when tabbing.
    m_totalEdit->setReadOnly(true);
    m_totalEdit->setFocusPolicy(Qt::NoFocus);

    auto* errors = new QGroupBox("Disable Initialization Errors", &window);
    auto* errorsLayout = new QVBoxLayout(errors);
    for (size_t i = 0; i < kNormalModeBox; ++i)
        errorsLayout->addWidget(m_checks[i]);

    auto* stations = new QGroupBox("Station Setup", &window);
    auto* stationsLayout = new QFormLayout(stations);
    stationsLayout->addRow(m_checks[kNormalModeBox]);
    stationsLayout->addRow("Station Time [secs]:", m_edits[kStationTimeEdit]);
    stationsLayout->addRow("Time between Stations [secs]:", m_edits[kTimeBetweenEdit]);
    stationsLayout->addRow("Total Station Time [secs]:", m_totalEdit);
    stationsLayout->addRow(m_checks[kDropModeBox]);
    stationsLayout->addRow("Station Validation Time [secs]:", m_edits[2]);
    stationsLayout->addRow("Station Total Time [secs]:", m_edits[3]);
    stationsLayout->addRow("Movement Detection Time [secs]:", m_edits[4]);

    auto* ok = new QPushButton("Aceptar", &window);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancelar", &window);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(errors);
    layout->addWidget(stations);
    layout->addLayout(buttons);

    QObject::connect(ok, &QPushButton::clicked, &window, [this] { OnOK(); });
    QObject::connect(cancel, &QPushButton::clicked, &window, [this] { OnCancel(); });
    // Connected to clicked, not toggled: setChecked in LoadControls emits toggled but not clicked,
    // so the handlers do not set each other off.
    QObject::connect(m_checks[kNormalModeBox], &QCheckBox::clicked, &window, [this] { OnNormalMode(); });
    QObject::connect(m_checks[kDropModeBox], &QCheckBox::clicked, &window, [this] { OnDropMode(); });
    m_focusFilter = new FocusOutFilter(&window, [this] { OnKillFocusStationTime(); });
    m_edits[kStationTimeEdit]->installEventFilter(m_focusFilter);
}

void CVornCInitSetup::LoadControls() {
    if (!HasWindow())
        return;
    for (size_t i = 0; i < m_checks.size(); ++i)
        m_checks[i]->setChecked(this->*kCheckBoxes[i].member != 0);
    for (size_t i = 0; i < m_edits.size(); ++i)
        m_edits[i]->setText(Number(this->*kNumberFields[i].member));
    m_totalEdit->setText(Number(m_totalStationTime));

    const bool normal = NormalModeFieldsEnabled();
    // Edits 0 and 1 are open in normal mode, edits 2 to 4 otherwise.
    for (size_t i = 0; i < m_edits.size(); ++i)
        m_edits[i]->setEnabled(i < kFirstDropEdit ? normal : !normal);
}

// Stops focus changes during closing from reaching the station time handler. The edit is still
// used here, so this has to run before Qt deletes the window's children.
void CVornCInitSetup::OnDestroy() {
    m_edits[kStationTimeEdit]->removeEventFilter(m_focusFilter);
}

bool CVornCInitSetup::StoreControls() {
    return ReadControls(true);
}

// Returns true only when the dialog was accepted; otherwise config keeps its old contents.
bool VornCSetupDialogRunner::RunVornCSetup(VornCStationConfig& config) {
    CVornCInitSetup dialog(m_messages);
    // Assigns just the VornCSetupFields part of the dialog. It has to come before DoModal, so that
    // the dialog opens with the configuration's values.
    static_cast<VornCSetupFields&>(dialog) = VornCFieldsFromConfig(config);
    if (dialog.DoModal() != DialogObject::IdOk)
        return false;
    config = VornCConfigFromFields(dialog);
    return true;
}
