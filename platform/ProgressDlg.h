#pragma once

#include "platform/DialogObject.h"

#include <QDialog>

#include <string>

class CommandMap;
class QLabel;
class QProgressBar;

// The progress window of long link operations, an application member used
// modelessly: its user creates it, points m_notifyWnd at the main window's
// commands, updates the message and the bar, and destroys the window at the
// end. Timer 102, when its user starts it, hands control back to the main
// window once as command 103.
class CProgressDlg : public DialogObject {
public:
    static constexpr int kNotifyTimer = 102;
    static constexpr int kNotifyCommand = 103;

    CProgressDlg();

    // Receives command 103 when timer 102 fires.
    CommandMap* m_notifyWnd = nullptr;
    // Status text shown above the bar.
    std::string m_message;

    // The bar's range and position; kept while there is no window and shown
    // when it opens.
    void SetRange(int lower, int upper);
    void SetPos(int position);
    int GetPos() const { return m_position; }

    void OnTimer(int id) override;

protected:
    void BuildWindow(QDialog& window) override;
    void LoadControls() override;

private:
    QLabel* m_text = nullptr;
    QProgressBar* m_progress = nullptr;
    int m_lower = 0;
    int m_upper = 100;
    int m_position = 0;
};
