#pragma once

#include "platform/DialogObject.h"
#include "platform/Grid.h"
#include "prompts/TimeSelector.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <functional>

class CVornIgnoreIntervals;
class VornSurvey;

// "VORN Ignore Intervals": the window over a survey's noise-interval state
// (its m_noiseDialog). The table, the search window and the three buttons
// only show and drive that state; the interval list goes back to the survey
// when the owner handles the Done notification.
class VornIgnoreIntervalsWindow : public DialogObject {
public:
    // Control ids of the window.
    static constexpr int kGridId = 1217;
    static constexpr int kWindowEditId = 1001;
    static constexpr int kFindId = 1219;
    static constexpr int kClearId = 1192;
    static constexpr int kDoneId = 2;

    explicit VornIgnoreIntervalsWindow(VornSurvey& survey);

    // Done, and the close box the same way: the search window read, the
    // window hidden, then the owner told through m_onDone.
    void OnOK() override;
    void OnCancel() override;
    void OnDone();
    void OnFindShortNoise();
    void OnClearTable();
    void OnClickGrid();
    void OnDblClickGrid();

    // A pick of this window's picker has been handed to the state: the
    // picker goes, the table shows the result and the buttons come back.
    void OnPickHandled();
    bool PickerArmed() const;

    // The table as the state holds it.
    void LoadGrid();

    CMSFlexGrid* Grid() const { return m_grid.data(); }
    QLineEdit* WindowEdit() const { return m_windowEdit.data(); }
    QPushButton* FindButton() const { return m_findButton.data(); }
    QPushButton* ClearButton() const { return m_clearButton.data(); }
    QPushButton* DoneButton() const { return m_doneButton.data(); }

    // The window's own picker; its OK and Cancel go to the owner (the survey
    // dialog hands the pick back here while this window is open).
    CTimeSelector m_timeSelector;
    // The owner's notification that the list was edited.
    std::function<void()> m_onDone;

protected:
    void BuildWindow(QDialog& window) override;
    void LoadControls() override;
    bool StoreControls() override;
    void OnDestroy() override;

private:
    CVornIgnoreIntervals& State() const;
    void EnableButtons(bool enable);
    void OpenPicker(int row, int column);
    void ClosePicker();

    VornSurvey& m_survey;
    QPointer<CMSFlexGrid> m_grid;
    QPointer<QLineEdit> m_windowEdit;
    QPointer<QPushButton> m_findButton;
    QPointer<QPushButton> m_clearButton;
    QPointer<QPushButton> m_doneButton;
};
