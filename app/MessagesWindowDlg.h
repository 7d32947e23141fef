#pragma once

#include "platform/DialogObject.h"

class CMSFlexGrid;
class CMessagesWindow;
class QTextEdit;

// The messages window ("Messages"): the entries listed during the run in a
// grid, and the text of one entry below it. Its state lives in the
// application's CMessagesWindow; this window is made each time it runs
// modally and shows that state.
class CMessagesWindowDlg : public DialogObject {
public:
    explicit CMessagesWindowDlg(CMessagesWindow& messages);

    // A click in the grid shows the clicked entry's text.
    void OnGridClick();

    CMSFlexGrid* Grid() const { return m_grid; }
    QTextEdit* DetailBox() const { return m_detail; }

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;
    bool StoreControls() override;
    void OnDestroy() override;

private:
    CMessagesWindow& m_messages;
    CMSFlexGrid* m_grid = nullptr;
    QTextEdit* m_detail = nullptr;
};
