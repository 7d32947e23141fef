#pragma once

#include "platform/DialogObject.h"

#include <QDialog>

#include <optional>
#include <string>

class MessageSink;
class QLineEdit;
class QRadioButton;

// The latitude and longitude dialogs: a signed value in decimal degrees,
// entered either as degrees, minutes, seconds and a hemisphere, or as the
// signed decimal value; each form is recomputed from the other when the
// operator leaves a field. The caller sets the result member, runs the
// dialog and reads the member after OK; zero cannot be confirmed. Closing
// the window cancels and leaves the result as it was.
class WellPositionDlg : public DialogObject {
public:
    static constexpr int kDegreesEdit = 1183;
    static constexpr int kMinutesEdit = 1186;
    static constexpr int kSecondsEdit = 1187;
    static constexpr int kDecimalEdit = 1335;
    static constexpr int kPositiveRadio = 1110; // N or E
    static constexpr int kNegativeRadio = 1111; // S or W

    float m_fDegrees = 0.0f;
    float m_fMinutes = 0.0f;
    float m_fSeconds = 0.0f;
    float m_fDecimal = 0.0f;
    int m_negative = 0; // the S or W button is selected

    // The controls as text, the way the operator sees and types them.
    struct Fields {
        std::string degrees;
        std::string minutes;
        std::string seconds;
        std::string decimal;
        bool negative = false;
    };

    // The value split into whole degrees, minutes and seconds (seconds
    // rounded, carrying into minutes and degrees) and its hemisphere.
    void SplitValue(double value);
    // minutes / 60 + degrees + seconds / 3600, negative for S or W.
    double CombineFields() const;

    // Opening: the result split into the fields, the decimal field showing
    // the result itself.
    void Open();
    // The members as the fields show them.
    Fields Shown() const;
    // Reads typed fields into the members, checking each range; the first
    // bad field is refused with the framework's prompt (its id in
    // m_refusedControl) and no member changes.
    bool ReadFields(const Fields& typed);
    // A degrees, minutes or seconds field was left, or a hemisphere chosen:
    // the result and the decimal field follow the fields.
    bool OnFieldsChanged(const Fields& typed);
    // The decimal field was left: the result and the fields follow it.
    bool OnDecimalChanged(const Fields& typed);
    // OK: the result from the fields; false (with the message) when it is
    // zero or a field is refused.
    bool Confirm(const Fields& typed);

    int m_refusedControl = 0;

    void OnOK() override;
    void OnCancel() override;

protected:
    struct Limits {
        const char* title;
        float minDegrees;
        float maxDegrees;
        float maxDecimal; // the decimal value lies within +-maxDecimal
        const char* positive;
        const char* negative;
        const char* zeroMessage;
    };
    WellPositionDlg(MessageSink& messages, const Limits& limits);

    // The result member of the dialog (latitude or longitude).
    virtual float& Result() = 0;

    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;

private:
    Fields Typed() const;
    // Runs a field handler from the window: once at a time (a prompt box
    // takes the focus away again) and never while the window closes.
    void FromWindow(bool (WellPositionDlg::*handler)(const Fields&));

    MessageSink& m_messages;
    Limits m_limits;
    std::optional<float> m_resultBefore; // from the opening, for a Cancel
    bool m_busy = false;
    bool m_closing = false;
    QLineEdit* m_degreesEdit = nullptr;
    QLineEdit* m_minutesEdit = nullptr;
    QLineEdit* m_secondsEdit = nullptr;
    QLineEdit* m_decimalEdit = nullptr;
    QRadioButton* m_positiveRadio = nullptr;
    QRadioButton* m_negativeRadio = nullptr;
};
