#pragma once

#include "platform/DialogObject.h"

#include <QDialog>

#include <string>

class QLabel;
class QRadioButton;

// "Acimut Disambiguation": the operator picks one of the two azimuth
// candidates (degrees) of a station whose gyrocompass search found two
// comparable minima. The caller sets both candidates and the prompt, runs the
// dialog until it ends with OK (Cancel gives no choice, so callers open it
// again) and reads m_dResult.
class AcimutDesambiguacion : public DialogObject {
public:
    static constexpr int kFirstRadio = 1110;
    static constexpr int kSecondRadio = 1111;
    static constexpr int kPromptText = 1336;

    AcimutDesambiguacion();

    double m_dAzimuth1 = 0.0;
    double m_dAzimuth2 = 0.0;
    // Set by OK only.
    double m_dResult = 0.0;
    std::string m_strPrompt;
    // Which radio button is checked: 0 none, else kFirstRadio or kSecondRadio.
    int m_checked = 0;

    // Opening: negative candidates moved into 0..360 (the members themselves)
    // and no choice made yet.
    void Open();
    // The texts of the two radio buttons ("%0.1f" and the degree sign).
    std::string FirstText() const;
    std::string SecondText() const;
    // OK's logic: with a radio button checked, its candidate becomes the
    // result and true; with none, false (the dialog stays open).
    bool Choose();

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;
    bool StoreControls() override;

private:
    QRadioButton* m_firstRadio = nullptr;
    QRadioButton* m_secondRadio = nullptr;
    QLabel* m_prompt = nullptr;
};
