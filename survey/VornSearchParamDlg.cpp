/*
 * Builds the search parameters window, fills it from a VornSearchParam and reads it back when the
 * operator confirms. The widgets are found by control id through m_controls, which BuildWindow
 * fills and both LoadControls and StoreControls use. StoreControls works on a copy of the fields
 * and replaces m_fields only once each number has passed its range, so Fields() holds either the
 * old set or a complete new one. A refused number leads to a prompt and puts the focus on its
 * edit.
 */
#include "survey/VornSearchParamDlg.h"

#include "prompts/DialogFields.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <cfloat>
#include <optional>

namespace {

QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

VornSearchParamDlg::VornSearchParamDlg(MessageSink& messages, const VornSearchParam& fields)
    : DialogObject("Search Parameters"), m_messages(messages), m_fields(fields) {}

// Null for an unknown id and also for a widget already destroyed, since the map holds QPointers.
// Callers cast the result and skip the field when nothing is there.
QWidget* VornSearchParamDlg::Control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second.data();
}

void VornSearchParamDlg::BuildWindow(QDialog& window) {
    // Drops the entries of an earlier window, so an id cannot lead to a widget of that one.
    m_controls.clear();
    window.setObjectName("SearchParameters");
    window.resize(DialogUnits(0, 0, 250, 200).size());
    // A caption without an id is only placed; with an id it is also registered, so that
    // LoadControls can fill it in later. The two unit labels use this.
    const auto label = [&](const char* text, QRect where, int id = 0) {
        auto* l = new QLabel(text, &window);
        l->setGeometry(where);
        if (id != 0) {
            l->setObjectName(QString::number(id));
            m_controls[id] = l;
        }
        return l;
    };
    const auto edit = [&](int id, QRect where) {
        auto* e = new QLineEdit(&window);
        e->setGeometry(where);
        e->setObjectName(QString::number(id));
        m_controls[id] = e;
        return e;
    };
    const auto check = [&](int id, const char* text, QRect where) {
        auto* c = new QCheckBox(text, &window);
        c->setGeometry(where);
        c->setObjectName(QString::number(id));
        m_controls[id] = c;
        return c;
    };

    label("Gyros", DialogUnits(95, 7, 40, 9));
    label("Acels", DialogUnits(175, 7, 40, 9));
    label("Minimum Time:", DialogUnits(7, 21, 80, 9));
    edit(IDC_MIN_TIME, DialogUnits(90, 19, 45, 12));
    label("sec", DialogUnits(138, 21, 20, 9));
    edit(IDC_ACCEL_MIN_TIME, DialogUnits(170, 19, 45, 12));
    label("sec", DialogUnits(218, 21, 20, 9));
    label("Maximun Noise:", DialogUnits(7, 38, 80, 9));
    edit(IDC_MAX_NOISE, DialogUnits(90, 36, 45, 12));
    label("deg/hr", DialogUnits(138, 38, 28, 9));
    edit(IDC_ACCEL_MAX_NOISE, DialogUnits(170, 36, 45, 12));
    label("mG", DialogUnits(218, 38, 20, 9));
    label("Short duration Noise Rejection:", DialogUnits(7, 55, 110, 9))->hide();
    // Hidden but still registered: the value is written into the edit by LoadControls and read
    // back from it by StoreControls, so it makes the same trip through text as the visible
    // numbers.
    edit(IDC_SHORT_NOISE, DialogUnits(120, 53, 45, 12))->hide();
    label("sec", DialogUnits(168, 55, 20, 9))->hide();

    auto* group = new QGroupBox("Search Interval", &window);
    group->setGeometry(DialogUnits(7, 70, 236, 50));
    label("Start:", DialogUnits(14, 84, 30, 9));
    edit(IDC_START, DialogUnits(46, 82, 110, 12));
    label("", DialogUnits(160, 84, 75, 9), IDC_START_UNIT);
    label("End:", DialogUnits(14, 101, 30, 9));
    edit(IDC_END, DialogUnits(46, 99, 110, 12));
    label("", DialogUnits(160, 101, 75, 9), IDC_END_UNIT);

    check(IDC_GYRO_ONLY, "Gyro Stations Only (MultiShot Surveys)", DialogUnits(7, 126, 236, 10));
    check(IDC_DEPTH_ONLY, "Only Intervals with Depth information.", DialogUnits(7, 141, 236, 10));

    QDialogButtonBox* buttons = NewOkCancelButtons(window);
    buttons->setGeometry(DialogUnits(90, 176, 153, 16));
}

void VornSearchParamDlg::LoadControls() {
    const auto setEdit = [this](int id, const std::string& text) {
        if (auto* e = qobject_cast<QLineEdit*>(Control(id)))
            e->setText(ToQt(text));
    };
    // Numbers are shown with float precision, so a value that was not edited reads back from its
    // text as closely as a float is formatted.
    const auto setNumber = [&](int id, float value) {
        setEdit(id, dialogfields::FormatReal(value, dialogfields::kFloatDigits));
    };
    setNumber(IDC_MIN_TIME, m_fields.m_minTime);
    setNumber(IDC_MAX_NOISE, m_fields.m_maxNoise);
    setNumber(IDC_SHORT_NOISE, m_fields.m_shortNoise);
    setNumber(IDC_ACCEL_MIN_TIME, m_fields.m_accelMinTime);
    setNumber(IDC_ACCEL_MAX_NOISE, m_fields.m_accelMaxNoise);
    setEdit(IDC_START, m_fields.m_startText);
    setEdit(IDC_END, m_fields.m_endText);
    if (auto* l = qobject_cast<QLabel*>(Control(IDC_START_UNIT)))
        l->setText(ToQt(m_fields.m_startUnit));
    if (auto* l = qobject_cast<QLabel*>(Control(IDC_END_UNIT)))
        l->setText(ToQt(m_fields.m_endUnit));
    if (auto* c = qobject_cast<QCheckBox*>(Control(IDC_GYRO_ONLY)))
        c->setChecked(m_fields.m_gyroOnly);
    if (auto* c = qobject_cast<QCheckBox*>(Control(IDC_DEPTH_ONLY)))
        c->setChecked(m_fields.m_depthOnly);
}

// Returns false in each case, so a caller can tell the operator and fail in one statement. The
// text is selected so that the next key typed replaces it.
bool VornSearchParamDlg::Refuse(int id, const std::string& prompt) {
    dialogfields::Refuse(m_messages, prompt);
    if (auto* e = qobject_cast<QLineEdit*>(Control(id))) {
        e->setFocus();
        e->selectAll();
    }
    return false;
}

// On failure value keeps what it had. A missing edit counts as success and also leaves value
// alone, so the field retains its earlier setting.
bool VornSearchParamDlg::ReadNumber(int id, float low, float high, float& value) {
    const auto* e = qobject_cast<QLineEdit*>(Control(id));
    if (e == nullptr)
        return true;
    std::string prompt;
    const std::optional<float> read = dialogfields::ReadFloat(e->text().toStdString(), low, high, prompt);
    if (!read)
        return Refuse(id, prompt);
    value = *read;
    return true;
}

bool VornSearchParamDlg::StoreControls() {
    // Every field is read before any is taken, so a refusal changes nothing.
    VornSearchParam f = m_fields;
    // The range check lets 0 through, so the test after it must exclude it: 0 is refused there,
    // while 0.5 and 3600 pass.
    if (!ReadNumber(IDC_MIN_TIME, 0.0f, kMaxMinTime, f.m_minTime))
        return false;
    // A zero minimum would make every sample a station of its own.
    if (f.m_minTime <= 0.0f)
        return Refuse(IDC_MIN_TIME, "Please enter a number above 0 and up to 3600.");
    // The chain stops at the first refusal, so the operator gets one prompt at a time, for the
    // topmost failing test in this order. The FLT_MAX bounds set no practical range; the text only
    // has to be a number.
    if (!ReadNumber(IDC_MAX_NOISE, 0.0f, kMaxNoise, f.m_maxNoise) ||
        !ReadNumber(IDC_SHORT_NOISE, -FLT_MAX, FLT_MAX, f.m_shortNoise) ||
        !ReadNumber(IDC_ACCEL_MIN_TIME, -FLT_MAX, FLT_MAX, f.m_accelMinTime) ||
        !ReadNumber(IDC_ACCEL_MAX_NOISE, kMinAccelNoise, kMaxAccelNoise, f.m_accelMaxNoise))
        return false;
    // The interval ends are taken as plain text and not checked here, because their meaning
    // depends on the table's time display. Whoever takes Fields() has to interpret them.
    if (const auto* e = qobject_cast<QLineEdit*>(Control(IDC_START)))
        f.m_startText = e->text().toStdString();
    if (const auto* e = qobject_cast<QLineEdit*>(Control(IDC_END)))
        f.m_endText = e->text().toStdString();
    if (const auto* c = qobject_cast<QCheckBox*>(Control(IDC_GYRO_ONLY)))
        f.m_gyroOnly = c->isChecked();
    if (const auto* c = qobject_cast<QCheckBox*>(Control(IDC_DEPTH_ONLY)))
        f.m_depthOnly = c->isChecked();
    // The only place where the dialog's fields change; each return above leaves them as they were.
    m_fields = f;
    return true;
}
