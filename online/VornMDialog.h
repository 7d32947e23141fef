#pragma once

#include "online/ControlStates.h"
#include "online/VornMLink.h"
#include "platform/DialogObject.h"
#include "platform/TimerSchedule.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>

class QCheckBox;
class QDialog;
class QLabel;
class QPushButton;

// What the VORN-M dialogs share: the link's exchanges, their controls'
// states kept apart from the window, and their timers kept in a schedule so
// that the logic runs without a window. A test fires the timers in virtual
// time (NextTimer, then OnTimer); the window's own timers fire them in real
// time.
class VornMDialog : public DialogObject {
public:
    // The VIDU-M's power-up: the wait for its first byte, polled.
    static constexpr int kPowerStepMs = 100;
    static constexpr int kPowerSteps = 50;

    // The armed timer due first, with the clock time it is due at.
    std::optional<std::pair<int, int64_t>> NextTimer() const { return m_timers.Next(); }
    bool TimerArmed(int id) const { return m_timers.Armed(id); }
    // A tick of an armed timer goes on to OnDueTimer; others are stale.
    void OnTimer(int id) final;

    bool IsEnabled(int control) const { return m_controls.IsEnabled(control); }
    bool IsShown(int control) const { return m_controls.IsShown(control); }
    std::string Caption(int control) const { return m_controls.Caption(control); }

protected:
    explicit VornMDialog(std::string title);

    virtual VornMLink Link() = 0;
    virtual void OnDueTimer(int id) = 0;

    // Command without reply bytes; true when it went through.
    bool Send(uint8_t command, std::initializer_list<uint8_t> data = {});
    // Command with reply; a failed exchange leaves every reply byte zero.
    bool Ask(uint8_t command, std::initializer_list<uint8_t> data, uint8_t* reply, uint8_t count);

    // After the power-up wait: the VIDU-M's serial number. None when it did
    // not answer or answered blank: `shown` then says so, on the window at
    // once, and the VIDU-M is powered off again.
    std::optional<int> DetectVidu(std::string& shown);

    void Arm(int id, int periodMs);
    void Disarm(int id);
    void DisarmAll();

    void Enable(int control, bool enabled) { m_controls.Enable(control, enabled); }
    void EnableIds(std::initializer_list<int> ids, bool enabled);
    void Show(int control, bool shown) { m_controls.Show(control, shown); }
    void SetCaption(int control, const std::string& caption) { m_controls.SetCaption(control, caption); }
    // Controls into members, and members into controls, when there is a window.
    void ReadControls();
    void UpdateWindow();

    // The window's buttons and check boxes, kept by id; a null handler
    // leaves the control without one.
    QLabel* AddLabel(QDialog& window, int id, const char* name);
    QPushButton* AddButton(QDialog& window, int id, const char* name, std::function<void()> handler);
    QCheckBox* AddCheck(QDialog& window, int id, const char* name, std::function<void()> handler);
    // The buttons' captions, states and visibility into the window.
    void LoadButtons();
    // The window has gone: its controls with it.
    void ForgetControls();

    std::map<int, QLabel*> m_labels;
    std::map<int, QPushButton*> m_buttons;
    std::map<int, QCheckBox*> m_checks;

private:
    ControlStates m_controls;
    TimerSchedule m_timers;
};
