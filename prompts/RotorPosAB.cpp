/*
 * Edits two rotor positions as text and stores them as a pair. LoadControls writes the members
 * into the fields; StoreControls hands the field texts to Accept, which checks them, and uses the
 * id Accept leaves in m_refusedControl to return the user to the bad field.
 */
#include "prompts/RotorPosAB.h"

#include "platform/Numbers.h"
#include "prompts/DialogFields.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CRotorPosAB::CRotorPosAB(MessageSink& messages)
    : DialogObject("Rotor Position References"), m_messages(messages) {}

bool CRotorPosAB::Accept(const std::string& posAText, const std::string& posBText) {
    std::string prompt;
    m_refusedControl = 0;
    const auto posA = dialogfields::ReadInteger(posAText, kMinPosition, kMaxPosition, prompt);
    // B is read only once A is good, so a failed attempt shows one message. Neither member is
    // written before both are read: with A 100 and B 5000, B is refused and m_nPosA keeps its old
    // value.
    if (!posA) {
        m_refusedControl = kPosAEdit;
    } else if (const auto posB = dialogfields::ReadInteger(posBText, kMinPosition, kMaxPosition, prompt)) {
        m_nPosA = int(*posA);
        m_nPosB = int(*posB);
        return true;
    } else {
        m_refusedControl = kPosBEdit;
    }
    dialogfields::Refuse(m_messages, prompt);
    return false;
}

void CRotorPosAB::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    auto* form = new QFormLayout();
    m_posAEdit = new QLineEdit(&window);
    m_posAEdit->setObjectName("posA");
    m_posBEdit = new QLineEdit(&window);
    m_posBEdit->setObjectName("posB");
    form->addRow("Pos A:", m_posAEdit);
    form->addRow("Pos B:", m_posBEdit);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(&window);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancelar", QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
}

void CRotorPosAB::LoadControls() {
    if (!HasWindow())
        return;
    // A member still at its initial 0 is shown as 0, which OK refuses because positions start at
    // 1.
    m_posAEdit->setText(QString::fromStdString(numbers::Format("%d", m_nPosA)));
    m_posBEdit->setText(QString::fromStdString(numbers::Format("%d", m_nPosB)));
}

bool CRotorPosAB::StoreControls() {
    if (!HasWindow())
        return true;
    if (Accept(m_posAEdit->text().toStdString(), m_posBEdit->text().toStdString()))
        return true;
    // A failed Accept sets one of two ids, so anything but A means B. Selecting the text lets the
    // next key replace it.
    QLineEdit* bad = m_refusedControl == kPosAEdit ? m_posAEdit : m_posBEdit;
    bad->setFocus();
    bad->selectAll();
    return false;
}
