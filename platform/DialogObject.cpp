#include "platform/DialogObject.h"

#include "platform/ControlFit.h"
#include "platform/StopSignals.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QTimer>

// The window of a DialogObject: accept and reject (buttons, Enter, Escape,
// the close box) go to the object, which decides whether the window ends.
class DialogWindow final : public QDialog {
public:
    DialogWindow(DialogObject* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    void Detach() { m_owner = nullptr; }

    void accept() override {
        if (m_owner)
            m_owner->OnOK();
    }
    void reject() override {
        if (m_owner)
            m_owner->OnCancel();
        else
            QDialog::reject();
    }

private:
    DialogObject* m_owner;
};

DialogObject::DialogObject(std::string title) : m_title(std::move(title)) {}

DialogObject::~DialogObject() {
    StopTimers();
    if (m_window) {
        auto* window = static_cast<DialogWindow*>(m_window.data());
        window->Detach();
        // Without a QApplication a widget cannot be deleted safely any more;
        // the program ends anyway.
        if (QCoreApplication::instance())
            delete window;
    }
}

bool DialogObject::OpenWindow(QWidget* parent) {
    // A prompt opened while the program stops would hold the stop up: it
    // ends as cancelled before it shows.
    if (stopsignals::Requested()) {
        m_result = IdCancel;
        return false;
    }
    if (!parent)
        parent = QApplication::activeWindow();
    auto* window = new DialogWindow(this, parent);
    m_window = window;
    m_ended = false;
    m_result = IdCancel;
    window->setWindowTitle(QString::fromStdString(m_title));
    BuildWindow(*window);
    OnInitDialog();
    if (m_window)
        FitControlsToTexts(*m_window);
    return !m_window.isNull();
}

int DialogObject::DoModal(QWidget* parent) {
    if (m_window)
        return -1;
    m_runningModal = true;
    if (!OpenWindow(parent)) {
        m_runningModal = false;
        return m_result;
    }
    if (!m_ended) {
        const int code = m_window->exec();
        // A window ended by Qt itself rather than through EndDialog.
        if (!m_ended)
            m_result = code == QDialog::Accepted ? IdOk : IdCancel;
    }
    m_runningModal = false;
    const int result = m_result;
    StopTimers();
    if (m_window) {
        OnDestroy();
        // Back from the modal loop nothing of the window is on the stack.
        auto* window = static_cast<DialogWindow*>(m_window.data());
        window->Detach();
        m_window = nullptr;
        delete window;
    }
    return result;
}

bool DialogObject::Create(QWidget* parent) {
    if (!m_window && !OpenWindow(parent))
        return false;
    m_window->show();
    m_window->raise();
    return true;
}

void DialogObject::DestroyWindow() {
    StopTimers();
    if (!m_window)
        return;
    OnDestroy();
    if (m_runningModal)
        m_window->done(m_ended ? m_result : IdCancel);
    DetachWindow();
}

void DialogObject::DetachWindow() {
    auto* window = static_cast<DialogWindow*>(m_window.data());
    m_window = nullptr;
    window->Detach();
    window->hide();
    window->deleteLater();
}

void DialogObject::EndDialog(int result) {
    m_result = result;
    m_ended = true;
    if (m_window)
        m_window->done(result);
}

bool DialogObject::UpdateData(bool saveAndValidate) {
    if (!saveAndValidate) {
        LoadControls();
        return true;
    }
    return StoreControls();
}

bool DialogObject::SetTimer(int id, int periodMs) {
    if (!m_window || periodMs < 1)
        return false;
    QPointer<QTimer>& slot = m_timers[id];
    if (!slot) {
        slot = new QTimer(m_window);
        QObject::connect(slot, &QTimer::timeout, m_window, [this, id] { OnTimer(id); });
    }
    slot->start(periodMs);
    return true;
}

bool DialogObject::KillTimer(int id) {
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return false;
    if (QTimer* timer = it->second) {
        // KillTimer may come from the timer's own OnTimer.
        timer->stop();
        timer->disconnect();
        timer->deleteLater();
    }
    m_timers.erase(it);
    return true;
}

bool DialogObject::HasTimer(int id) const {
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second && it->second->isActive();
}

void DialogObject::StopTimers() {
    while (!m_timers.empty())
        KillTimer(m_timers.begin()->first);
}

void DialogObject::SetTitle(const std::string& title) {
    m_title = title;
    if (m_window) {
        m_window->setWindowTitle(QString::fromStdString(title));
        KeepTitleWhole(*m_window);
    }
}

void DialogObject::OnOK() {
    if (UpdateData(true))
        EndDialog(IdOk);
}

void DialogObject::OnCancel() {
    EndDialog(IdCancel);
}

void DialogObject::OnTimer(int) {}

void DialogObject::BuildWindow(QDialog&) {}

bool DialogObject::OnInitDialog() {
    UpdateData(false);
    return true;
}

QDialogButtonBox* DialogObject::NewOkCancelButtons(QDialog& window) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    return buttons;
}

// Defined here, where QDialog is complete, so that callers need not include it.
bool DialogObject::HasWindow() const {
    return !m_window.isNull();
}

QDialog* DialogObject::Window() const {
    return m_window.data();
}

QRect DialogUnits(int x, int y, int width, int height) {
    const QFontMetrics metrics(QApplication::font());
    // As the desktop sizes its own dialogs: the average advance of the 52
    // letters sets the horizontal base, rounded to whole pixels, and the
    // font's height the vertical one.
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int across = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    const int down = metrics.height();
    const auto X = [across](int v) { return (v * across + 2) / 4; };
    const auto Y = [down](int v) { return (v * down + 4) / 8; };
    return QRect(X(x), Y(y), X(width), Y(height));
}
