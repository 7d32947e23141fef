#pragma once

#include "platform/DialogObject.h"

#include <QDialog>

#include <cstdint>
#include <string>

class MessageSink;
class QLineEdit;

// "FENQ Calibration": the gain and count offset of the gamma-ray module. The
// caller sets the members, runs it and, on OK, reads them back; the members
// change only when OK finds both fields good.
class CFENQCalDialog : public DialogObject {
public:
    static constexpr int kGainEdit = 1173;
    static constexpr int kOffsetEdit = 1174;
    static constexpr double kMinGain = -32.0;
    static constexpr double kMaxGain = 32.0;
    static constexpr long kMinOffset = -32000;
    static constexpr long kMaxOffset = 32000;

    explicit CFENQCalDialog(MessageSink& messages);

    double m_gain = 0.0;
    int16_t m_offset = 0;

    // The members as the fields show them.
    std::string GainText() const;
    std::string OffsetText() const;
    // OK's check of the typed fields: both good, they become the members;
    // else the first bad one is refused with the framework's prompt, its
    // control id noted in m_refusedControl, and nothing changes.
    bool Accept(const std::string& gainText, const std::string& offsetText);
    int m_refusedControl = 0;

protected:
    void BuildWindow(QDialog& window) override;
    void LoadControls() override;
    bool StoreControls() override;

private:
    MessageSink& m_messages;
    QLineEdit* m_gainEdit = nullptr;
    QLineEdit* m_offsetEdit = nullptr;
};
