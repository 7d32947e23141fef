/*
 * Runs a small dialog that takes one typed value and checks it against a range. OnInitDialog turns
 * the starting integer into m_valueText and LoadControls shows it; StoreControls copies the edited
 * text back and lets Validate parse and judge it. BuildWindow has to come before OnInitDialog,
 * which uses the edit field and the Cancel button without a null check.
 */
#include "platform/SingleValueInput.h"

#include "platform/MessageSink.h"
#include "platform/Numbers.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The string table's blank text: the range message is the whole text. The
// string table sits above this layer, so its id is named here.
constexpr unsigned kBlankStringId = 129;
constexpr int kIntegerRangeCode = 614;
constexpr int kRealRangeCode = 615;

// A bound cut to a whole number that "%i" can print.
int WholeBound(double bound) {
    if (std::isnan(bound))
        return 0;
    // Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. The limits are tested before the cast
    // because converting a double outside int's range is undefined.
    const double whole = std::trunc(bound);
    if (whole <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (whole >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(whole);
}

} // namespace

SingleValueInput::SingleValueInput(MessageSink& messages)
    : DialogObject("Single Value Input Dlg"), m_messages(messages) {}

std::string SingleValueInput::IntegerRangeMessage() const {
    return numbers::Format("The range of the input value must be between %i and %i", WholeBound(m_minimum),
                           WholeBound(m_maximum));
}

std::string SingleValueInput::RealRangeMessage() const {
    return numbers::Format("The range of the input value must be between %f and %f", m_minimum, m_maximum);
}

bool SingleValueInput::Validate() {
    if (m_mode == ModeInteger) {
        const long value = numbers::ParseLong(m_valueText);
        // Clamped so that a long wider than int cannot wrap into the range: 3000000000 becomes
        // 2147483647 and is refused under the default maximum of 65535. The result is stored even
        // when it is refused.
        m_valueInt = static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
        // The bounds are cut as in the message, so the operator is told the range really applied;
        // both ends are accepted.
        if (std::trunc(m_minimum) <= m_valueInt && m_valueInt <= std::trunc(m_maximum))
            return true;
        m_messages.ShowMessage(kIntegerRangeCode, kBlankStringId, IntegerRangeMessage(), "ATTENTION");
        return false;
    }
    if (m_mode == ModeReal) {
        m_valueReal = numbers::ParseDouble(m_valueText);
        if (!(m_valueReal < m_minimum) && !(m_valueReal > m_maximum))
            return true;
        m_messages.ShowMessage(kRealRangeCode, kBlankStringId, RealRangeMessage(), "ATTENTION");
        return false;
    }
    // Without a check the text is the only result: m_valueInt and m_valueReal keep what they held.
    return true;
}

void SingleValueInput::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    m_edit = new QLineEdit(&window);
    layout->addWidget(m_edit);
    auto* buttons = new QHBoxLayout();
    auto* ok = new QPushButton("OK", &window);
    ok->setDefault(true);
    m_cancel = new QPushButton("Cancelar", &window);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // The window is the connection's context, so the handlers go when it does; it also owns the
    // widgets made here.
    QObject::connect(ok, &QPushButton::clicked, &window, [this] { OnOK(); });
    QObject::connect(m_cancel, &QPushButton::clicked, &window, [this] { OnCancel(); });
}

bool SingleValueInput::OnInitDialog() {
    Window()->setWindowTitle(QString::fromStdString(m_caption));
    // Replaces any text the caller set; zero or a negative start leaves the field empty.
    m_valueText = m_valueInt > 0 ? numbers::Format("%i", m_valueInt) : std::string();
    m_cancel->setVisible(m_allowCancel);
    LoadControls();
    m_edit->setFocus();
    return false;
}

void SingleValueInput::LoadControls() {
    if (m_edit)
        m_edit->setText(QString::fromStdString(m_valueText));
}

bool SingleValueInput::StoreControls() {
    // With no field built, the text already in m_valueText is validated.
    if (m_edit)
        m_valueText = m_edit->text().toStdString();
    return Validate();
}
