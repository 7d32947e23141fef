/*
 * Runs a picker that shows either a date with a time or a number with units, as SetMode decides.
 * ShowValue turns m_fValue into a time or a text and LoadControls displays it; StoreControls
 * brings edits back into the members. Collecting is a toggle that sends start and stop commands
 * through a callback, and both OK and Cancel end it before they report through m_onResult. Most
 * methods also work without a window, on the members alone.
 */
#include "prompts/TimeSelector.h"

#include "platform/ControlFit.h"
#include "platform/Numbers.h"
#include "platform/ScreenPlacement.h"
#include "platform/Utilities.h"

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr int kCursorStart = 112;
constexpr int kCursorStop = 113;

// Hundredths of the value, where an exact half goes down.
double RoundHundredthsHalfDown(double value) {
    // 0.125 gives 12.5, and a remainder of exactly 0.5 is not rounded up, so the result is 0.12;
    // 0.126 gives 0.13. Because of floor, down means toward the lower number for negatives too:
    // -0.125 gives -0.13.
    const double scaled = value * 100.0;
    double whole = std::floor(scaled);
    if (scaled - whole > 0.5)
        whole += 1.0;
    return whole / 100.0;
}

int FieldValue(const QLineEdit* edit, int fallback) {
    if (!edit)
        return fallback;
    // Empty or unreadable text keeps the value the caller already had.
    const std::optional<long> value = numbers::ParseLongStrict(edit->text().toStdString());
    if (!value)
        return fallback;
    // The clamp keeps a very large entry within int before the cast; ClampTimeFields narrows it to
    // the field's own range later.
    return int(std::clamp<long>(*value, -1000000, 1000000));
}

} // namespace

std::string FormatNumberWith(const std::string& format, double value) {
    const size_t percent = format.find('%');
    if (percent == std::string::npos)
        return format;
    size_t pos = percent + 1;
    std::string flags;
    while (pos < format.size() && std::string_view("-+ #0").find(format[pos]) != std::string_view::npos)
        flags.push_back(format[pos++]);
    int width = 0;
    // Width is capped at 64 and precision at 20 after each digit, so a long run of digits can
    // neither overflow the int nor ask for a huge text.
    while (pos < format.size() && std::isdigit(static_cast<unsigned char>(format[pos])))
        width = std::min(width * 10 + (format[pos++] - '0'), 64);
    // As in printf, a missing precision means 6, while a point with no digits after it means 0.
    int precision = 6;
    if (pos < format.size() && format[pos] == '.') {
        ++pos;
        precision = 0;
        while (pos < format.size() && std::isdigit(static_cast<unsigned char>(format[pos])))
            precision = std::min(precision * 10 + (format[pos++] - '0'), 20);
    }
    if (pos < format.size() && format[pos] == 'l')
        ++pos;
    if (pos >= format.size() || format[pos] != 'f')
        return format;
    const bool left = flags.find('-') != std::string::npos;
    const bool plus = flags.find('+') != std::string::npos;
    // Left alignment cancels zero padding, as in printf; zeros added after the number would change
    // its value.
    const bool zero = flags.find('0') != std::string::npos && !left;
    std::string number =
        plus ? numbers::Format("%+.*f", precision, value) : numbers::Format("%.*f", precision, value);
    if (!plus && flags.find(' ') != std::string::npos && !number.empty() && number[0] != '-')
        number.insert(number.begin(), ' ');
    if (int(number.size()) < width) {
        const size_t pad = size_t(width) - number.size();
        if (left)
            number.append(pad, ' ');
        else if (zero) {
            // Zeros go behind a leading sign or space: "%05.1f" with -2.5 gives -02.5, not 0-2.5.
            const size_t sign = !number.empty() && (number[0] == '-' || number[0] == '+' || number[0] == ' ');
            number.insert(sign, pad, '0');
        } else
            number.insert(0, pad, ' ');
    }
    return format.substr(0, percent) + number + format.substr(pos + 1);
}

CTimeSelector::CTimeSelector() : DialogObject("Time Selection") {}

QPushButton* CTimeSelector::CollectButton() const {
    return m_collectButton.data();
}

QLineEdit* CTimeSelector::ValueEdit() const {
    return m_valueEdit.data();
}

// Modes 1 and 2 are the time modes, and mode 2 also hides the collect button. Any other mode shows
// the number and leaves m_divisor as it was. The members are set before ApplyMode, which lays the
// window out from them.
void CTimeSelector::SetMode(int mode, int placement) {
    m_mode = mode;
    m_placement = placement;
    m_bMode2 = 0;
    m_bArmed = 1;
    if (mode == 1 || mode == 2) {
        m_divisor = 3600;
        m_bTimeMode = 1;
        m_bMode2 = mode == 2 ? 1 : 0;
    } else
        m_bTimeMode = 0;
    ApplyMode();
    // The shift counts from where the window stands now, so it comes after ApplyMode has settled
    // the size. Placements other than 0 and 1 leave the window in place.
    if (QDialog* window = Window(); window && (placement == 0 || placement == 1))
        MoveKeptOnScreen(*window, QPoint(window->x() + (placement == 0 ? 400 : 300), window->y()),
                         window->parentWidget());
}

void CTimeSelector::ClampTimeFields() {
    m_nHour = std::clamp(m_nHour, 0, 23);
    m_nMinute = std::clamp(m_nMinute, 0, 59);
    m_nSecond = std::clamp(m_nSecond, 0, 59);
}

void CTimeSelector::ShowTime() {
    if (m_time.IsValid()) {
        m_nHour = m_time.GetHour();
        m_nMinute = m_time.GetMinute();
        m_nSecond = m_time.GetSecond();
    } else
        m_nHour = m_nMinute = m_nSecond = -1;
    LoadControls();
}

void CTimeSelector::ShowValue() {
    // Edits are taken in first, because the LoadControls at the end rewrites every field and would
    // discard them.
    StoreControls();
    if (m_bTimeMode) {
        // In time mode m_fValue is an offset in seconds from m_baseTime, and the sum replaces the
        // time StoreControls has just read.
        m_time = m_baseTime + int64_t(utilities::RoundHalfAway(m_fValue));
        ShowTime();
        return;
    }
    if (m_bClockFormat) {
        m_fValue = float(RoundHundredthsHalfDown(m_fValue));
        // 3725.5 seconds leaves q = 5.5, m = 62 and fraction = 0.5, which prints as 01:02:05.50.
        // Each part is made whole by subtraction first, since %02.0f rounds: 1.7 hours would
        // otherwise print as 02.
        const double s = m_fValue;
        const double q = std::fmod(s, 60.0);
        const double m = (s - q) / 60.0;
        const double fraction = std::fmod(q, 1.0);
        m_strValue = numbers::Format("%02.0f:%02.0f:%02.0f.%02.0f", (m - std::fmod(m, 60.0)) / 60.0,
                                     std::fmod(m, 60.0), q - fraction, fraction * 100.0);
    } else
        m_strValue = FormatNumberWith(m_strFormat, double(m_fValue) / (m_divisor != 0 ? m_divisor : 1));
    LoadControls();
}

void CTimeSelector::OnCollectPoint() {
    if (m_bCollecting) {
        StopCollecting();
        return;
    }
    m_bCollecting = 1;
    if (m_collectButton) {
        // The caption is saved before it is replaced, so StopCollecting can put back whatever the
        // button said.
        m_strCollectCaption = m_collectButton->text().toStdString();
        m_collectButton->setText("Stop Collecting");
    } else
        m_strCollectCaption = "Collect Point";
    if (m_postCursorCommand)
        m_postCursorCommand(kCursorStart);
}

void CTimeSelector::StopCollecting() {
    // OnOK and OnCancel call this whether or not collecting is on; the test keeps a stop command
    // from going out without a start.
    if (!m_bCollecting)
        return;
    if (m_collectButton)
        m_collectButton->setText(QString::fromStdString(m_strCollectCaption));
    m_bCollecting = 0;
    if (m_postCursorCommand)
        m_postCursorCommand(kCursorStop);
}

void CTimeSelector::OnOK() {
    m_nResult = 1;
    StopCollecting();
    // The controls are read before EndDialog, so m_onResult finds the final values in the members.
    // Cancel skips this step.
    StoreControls();
    if (HasWindow())
        EndDialog(IdOk);
    if (m_onResult)
        m_onResult(*this);
}

void CTimeSelector::OnCancel() {
    m_nResult = 0;
    StopCollecting();
    if (HasWindow())
        EndDialog(IdCancel);
    if (m_onResult)
        m_onResult(*this);
}

void CTimeSelector::BuildWindow(QDialog& window) {
    window.setObjectName("TimeSelection");
    const auto button = [&](const char* text, const char* name, void (CTimeSelector::*handler)()) {
        auto* b = new QPushButton(text, &window);
        b->setObjectName(name);
        // Without this, Enter in a field could press one of the buttons and end the dialog.
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, &window, [this, handler] { (this->*handler)(); });
        return b;
    };
    const auto field = [&](const char* name, int top) {
        auto* edit = new QLineEdit(&window);
        edit->setObjectName(name);
        edit->setValidator(new QIntValidator(0, top, edit));
        // Leaving a field reads it, with its range held.
        QObject::connect(edit, &QLineEdit::editingFinished, &window, [this] {
            StoreControls();
            LoadControls();
        });
        return edit;
    };
    window.setFixedSize(200, 290);
    m_calendar = new QCalendarWidget(&window);
    m_calendar->setObjectName("calendar");
    m_calendar->setGeometry(5, 5, 190, 150);
    m_timeLabel = new QLabel("Time:", &window);
    m_timeLabel->setObjectName("timeLabel");
    m_hourEdit = field("hour", 23);
    m_hourEdit->setGeometry(40, 165, 30, 21);
    m_colon1 = new QLabel(":", &window);
    m_colon1->setGeometry(72, 165, 6, 21);
    m_minuteEdit = field("minute", 59);
    m_minuteEdit->setGeometry(80, 165, 30, 21);
    m_colon2 = new QLabel(":", &window);
    m_colon2->setGeometry(112, 165, 6, 21);
    m_secondEdit = field("second", 59);
    m_secondEdit->setGeometry(120, 165, 30, 21);
    m_valueEdit = new QLineEdit(&window);
    m_valueEdit->setObjectName("value");
    m_unitsLabel = new QLabel("units", &window);
    m_unitsLabel->setObjectName("units");
    m_collectButton = button("Collect Point", "collectPoint", &CTimeSelector::OnCollectPoint);
    m_okButton = button("OK", "ok", &CTimeSelector::OnOK);
    m_cancelButton = button("Cancel", "cancel", &CTimeSelector::OnCancel);
    // Comes last because ApplyMode tests the calendar alone and then uses the other controls
    // unchecked.
    ApplyMode();
}

void CTimeSelector::ApplyMode() {
    QDialog* window = Window();
    // The calendar pointer stands for the whole set of controls here and in LoadControls and
    // StoreControls.
    if (!window || !m_calendar)
        return;
    const bool time = m_bTimeMode != 0;
    for (QWidget* w : {static_cast<QWidget*>(m_calendar.data()), static_cast<QWidget*>(m_hourEdit.data()),
                       static_cast<QWidget*>(m_minuteEdit.data()), static_cast<QWidget*>(m_secondEdit.data()),
                       static_cast<QWidget*>(m_colon1.data()), static_cast<QWidget*>(m_colon2.data())})
        w->setVisible(time);
    m_valueEdit->setVisible(!time);
    m_unitsLabel->setVisible(!time);
    m_collectButton->setVisible(!m_bMode2);
    // The mode's places in pixels; the fit gives each text its room from
    // there and the window grows as far as that needs.
    const auto at = [](QWidget* w, int x, int y, int width, int height) {
        return ControlPlace{w, QPoint(x, y), QSize(width, height)};
    };
    // The calendar takes at least the room its day names and dates need in
    // the font of the day.
    const QSize calendar = QSize(190, 150).expandedTo(m_calendar->minimumSizeHint());
    // The time fields and colons are not in this list; BuildWindow gave them their places.
    if (time)
        PlaceControls(*window,
                      {at(m_calendar, 5, 5, calendar.width(), calendar.height()),
                       at(m_timeLabel, 10, 165, 25, 21), at(m_collectButton, 35, 200, 130, 25),
                       at(m_okButton, 35, 230, 60, 25), at(m_cancelButton, 105, 230, 60, 25)},
                      QSize(200, 290));
    else
        PlaceControls(*window,
                      {at(m_calendar, 5, 5, calendar.width(), calendar.height()),
                       at(m_timeLabel, 10, 14, 25, 21), at(m_valueEdit, 40, 12, 80, 21),
                       at(m_unitsLabel, 125, 15, 50, 21), at(m_collectButton, 35, 40, 130, 25),
                       at(m_okButton, 35, 70, 60, 25), at(m_cancelButton, 105, 70, 60, 25)},
                      QSize(200, 130));
}

void CTimeSelector::LoadControls() {
    if (!m_calendar)
        return;
    if (m_time.IsValid())
        m_calendar->setSelectedDate(QDate(m_time.GetYear(), m_time.GetMonth(), m_time.GetDay()));
    m_hourEdit->setText(QString::number(m_nHour));
    m_minuteEdit->setText(QString::number(m_nMinute));
    m_secondEdit->setText(QString::number(m_nSecond));
    m_valueEdit->setText(QString::fromStdString(m_strValue));
    const QString units = QString::fromStdString(m_strUnits);
    // The layout is redone when the units change, not on each refresh. ApplyMode does not call
    // back into LoadControls, so this cannot loop.
    if (m_unitsLabel->text() != units) {
        m_unitsLabel->setText(units);
        // The new units get their room; a picker set against the edge of
        // the screen stays whole on it as it grows.
        ApplyMode();
        if (m_placement == 0 || m_placement == 1)
            KeepOnScreen(*Window());
    }
}

bool CTimeSelector::StoreControls() {
    if (!m_calendar)
        return true;
    m_nHour = FieldValue(m_hourEdit, m_nHour);
    m_nMinute = FieldValue(m_minuteEdit, m_nMinute);
    m_nSecond = FieldValue(m_secondEdit, m_nSecond);
    // The clamp comes before the CTime below, which needs a real hour, minute and second.
    ClampTimeFields();
    // The typed number is kept as text; m_fValue is not changed by it.
    m_strValue = m_valueEdit->text().toStdString();
    if (m_bTimeMode) {
        const QDate date = m_calendar->selectedDate();
        // Outside time mode the hidden calendar and time fields leave m_time untouched.
        m_time = CTime(date.year(), date.month(), date.day(), m_nHour, m_nMinute, m_nSecond);
    }
    // Nothing is refused in this dialog: out-of-range time parts are clamped instead.
    return true;
}
