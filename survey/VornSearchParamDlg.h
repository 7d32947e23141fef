#pragma once

#include "platform/DialogObject.h"
#include "survey/VornSearchParam.h"

#include <QPointer>

#include <map>

class MessageSink;
class QCheckBox;
class QLabel;
class QLineEdit;

// The Search Parameters dialog: the station search settings of a survey,
// shown and confirmed. OK takes every field or none (a number out of its
// range keeps the dialog open); Cancel returns the fields untouched.
class VornSearchParamDlg : public DialogObject {
public:
    static constexpr int kResourceId = 201;
    enum ControlId : int {
        IDC_MIN_TIME = 1001,
        IDC_MAX_NOISE = 1002,
        IDC_START = 1003,
        IDC_END = 1004,
        IDC_ACCEL_MIN_TIME = 1005,
        IDC_ACCEL_MAX_NOISE = 1006,
        IDC_SHORT_NOISE = 1038,
        IDC_START_UNIT = 1255,
        IDC_END_UNIT = 1256,
        IDC_GYRO_ONLY = 1258,
        IDC_DEPTH_ONLY = 1259,
    };
    static constexpr float kMaxMinTime = 3600.0f;
    static constexpr float kMaxNoise = 1000000.0f;
    static constexpr float kMinAccelNoise = 0.1f;
    static constexpr float kMaxAccelNoise = 10.0f;

    VornSearchParamDlg(MessageSink& messages, const VornSearchParam& fields);

    const VornSearchParam& Fields() const { return m_fields; }
    QWidget* Control(int id) const;

protected:
    void BuildWindow(QDialog& window) override;
    void LoadControls() override;
    bool StoreControls() override;

private:
    // The field's text read as a number within [low, high]; nothing, after
    // telling the operator and focusing the field, otherwise.
    bool ReadNumber(int id, float low, float high, float& value);
    bool Refuse(int id, const std::string& prompt);

    MessageSink& m_messages;
    VornSearchParam m_fields;
    std::map<int, QPointer<QWidget>> m_controls;
};
