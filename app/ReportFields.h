#pragma once

#include <string>

class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QLineEdit;

// The rows of the connection reports: a label, a read-only field and its unit.
namespace reportfields {

QLineEdit* AddRow(QGridLayout* grid, int row, const char* label, const char* name, const char* unit);
void Show(QLineEdit* field, const std::string& text);
// The reports' one button, OK.
QDialogButtonBox* OkButton(QDialog& window);

} // namespace reportfields
