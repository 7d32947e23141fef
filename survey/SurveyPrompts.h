#pragma once

#include <optional>
#include <string>

class AcimutDesambiguacion;

// Every modal question the survey computations ask the operator. The
// application runs the real dialogs; tests answer from a script.
class SurveyPrompts {
public:
    virtual ~SurveyPrompts() = default;

    // The azimuth choice: the dialog holds both candidates and the prompt;
    // it runs until the operator confirms a choice, which is then in its
    // m_dResult. Cancel offers no way out: the dialog comes back.
    virtual void ChooseAzimuth(AcimutDesambiguacion& dialog) = 0;
    // A real number from 0 to 360 under the caption; none when the operator
    // cancels.
    virtual std::optional<double> AskReferenceAzimuth(const std::string& caption) = 0;
    // The same without a Cancel button: asked until confirmed.
    virtual double AskInitialAzimuth(const std::string& caption) = 0;
    // The well latitude dialog opened with `latitude`; the entered value on
    // OK, none when closed without it.
    virtual std::optional<float> AskLatitude(float latitude) = 0;
    // The rotor reference dialog opened with both references; true with the
    // entered ones on OK.
    virtual bool AskRotorPositions(int& posA, int& posB) = 0;
};
