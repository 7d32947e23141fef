#pragma once

#include <QPointer>
#include <QRect>

#include <map>
#include <string>

class QDialog;
class QDialogButtonBox;
class QTimer;
class QWidget;

// The base of every dialog. A dialog is a plain object that holds its state
// and logic and may live long before (and after) a QApplication; its QDialog
// window exists only while it runs: DoModal() builds the window, runs it and
// destroys it; Create() builds and shows a modeless window that stays until
// DestroyWindow().
//
// Opening a window calls, in order: BuildWindow() (make the controls, keep
// pointers to them), OnInitDialog() (by default LoadControls(): members into
// controls), then widens controls placed by position to their texts. OK (the OK button, Enter, or the
// window's accept()) calls OnOK(): by default StoreControls(), which reads and validates the controls into
// the members, and EndDialog(IdOk) when it returns true. Cancel (the Cancel button, Escape, the close box,
// reject()) calls OnCancel(): by default EndDialog(IdCancel) without storing anything.
//
// Window timers are kept by id: SetTimer(id, periodMs) starts (or restarts)
// a QTimer owned by the window that calls OnTimer(id) every period, until
// KillTimer(id) or the window goes.
// A rectangle given in dialog units (a quarter of the average letter width
// across, an eighth of the line height down) in pixels of the application's
// font. Once a window is built its controls are widened to their texts (see
// FitControlsToTexts), which these units alone do not promise.
QRect DialogUnits(int x, int y, int width, int height);

class DialogObject {
public:
    enum Result { IdOk = 1, IdCancel = 2 };

    explicit DialogObject(std::string title = {});
    virtual ~DialogObject();
    DialogObject(const DialogObject&) = delete;
    DialogObject& operator=(const DialogObject&) = delete;

    // Runs the dialog modally and returns the value given to EndDialog (IdOk,
    // IdCancel or another code); -1 when its window already exists, IdCancel
    // without a window while the program stops on a stop signal. The parent
    // defaults to the active window.
    int DoModal(QWidget* parent = nullptr);

    // Builds and shows a modeless window (or raises the one there is).
    bool Create(QWidget* parent = nullptr);
    // Kills the timers and takes the window away; the QDialog itself is
    // deleted once control is back in the event loop, so a handler of the
    // window may call this.
    void DestroyWindow();

    // Ends a modal run with `result`; hides a modeless window. Before the
    // modal loop starts (from OnInitDialog) DoModal returns at once.
    void EndDialog(int result);

    bool HasWindow() const;
    QDialog* Window() const;
    bool IsModal() const { return m_runningModal; }

    // Members into controls (false) or controls into members with validation
    // (true). Returns false when validation fails.
    bool UpdateData(bool saveAndValidate = true);

    // Starts or restarts timer `id`; false without a window or for a period
    // below one millisecond.
    bool SetTimer(int id, int periodMs);
    // Stops timer `id`; false when there is no such timer.
    bool KillTimer(int id);
    bool HasTimer(int id) const;

    void SetTitle(const std::string& title);
    const std::string& Title() const { return m_title; }

    // Called by the window: OK and Cancel in all their forms.
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnTimer(int id);

protected:
    // Makes the window's controls (the window gets the title already).
    virtual void BuildWindow(QDialog& window);
    // After BuildWindow; the default loads the controls. Return value is
    // kept for familiarity and ignored.
    virtual bool OnInitDialog();
    // Members into controls.
    virtual void LoadControls() {}
    // Controls into members; false (after telling the operator why) keeps
    // the window open.
    virtual bool StoreControls() { return true; }
    // The window is about to go (its timers are already stopped).
    virtual void OnDestroy() {}

    // An OK/Cancel button row for `window`, wired to OnOK/OnCancel.
    static QDialogButtonBox* NewOkCancelButtons(QDialog& window);

private:
    bool OpenWindow(QWidget* parent);
    void StopTimers();
    void DetachWindow();

    std::string m_title;
    QPointer<QDialog> m_window;
    std::map<int, QPointer<QTimer>> m_timers;
    bool m_runningModal = false;
    bool m_ended = false;
    int m_result = IdCancel;
};
