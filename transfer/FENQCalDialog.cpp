/*
 * Edits a gain and an offset in a small form. LoadControls formats the members into the fields,
 * and StoreControls hands the typed texts to Accept, which needs no window and changes both
 * members or neither.
 */
#include "transfer/FENQCalDialog.h"

#include "platform/Numbers.h"
#include "prompts/DialogFields.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

CFENQCalDialog::CFENQCalDialog(MessageSink& messages)
    : DialogObject("FENQ Calibration"), m_messages(messages) {}

std::string CFENQCalDialog::GainText() const {
    return dialogfields::FormatReal(m_gain, dialogfields::kDoubleDigits);
}

std::string CFENQCalDialog::OffsetText() const {
    return numbers::Format("%d", int(m_offset));
}

bool CFENQCalDialog::Accept(const std::string& gainText, const std::string& offsetText) {
    std::string prompt;
    // Cleared first so that a refusal from an earlier try does not outlive a good one.
    m_refusedControl = 0;
    const auto gain =
        dialogfields::ReadReal(gainText, kMinGain, kMaxGain, dialogfields::kDoubleDigits, prompt);
    if (!gain) {
        // The gain is read first, so with both fields bad only the gain is refused and the offset
        // is not looked at.
        m_refusedControl = kGainEdit;
    } else if (const auto offset = dialogfields::ReadInteger(offsetText, kMinOffset, kMaxOffset, prompt)) {
        // The members are set only here, once both texts are read; a bad offset therefore leaves
        // the old gain standing.
        m_gain = *gain;
        // The range of -32000 to 32000 fits 16 bits, so the cast loses nothing.
        m_offset = static_cast<int16_t>(*offset);
        return true;
    } else {
        m_refusedControl = kOffsetEdit;
    }
    dialogfields::Refuse(m_messages, prompt);
    return false;
}

void CFENQCalDialog::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    auto* form = new QFormLayout();
    m_gainEdit = new QLineEdit(&window);
    m_gainEdit->setObjectName("gain");
    m_offsetEdit = new QLineEdit(&window);
    m_offsetEdit->setObjectName("offset");
    form->addRow("Gain:", m_gainEdit);
    form->addRow("Offset:", m_offsetEdit);
    layout->addLayout(form);
    layout->addWidget(NewOkCancelButtons(window));
}

void CFENQCalDialog::LoadControls() {
    if (!HasWindow())
        return;
    m_gainEdit->setText(QString::fromStdString(GainText()));
    m_offsetEdit->setText(QString::fromStdString(OffsetText()));
}

bool CFENQCalDialog::StoreControls() {
    // Without a window there are no fields to read, and the members stand as they are.
    if (!HasWindow())
        return true;
    if (Accept(m_gainEdit->text().toStdString(), m_offsetEdit->text().toStdString()))
        return true;
    QLineEdit* bad = m_refusedControl == kGainEdit ? m_gainEdit : m_offsetEdit;
    bad->setFocus();
    bad->selectAll();
    return false;
}
