/*
 * Drives the two-candidate azimuth prompt, first through its plain methods and then through a real
 * Qt window. Open prepares the candidates and their texts, Choose copies the checked candidate
 * into m_dResult, and DoModal runs both around a window. The window case queues its clicks with
 * WhenShown before DoModal, because DoModal does not return until the window closes.
 */
#include "prompts/AcimutDesambiguacion.h"

#include "tests/support/DialogTestSupport.h"

#include <QLabel>
#include <QRadioButton>

namespace {

using transfertest::Click;
using transfertest::WhenShown;

// A negative candidate gains a full turn, -12.5 + 360 = 347.5, and the stored value changes along
// with its text.
TEST(AcimutDesambiguacion, NegativeCandidatesAreOfferedInAFullCircle) {
    AcimutDesambiguacion d;
    d.m_dAzimuth1 = -12.5;
    d.m_dAzimuth2 = 167.44;
    d.Open();
    EXPECT_DOUBLE_EQ(d.m_dAzimuth1, 347.5);
    EXPECT_DOUBLE_EQ(d.m_dAzimuth2, 167.44);
    EXPECT_EQ(d.FirstText(), "347.5 \u00B0");
    EXPECT_EQ(d.SecondText(), "167.4 \u00B0");
}

TEST(AcimutDesambiguacion, OkNeedsAChoice) {
    AcimutDesambiguacion d;
    d.m_dAzimuth1 = 10.0;
    d.m_dAzimuth2 = 190.0;
    // An impossible azimuth as the starting result shows that a refused Choose writes nothing.
    d.m_dResult = -1.0;
    d.Open();
    EXPECT_FALSE(d.Choose());
    EXPECT_EQ(d.m_dResult, -1.0);
    d.m_checked = AcimutDesambiguacion::kSecondRadio;
    EXPECT_TRUE(d.Choose());
    EXPECT_EQ(d.m_dResult, 190.0);
    d.m_checked = AcimutDesambiguacion::kFirstRadio;
    EXPECT_TRUE(d.Choose());
    EXPECT_EQ(d.m_dResult, 10.0);
}

TEST(AcimutDesambiguacionWindow, StaysOpenUntilAChoiceAndCancelGivesNone) {
    transfertest::EnsureQtApplication();
    AcimutDesambiguacion d;
    d.m_dAzimuth1 = -90.0;
    d.m_dAzimuth2 = 90.0;
    d.m_strPrompt = "Select the most likely Azimuth at depth: 12.00";
    WhenShown([&](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), "Acimut Disambiguation");
        EXPECT_EQ(window.findChild<QLabel*>("prompt")->text().toStdString(), d.m_strPrompt);
        auto* first = window.findChild<QRadioButton*>("azimuth1");
        auto* second = window.findChild<QRadioButton*>("azimuth2");
        EXPECT_FALSE(first->isChecked());
        EXPECT_FALSE(second->isChecked());
        EXPECT_EQ(first->text().toStdString(), "270.0 \u00B0");
        // With neither radio checked, accepting must leave the window open.
        Click(window, QDialogButtonBox::AcceptRole);
        EXPECT_TRUE(window.isVisible());
        first->click();
        Click(window, QDialogButtonBox::AcceptRole);
    });
    EXPECT_EQ(d.DoModal(), DialogObject::IdOk);
    EXPECT_EQ(d.m_dResult, 270.0);

    // Cancelling must keep this value even though a radio is checked.
    d.m_dResult = 5.0;
    WhenShown([&](QDialog& window) {
        window.findChild<QRadioButton*>("azimuth2")->click();
        Click(window, QDialogButtonBox::RejectRole);
    });
    EXPECT_EQ(d.DoModal(), DialogObject::IdCancel);
    EXPECT_EQ(d.m_dResult, 5.0);
}

} // namespace
