/*
 * Edits one byte-sized setting through a window with a line edit and an OK button. LoadControls
 * shows the stored number in the edit, and StoreControls hands the typed text to Accept, which
 * either stores the value or posts the refusal. The edit pointer is null until BuildWindow has
 * run, so both control methods ask HasWindow before they touch it.
 */
#include "transfer/NIBRRefCalDialog.h"

#include "platform/Numbers.h"
#include "prompts/DialogFields.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

NIBRRefCalDialog::NIBRRefCalDialog(MessageSink& messages)
    : DialogObject("NIBR Calibration"), m_messages(messages) {}

std::string NIBRRefCalDialog::ReferenceText() const {
    return numbers::Format("%u", unsigned(m_reference));
}

bool NIBRRefCalDialog::Accept(const std::string& referenceText) {
    std::string prompt;
    if (const auto reference = dialogfields::ReadByte(referenceText, prompt)) {
        m_reference = *reference;
        return true;
    }
    dialogfields::Refuse(m_messages, prompt);
    return false;
}

void NIBRRefCalDialog::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel("Capacitance Temperature \n   Calibration Reference :", &window));
    m_referenceEdit = new QLineEdit(&window);
    m_referenceEdit->setObjectName("reference");
    row->addWidget(m_referenceEdit);
    layout->addLayout(row);
    layout->addWidget(new QLabel("0    = Ignore Temp Calibration 161= Default Reference", &window));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    layout->addWidget(buttons);
}

void NIBRRefCalDialog::LoadControls() {
    if (HasWindow())
        m_referenceEdit->setText(QString::fromStdString(ReferenceText()));
}

bool NIBRRefCalDialog::StoreControls() {
    // With no window there is no typed text to check, so the member keeps its value and the store
    // counts as a success.
    if (!HasWindow())
        return true;
    if (Accept(m_referenceEdit->text().toStdString()))
        return true;
    // The refused text stays in the edit, selected, so the next key typed replaces it.
    m_referenceEdit->setFocus();
    m_referenceEdit->selectAll();
    return false;
}
