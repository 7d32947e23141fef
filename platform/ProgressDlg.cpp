/*
 * Shows a status text and a bar whose values outlive the window: the setters store them first and
 * touch the bar only while a window exists, and LoadControls copies the stored values into new
 * widgets.
 */
#include "platform/ProgressDlg.h"

#include "platform/CommandMap.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

CProgressDlg::CProgressDlg() : DialogObject("Progress") {}

void CProgressDlg::SetRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    if (HasWindow() && m_progress)
        m_progress->setRange(lower, upper);
}

void CProgressDlg::SetPos(int position) {
    m_position = position;
    if (HasWindow() && m_progress)
        m_progress->setValue(position);
}

void CProgressDlg::OnTimer(int id) {
    if (id != kNotifyTimer) {
        DialogObject::OnTimer(id);
        return;
    }
    // Stopped before the command is posted, so each start of the timer gives one notification.
    KillTimer(kNotifyTimer);
    if (m_notifyWnd)
        m_notifyWnd->PostCommand(kNotifyCommand);
}

void CProgressDlg::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    m_text = new QLabel(&window);
    m_text->setMinimumWidth(320);
    m_text->setWordWrap(true);
    m_progress = new QProgressBar(&window);
    layout->addWidget(m_text);
    layout->addWidget(m_progress);
}

// BuildWindow must have made both widgets first; a changed m_message reaches the label only
// through this.
void CProgressDlg::LoadControls() {
    if (!HasWindow())
        return;
    m_text->setText(QString::fromStdString(m_message));
    m_progress->setRange(m_lower, m_upper);
    m_progress->setValue(m_position);
}
