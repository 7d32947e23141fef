#pragma once

#include "platform/DialogObject.h"

#include <QDialog>

#include <cstdint>
#include <string>

class MessageSink;
class QLineEdit;

// "NIBR Calibration": the temperature-calibration reference of the
// capacitance module (0 applies no temperature calibration, 161 is the usual
// reference). OK only; Escape or the close box cancels.
class NIBRRefCalDialog : public DialogObject {
public:
    static constexpr int kReferenceEdit = 1001;

    explicit NIBRRefCalDialog(MessageSink& messages);

    uint8_t m_reference = 0;

    std::string ReferenceText() const;
    // OK's check: a whole number from 0 to 255 becomes the member; anything
    // else is refused with the framework's prompt and nothing changes.
    bool Accept(const std::string& referenceText);

protected:
    void BuildWindow(QDialog& window) override;
    void LoadControls() override;
    bool StoreControls() override;

private:
    MessageSink& m_messages;
    QLineEdit* m_referenceEdit = nullptr;
};
