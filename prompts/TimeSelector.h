#pragma once

#include "platform/CTime.h"
#include "platform/DialogObject.h"

#include <QPointer>

#include <functional>
#include <string>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;

// "Time Selection": the small picker an owner opens to edit one time (or
// value) of its table. The operator types it, or presses "Collect Point" and
// points at it in the plots: while armed, the views write the time under the
// cursor into m_fValue and call ShowValue. OK and Cancel close the picker
// and report to its owner alone through m_onResult; the owner reads the
// result members and takes the window away.
//
// Modes: 0 value entry (a number in the owner's units, or hours, minutes,
// seconds and hundredths with m_bClockFormat), 1 time entry (calendar and
// time of day), 2 time entry without "Collect Point".
class CTimeSelector : public DialogObject {
public:
    CTimeSelector();

    // Shows the controls of the mode and arms the picker; placement 0 moves
    // the window 400 pixels right, 1 moves it 300 pixels right (each only as
    // far as the window stays whole on its caller's screen), any other value
    // leaves it where it is.
    void SetMode(int mode, int placement);
    // m_time into the calendar and the hour, minute and second fields.
    void ShowTime();
    // m_fValue as the mode shows it: a time after m_baseTime, a clock text,
    // or m_strFormat of m_fValue / m_divisor.
    void ShowValue();
    // Toggles picking in the plots: the views get cursor start 112 or stop
    // 113 through m_postCursorCommand.
    void OnCollectPoint();
    void OnOK() override;
    void OnCancel() override;

    // Hours, minutes and seconds held to their ranges.
    void ClampTimeFields();

    CTime m_time;
    CTime m_baseTime;
    int m_nHour = 0;
    int m_nMinute = 0;
    int m_nSecond = 0;
    float m_fValue = 0.0f;
    std::string m_strValue;
    std::string m_strUnits = "units";
    std::string m_strFormat = "%11.2f";
    int m_divisor = 1;
    int m_bClockFormat = 0;
    int m_bTimeMode = 0;
    int m_bMode2 = 0;
    int m_bArmed = 0;
    int m_bCollecting = 0;
    std::string m_strCollectCaption;
    int m_nTargetColumn = 0;
    int m_nTargetRow = 0;
    int m_nResult = 0;

    // Set by the owner: the cursor commands to the views that hold data,
    // and where OK and Cancel report (after the picker's own processing).
    std::function<void(int command)> m_postCursorCommand;
    std::function<void(CTimeSelector&)> m_onResult;

    // Window parts (null while closed).
    QPushButton* CollectButton() const;
    QLineEdit* ValueEdit() const;

protected:
    void BuildWindow(QDialog& window) override;
    void LoadControls() override;
    bool StoreControls() override;

private:
    void StopCollecting();
    void ApplyMode();

    int m_mode = 0;
    int m_placement = -1;
    QPointer<QCalendarWidget> m_calendar;
    QPointer<QLineEdit> m_hourEdit;
    QPointer<QLineEdit> m_minuteEdit;
    QPointer<QLineEdit> m_secondEdit;
    QPointer<QLineEdit> m_valueEdit;
    QPointer<QLabel> m_unitsLabel;
    QPointer<QLabel> m_timeLabel;
    QPointer<QLabel> m_colon1;
    QPointer<QLabel> m_colon2;
    QPointer<QPushButton> m_collectButton;
    QPointer<QPushButton> m_okButton;
    QPointer<QPushButton> m_cancelButton;
};

// printf-style formatting of one number with a format chosen at run time
// (a fixed text, one %f conversion with flags, width and precision, a fixed
// text); a format without such a conversion gives its text unchanged.
std::string FormatNumberWith(const std::string& format, double value);
