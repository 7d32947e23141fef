/*
 * Carries out the work the VORN-M dialogs share: command exchanges over the link, timers and Qt
 * widgets. Exchanges fetch the link from the derived dialog, and a timer tick must pass the
 * schedule before it reaches that dialog's handler. The timer and data-exchange helpers test for a
 * window before touching it, so the same calls work without one. Widgets are held as raw pointers
 * by id and must be forgotten when the window goes.
 */
#include "online/VornMDialog.h"

#include "link/LinkSenders.h"
#include "link/Port.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

VornMDialog::VornMDialog(std::string title) : DialogObject(std::move(title)) {}

void VornMDialog::OnTimer(int id) {
    if (m_timers.Fire(id, Link().clock.NowMs()))
        OnDueTimer(id);
}

bool VornMDialog::Send(uint8_t command, std::initializer_list<uint8_t> data) {
    return Link().senders.SendVornCommand(command, int(data.size()), data.begin(), 0, nullptr) != 0;
}

bool VornMDialog::Ask(uint8_t command, std::initializer_list<uint8_t> data, uint8_t* reply, uint8_t count) {
    const bool ok =
        Link().senders.SendVornCommand(command, int(data.size()), data.begin(), count, reply) != 0;
    // A failed exchange may have filled part of the buffer; clearing it keeps callers from
    // decoding half a reply.
    if (!ok)
        std::fill(reply, reply + count, uint8_t(0));
    return ok;
}

std::optional<int> VornMDialog::DetectVidu(std::string& shown) {
    VornMLink link = Link();
    link.port.Purge();
    uint8_t reply[vornm_command::kDetectViduReply];
    const bool ok = Ask(vornm_command::kDetectVidu, {}, reply, vornm_command::kDetectViduReply);
    // Eight 0xFF bytes count as blank even when the exchange went through; the ninth byte is not
    // examined.
    if (!ok || std::all_of(reply, reply + 8, [](uint8_t b) { return b == 0xFF; })) {
        shown = "VIDU-M not detected";
        // Shown before the power-off exchange, so the message does not wait for the link.
        UpdateWindow();
        Send(vornm_command::kViduOff);
        return std::nullopt;
    }
    // The bytes combine in decimal: 12 and 34 give 12 * 1000 + 34 = 12034.
    return reply[2] * 1000 + reply[3];
}

void VornMDialog::Arm(int id, int periodMs) {
    // Due times must come from the same clock that OnTimer passes to Fire.
    m_timers.Arm(id, periodMs, Link().clock.NowMs());
    if (HasWindow())
        SetTimer(id, periodMs);
}

void VornMDialog::Disarm(int id) {
    m_timers.Disarm(id);
    if (HasWindow())
        KillTimer(id);
}

// Window timers are not killed here; their later ticks find nothing armed and stop in OnTimer.
void VornMDialog::DisarmAll() {
    m_timers.Clear();
}

void VornMDialog::EnableIds(std::initializer_list<int> ids, bool enabled) {
    for (int id : ids)
        Enable(id, enabled);
}

void VornMDialog::ReadControls() {
    if (HasWindow())
        UpdateData(true);
}

void VornMDialog::UpdateWindow() {
    if (HasWindow())
        UpdateData(false);
}

QLabel* VornMDialog::AddLabel(QDialog& window, int id, const char* name) {
    auto* l = new QLabel(&window);
    l->setObjectName(name);
    m_labels[id] = l;
    return l;
}

QPushButton* VornMDialog::AddButton(QDialog& window, int id, const char* name,
                                    std::function<void()> handler) {
    auto* b = new QPushButton(QString::fromStdString(Caption(id)), &window);
    b->setObjectName(name);
    // Keeps Enter in the dialog from pressing this button merely because it has the focus.
    b->setAutoDefault(false);
    m_buttons[id] = b;
    if (handler)
        QObject::connect(b, &QPushButton::clicked, &window, std::move(handler));
    return b;
}

QCheckBox* VornMDialog::AddCheck(QDialog& window, int id, const char* name, std::function<void()> handler) {
    auto* c = new QCheckBox(QString::fromStdString(Caption(id)), &window);
    c->setObjectName(name);
    m_checks[id] = c;
    // Unlike toggled, clicked is not emitted by setChecked, so loading a value into the box does
    // not run the handler.
    if (handler)
        QObject::connect(c, &QCheckBox::clicked, &window, std::move(handler));
    return c;
}

void VornMDialog::LoadButtons() {
    for (auto& [id, b] : m_buttons) {
        b->setText(QString::fromStdString(Caption(id)));
        b->setEnabled(IsEnabled(id));
        b->setVisible(IsShown(id));
    }
}

void VornMDialog::ForgetControls() {
    m_timers.Clear();
    m_labels.clear();
    m_buttons.clear();
    m_checks.clear();
}
