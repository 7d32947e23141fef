#pragma once

#include "platform/DialogObject.h"

#include <QDialog>

#include <string>

class MessageSink;
class QLineEdit;

// "Rotor Position References": the rotor references A and B of a gyro
// survey, each from 1 to 4095. The members change only when OK finds both
// fields good.
class CRotorPosAB : public DialogObject {
public:
    static constexpr int kPosAEdit = 1208;
    static constexpr int kPosBEdit = 1207;
    static constexpr long kMinPosition = 1;
    static constexpr long kMaxPosition = 4095;

    explicit CRotorPosAB(MessageSink& messages);

    int m_nPosA = 0;
    int m_nPosB = 0;

    // OK's check: both good, they become the members; else the first bad
    // one is refused with the framework's prompt (its id in m_refusedControl).
    bool Accept(const std::string& posAText, const std::string& posBText);
    int m_refusedControl = 0;

protected:
    void BuildWindow(QDialog& window) override;
    void LoadControls() override;
    bool StoreControls() override;

private:
    MessageSink& m_messages;
    QLineEdit* m_posAEdit = nullptr;
    QLineEdit* m_posBEdit = nullptr;
};
