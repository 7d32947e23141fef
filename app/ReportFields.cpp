/*
 * Builds the rows of a report's grid, fills their fields and supplies the button box whose OK
 * accepts the dialog.
 */
#include "app/ReportFields.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace reportfields {

// The grid must already be set on a widget, which becomes the parent and owner of the widgets made
// here.
QLineEdit* AddRow(QGridLayout* grid, int row, const char* label, const char* name, const char* unit) {
    QWidget* parent = grid->parentWidget();
    grid->addWidget(new QLabel(QString::fromUtf8(label), parent), row, 0);
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromUtf8(name));
    field->setReadOnly(true);
    grid->addWidget(field, row, 1);
    // A null or empty unit leaves column 2 of the row free.
    if (unit && *unit)
        grid->addWidget(new QLabel(QString::fromUtf8(unit), parent), row, 2);
    return field;
}

// A null field is passed over.
void Show(QLineEdit* field, const std::string& text) {
    if (field)
        field->setText(QString::fromStdString(text));
}

QDialogButtonBox* OkButton(QDialog& window) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    return buttons;
}

} // namespace reportfields
