/*
 * Keeps one signed angle in two forms, degrees-minutes-seconds with a hemisphere and a decimal
 * number, and lets the operator edit either. Opening saves the caller's value and splits it into
 * the members, which LoadControls writes to the window. Leaving a field sends the typed text
 * through ReadFields into the members, then the handler updates Result() and the other form and
 * reloads the controls. Result() is therefore written while the dialog is still open, which is why
 * a cancel has to put the saved value back. Two flags, m_busy and m_closing, keep Qt's focus
 * signals from running a handler inside another one or during closing.
 */
#include "prompts/WellPositionDlg.h"

#include "platform/MessageSink.h"
#include "prompts/DialogFields.h"
#include "res/StringIds.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

WellPositionDlg::WellPositionDlg(MessageSink& messages, const Limits& limits)
    : DialogObject(limits.title), m_messages(messages), m_limits(limits) {}

void WellPositionDlg::SplitValue(double value) {
    const double a = std::fabs(value);
    double degrees = std::floor(a);
    const double r = (a - degrees) * 60.0;
    double minutes = std::floor(r);
    const double s = (r - minutes) * 60.0;
    // Rounds to the nearest whole second; a fraction of exactly one half goes down, as the test is
    // strictly greater.
    double seconds = std::floor(s) + (s - std::floor(s) > 0.5 ? 1.0 : 0.0);
    // Rounding can reach 60, which has to carry. With 10.99999 the minutes are 59 and the seconds
    // 59.964, which round to 60, so the seconds become 0, the minutes 60 and then 0, and the
    // degrees 11.
    if (seconds == 60.0) {
        seconds = 0.0;
        minutes += 1.0;
        if (minutes == 60.0) {
            minutes = 0.0;
            degrees += 1.0;
        }
    }
    m_fDegrees = float(degrees);
    m_fMinutes = float(minutes);
    m_fSeconds = float(seconds);
    // Zero counts as positive, so the N or E button is the one selected for it.
    m_negative = value < 0.0 ? 1 : 0;
}

// The sign is applied to the finished sum, so minutes and seconds move the value away from zero in
// both hemispheres: 12, 30, 36 gives 12 + 0.5 + 0.01 = 12.51, or -12.51 with m_negative set. The
// sum is made in double; callers narrow it to float when they store it.
double WellPositionDlg::CombineFields() const {
    const double value = double(m_fMinutes) / 60.0 + double(m_fDegrees) + double(m_fSeconds) / 3600.0;
    return m_negative ? -value : value;
}

void WellPositionDlg::Open() {
    // Must be taken before a field handler can write Result(), since OnCancel restores from this
    // copy.
    m_resultBefore = Result();
    SplitValue(Result());
    m_fDecimal = Result();
}

WellPositionDlg::Fields WellPositionDlg::Shown() const {
    using dialogfields::FormatReal;
    // One digit count serves the four fields, so both forms are shown with the same float
    // precision.
    const int digits = dialogfields::kFloatDigits;
    return {FormatReal(m_fDegrees, digits), FormatReal(m_fMinutes, digits), FormatReal(m_fSeconds, digits),
            FormatReal(m_fDecimal, digits), m_negative != 0};
}

// Works in two passes: the texts are first converted into a local array, and the members are
// written after the last one has passed. The four fields are checked whichever one was edited, so
// a bad decimal text also refuses a change of the minutes.
bool WellPositionDlg::ReadFields(const Fields& typed) {
    struct Check {
        const std::string& text;
        float minimum;
        float maximum;
        int control;
        float& member;
    };
    // The order of the rows decides which field is reported when several are bad. The degree and
    // decimal limits come from the derived dialog, while minutes and seconds have fixed ones. The
    // decimal row spans both signs because that field carries its own sign, unlike the degrees
    // with their hemisphere buttons.
    const Check checks[] = {
        {typed.degrees, m_limits.minDegrees, m_limits.maxDegrees, kDegreesEdit, m_fDegrees},
        {typed.minutes, 0.0f, 60.0f, kMinutesEdit, m_fMinutes},
        {typed.seconds, 0.0f, 60.0f, kSecondsEdit, m_fSeconds},
        {typed.decimal, -m_limits.maxDecimal, m_limits.maxDecimal, kDecimalEdit, m_fDecimal},
    };
    float values[std::size(checks)] = {};
    // Cleared first, so that a nonzero id after the call belongs to this reading and not to an
    // earlier one.
    m_refusedControl = 0;
    for (size_t i = 0; i < std::size(checks); ++i) {
        std::string prompt;
        const auto value =
            dialogfields::ReadFloat(checks[i].text, checks[i].minimum, checks[i].maximum, prompt);
        if (!value) {
            m_refusedControl = checks[i].control;
            dialogfields::Refuse(m_messages, prompt);
            return false;
        }
        values[i] = *value;
    }
    for (size_t i = 0; i < std::size(checks); ++i)
        checks[i].member = values[i];
    // The hemisphere needs no range check, but it is stored only after the numbers are accepted,
    // so a refusal leaves it unchanged too.
    m_negative = typed.negative ? 1 : 0;
    return true;
}

bool WellPositionDlg::OnFieldsChanged(const Fields& typed) {
    if (!ReadFields(typed))
        return false;
    Result() = float(CombineFields());
    // Copied from the result after its narrowing to float, so the decimal field shows the very
    // value the caller will read.
    m_fDecimal = Result();
    LoadControls();
    return true;
}

// ReadFields also stores the old degrees, minutes, seconds and hemisphere, but SplitValue then
// overwrites them from the decimal. A typed minus sign thus selects the S or W button, whatever
// was selected before.
bool WellPositionDlg::OnDecimalChanged(const Fields& typed) {
    if (!ReadFields(typed))
        return false;
    Result() = m_fDecimal;
    SplitValue(m_fDecimal);
    LoadControls();
    return true;
}

// Takes the value from the degrees, minutes, seconds and hemisphere, not from the decimal text,
// which is only checked for its range. A typed decimal takes part through OnDecimalChanged, which
// has split it into those fields.
bool WellPositionDlg::Confirm(const Fields& typed) {
    if (!ReadFields(typed))
        return false;
    const float value = float(CombineFields());
    // Tested after the narrowing to float, on the value that would be stored. On refusal this
    // method leaves Result() alone and the dialog stays open.
    if (value == 0.0f) {
        // The blank id makes the dialog's own zeroMessage the whole text of the box.
        m_messages.ShowMessage(0, kBlankText, m_limits.zeroMessage, "Error");
        return false;
    }
    Result() = value;
    return true;
}

// With no window there is no text to read, so the dialog ends with the result as it stands. With
// one, a failed Confirm keeps it open for correction.
void WellPositionDlg::OnOK() {
    if (m_closing)
        return;
    if (!HasWindow() || Confirm(Typed())) {
        // Set before EndDialog, because closing can take the focus from an edit field and make it
        // signal editingFinished; FromWindow then ignores that signal.
        m_closing = true;
        EndDialog(IdOk);
    }
}

void WellPositionDlg::OnCancel() {
    // Set before the result is restored, so a late field signal cannot write over the restored
    // value.
    m_closing = true;
    // Empty when Open has never run; there is then nothing to restore.
    if (m_resultBefore)
        Result() = *m_resultBefore;
    EndDialog(IdCancel);
}

// Reads the controls without checking the pointers, so the window must exist; OnOK and FromWindow
// test HasWindow first. The negative button alone gives the hemisphere, as the two buttons exclude
// each other.
WellPositionDlg::Fields WellPositionDlg::Typed() const {
    return {m_degreesEdit->text().toStdString(), m_minutesEdit->text().toStdString(),
            m_secondsEdit->text().toStdString(), m_decimalEdit->text().toStdString(),
            m_negativeRadio->isChecked()};
}

void WellPositionDlg::FromWindow(bool (WellPositionDlg::*handler)(const Fields&)) {
    if (m_busy || m_closing || !HasWindow())
        return;
    // A refusal shows a message that takes the focus from the field, which would signal
    // editingFinished again and start the same handler inside itself.
    m_busy = true;
    (this->*handler)(Typed());
    m_busy = false;
}

void WellPositionDlg::BuildWindow(QDialog& window) {
    // The widgets made below have the window as their parent, so Qt deletes them with it and the
    // raw member pointers are not to be deleted here.
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new QGridLayout();
    // Places an edit field and, in the next column, its unit label. A field thus takes two
    // columns, which is why the calls use columns 0, 2 and 4 and the buttons start at 6.
    auto edit = [&](const char* name, int row, int column, const char* unit) {
        auto* e = new QLineEdit(&window);
        e->setObjectName(name);
        grid->addWidget(e, row, column);
        grid->addWidget(new QLabel(unit, &window), row, column + 1);
        return e;
    };
    m_degreesEdit = edit("degrees", 0, 0, "\u00b0");
    m_minutesEdit = edit("minutes", 0, 2, "'");
    m_secondsEdit = edit("seconds", 0, 4, "''");
    // Radio buttons with the same parent exclude each other by default in Qt, so no button group
    // is needed as long as both stay children of the window.
    m_positiveRadio = new QRadioButton(m_limits.positive, &window);
    m_positiveRadio->setObjectName("positive");
    m_negativeRadio = new QRadioButton(m_limits.negative, &window);
    m_negativeRadio->setObjectName("negative");
    grid->addWidget(m_positiveRadio, 0, 6);
    grid->addWidget(m_negativeRadio, 0, 7);
    grid->addWidget(new QLabel("or", &window), 1, 0);
    m_decimalEdit = edit("decimal", 1, 2, "\u00b0");
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    layout->addWidget(buttons);

    // editingFinished comes when Return is pressed or the focus is lost, not from setText, so
    // LoadControls can rewrite the fields without starting the handlers. The window as context
    // object ends the connections when it is destroyed.
    for (QLineEdit* field : {m_degreesEdit, m_minutesEdit, m_secondsEdit})
        QObject::connect(field, &QLineEdit::editingFinished, &window,
                         [this] { FromWindow(&WellPositionDlg::OnFieldsChanged); });
    // The decimal field has its own handler because the conversion runs the other way, from the
    // decimal to the fields.
    QObject::connect(m_decimalEdit, &QLineEdit::editingFinished, &window,
                     [this] { FromWindow(&WellPositionDlg::OnDecimalChanged); });
    // clicked is used because setChecked does not emit it: LoadControls can select a button
    // without causing another recalculation.
    for (QRadioButton* radio : {m_positiveRadio, m_negativeRadio})
        QObject::connect(radio, &QRadioButton::clicked, &window,
                         [this] { FromWindow(&WellPositionDlg::OnFieldsChanged); });
}

// Resets the flags a previous run may have left set, so the same object can be opened again; with
// m_closing still true, OnOK would return at once. Open must come before LoadControls, which shows
// the members that Open fills.
bool WellPositionDlg::OnInitDialog() {
    m_closing = false;
    m_busy = false;
    Open();
    LoadControls();
    return true;
}

void WellPositionDlg::LoadControls() {
    // The field handlers also work on a dialog without a window; their members and result are then
    // updated and nothing is drawn.
    if (!HasWindow())
        return;
    const Fields shown = Shown();
    m_degreesEdit->setText(QString::fromStdString(shown.degrees));
    m_minutesEdit->setText(QString::fromStdString(shown.minutes));
    m_secondsEdit->setText(QString::fromStdString(shown.seconds));
    m_decimalEdit->setText(QString::fromStdString(shown.decimal));
    (shown.negative ? m_negativeRadio : m_positiveRadio)->setChecked(true);
}
