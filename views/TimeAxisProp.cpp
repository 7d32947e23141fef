/*
 * Lets the user set the shown time range in display units while the view keeps seconds. Opening
 * divides the shown window by the unit factor to fill the fields, and OK reads them back and
 * multiplies by the same factor. With 60 seconds per unit, a window of 120 to 300 s appears as 2
 * and 5. The opener's values must be set before the dialog starts, since both the unit label and
 * the first numbers come from them.
 */
#include "views/TimeAxisProp.h"

#include "platform/Numbers.h"
#include "platform/UiServices.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

std::optional<float> Typed(const QLineEdit* edit) {
    const auto value = numbers::ParseDoubleStrict(edit->text().trimmed().toStdString());
    if (!value)
        return std::nullopt;
    return static_cast<float>(*value);
}

} // namespace

CTimeAxisProp::CTimeAxisProp() : DialogObject("X Axis - Time") {}

bool CTimeAxisProp::OnInitDialog() {
    m_start = m_shownWindow.start / Factor();
    m_end = m_shownWindow.end / Factor();
    LoadControls();
    return true;
}

// Changes only the fields; the view keeps its window until OK.
void CTimeAxisProp::OnAutoScale() {
    m_start = m_dataStart / Factor();
    m_end = m_dataEnd / Factor();
    LoadControls();
}

void CTimeAxisProp::OnOK() {
    if (!StoreControls())
        return;
    // An equal or reversed range closes the dialog as a cancel, leaving the view untouched; the
    // negated test also catches NaN.
    if (!(m_start < m_end)) {
        EndDialog(IdCancel);
        return;
    }
    const float start = m_start * Factor();
    const float end = m_end * Factor();
    if (m_view)
        m_view->ShowWindow(start, end, true);
    if (m_repaintMainWindow)
        m_repaintMainWindow();
    EndDialog(IdOk);
}

void CTimeAxisProp::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    auto* area = new QGroupBox("Viewing Area", &window);
    auto* form = new QFormLayout(area);
    m_startEdit = new QLineEdit(area);
    m_startEdit->setObjectName("start");
    m_endEdit = new QLineEdit(area);
    m_endEdit->setObjectName("end");
    auto* endRow = new QHBoxLayout();
    endRow->addWidget(m_endEdit, 1);
    auto* unit = new QLabel(QString::fromStdString(m_unit), area);
    unit->setObjectName("unit");
    endRow->addWidget(unit);
    auto* autoScale = new QPushButton("AutoScale", area);
    autoScale->setObjectName("autoScale");
    form->addRow("Start:", m_startEdit);
    form->addRow("End:", endRow);
    form->addRow(autoScale);
    layout->addWidget(area);
    layout->addWidget(NewOkCancelButtons(window));
    QObject::connect(autoScale, &QPushButton::clicked, [this] { OnAutoScale(); });
}

void CTimeAxisProp::LoadControls() {
    if (!HasWindow())
        return;
    // %g keeps six significant digits, so 1234.567 shows as 1234.57, and OK takes its value from
    // this text.
    m_startEdit->setText(QString::fromStdString(numbers::Format("%g", double(m_start))));
    m_endEdit->setText(QString::fromStdString(numbers::Format("%g", double(m_end))));
}

bool CTimeAxisProp::StoreControls() {
    // Without a window, m_start and m_end stand as the caller set them.
    if (!HasWindow())
        return true;
    const std::optional<float> start = Typed(m_startEdit);
    const std::optional<float> end = Typed(m_endEdit);
    // Both texts must parse before either field is assigned, so a bad entry leaves the old pair
    // whole.
    if (!start || !end) {
        Ui().ShowMessage("X Axis - Time", "Please enter a number.", UiServices::Icon::Warning);
        return false;
    }
    m_start = *start;
    m_end = *end;
    return true;
}
