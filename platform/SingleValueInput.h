#pragma once

#include "platform/DialogObject.h"

#include <QDialog>

#include <string>

class MessageSink;
class QLineEdit;
class QPushButton;

// The one-number input box: callers set the caption, the mode and the range
// (and optionally a starting integer and whether Cancel is offered), run it
// modally and, on OK, read m_valueInt, m_valueReal or m_valueText. A value
// out of range is refused with a box through the messages.
class SingleValueInput : public DialogObject {
public:
    enum Mode { ModeInteger = 1, ModeReal = 2, ModeAny = 3 };

    explicit SingleValueInput(MessageSink& messages);

    std::string m_caption;  // window title while the box runs
    int m_mode = ModeAny;   // 1 integer, 2 real, anything else: no check
    double m_minimum = 0.0; // accepted range
    double m_maximum = 65535.0;
    int m_valueInt = 0;        // integer result; the starting text when positive
    double m_valueReal = 0.0;  // real result
    std::string m_valueText;   // the typed text
    bool m_allowCancel = true; // the Cancel button is shown

    // Reads m_valueText by the mode into m_valueInt or m_valueReal and checks
    // the range; out of range, tells the operator the range and returns false
    // (the box stays open).
    bool Validate();

    // The range message of the integer mode: the bounds cut to whole numbers.
    std::string IntegerRangeMessage() const;
    std::string RealRangeMessage() const;

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;
    bool StoreControls() override;

private:
    MessageSink& m_messages;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_cancel = nullptr;
};
