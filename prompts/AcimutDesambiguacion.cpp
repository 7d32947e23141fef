/*
 * Turns two azimuth candidates and a radio choice into one result. OnInitDialog runs Open and then
 * LoadControls, so the radio texts are made from candidates already brought to positive degrees.
 * StoreControls copies the radio state into m_checked and leaves the decision to Choose, which
 * works from the members and so needs no window.
 */
#include "prompts/AcimutDesambiguacion.h"

#include "platform/Numbers.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

AcimutDesambiguacion::AcimutDesambiguacion() : DialogObject("Acimut Disambiguation") {}

void AcimutDesambiguacion::Open() {
    // One turn is added once: -90 becomes 270. A candidate of -360 or less would stay below 360 by
    // more than a turn, so callers keep them above -360.
    if (m_dAzimuth1 < 0.0)
        m_dAzimuth1 += 360.0;
    if (m_dAzimuth2 < 0.0)
        m_dAzimuth2 += 360.0;
    m_checked = 0;
}

// The radio texts carry the degree sign as the window shows it; the numbers
// are what matters to the operator.
std::string AcimutDesambiguacion::FirstText() const {
    // Rounding is for display: 123.456 reads 123.5, while Choose hands on 123.456 itself.
    return numbers::Format("%0.1f \u00B0", m_dAzimuth1);
}

std::string AcimutDesambiguacion::SecondText() const {
    return numbers::Format("%0.1f \u00B0", m_dAzimuth2);
}

bool AcimutDesambiguacion::Choose() {
    if (m_checked == kSecondRadio) {
        m_dResult = m_dAzimuth2;
        return true;
    }
    if (m_checked == kFirstRadio) {
        m_dResult = m_dAzimuth1;
        return true;
    }
    // With no choice m_dResult keeps its earlier value.
    return false;
}

void AcimutDesambiguacion::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    m_prompt = new QLabel(&window);
    m_prompt->setObjectName("prompt");
    m_prompt->setWordWrap(true);
    layout->addWidget(m_prompt);
    m_firstRadio = new QRadioButton(&window);
    m_firstRadio->setObjectName("azimuth1");
    m_secondRadio = new QRadioButton(&window);
    m_secondRadio->setObjectName("azimuth2");
    layout->addWidget(m_firstRadio);
    layout->addWidget(m_secondRadio);
    auto* buttons = new QDialogButtonBox(&window);
    buttons->addButton("Aceptar", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancelar", QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
}

bool AcimutDesambiguacion::OnInitDialog() {
    Open();
    LoadControls();
    return true;
}

void AcimutDesambiguacion::LoadControls() {
    if (!HasWindow())
        return;
    m_prompt->setText(QString::fromStdString(m_strPrompt));
    m_firstRadio->setText(QString::fromStdString(FirstText()));
    m_secondRadio->setText(QString::fromStdString(SecondText()));
    // Exclusive buttons cannot both be cleared while exclusive.
    m_firstRadio->setAutoExclusive(false);
    m_secondRadio->setAutoExclusive(false);
    // After Open m_checked is 0, so both buttons are cleared here and neither candidate is
    // suggested.
    m_firstRadio->setChecked(m_checked == kFirstRadio);
    m_secondRadio->setChecked(m_checked == kSecondRadio);
    m_firstRadio->setAutoExclusive(true);
    m_secondRadio->setAutoExclusive(true);
}

bool AcimutDesambiguacion::StoreControls() {
    if (!HasWindow())
        return Choose();
    // Without a window m_checked stays as the caller set it, and Choose works on that.
    m_checked = m_secondRadio->isChecked() ? kSecondRadio : m_firstRadio->isChecked() ? kFirstRadio : 0;
    return Choose();
}
