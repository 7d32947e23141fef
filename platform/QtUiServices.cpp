/*
 * Puts the program's messages, questions and file choices to the operator through Qt's modal
 * boxes, which hold the caller until they are answered. Each call that shows a box first asks
 * CanShowWindows and otherwise takes its declining way out at once. Callers reach these services
 * through Ui(), which gives the object set by SetUi or, without one, a built-in instance. Paths go
 * out as std::string, with an empty one for a cancelled dialog.
 */
#include "platform/QtUiServices.h"

#include "platform/ProposedPath.h"
#include "platform/StopSignals.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <cstdio>

namespace {

// fromStdString reads the bytes as UTF-8, so texts and paths must be given in that encoding.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Nor while the program stops: a box then would hold the stop up.
bool CanShowWindows() {
    // The cast gives null both without an application object and with a console-only
    // QCoreApplication, which cannot show widgets.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr && !stopsignals::Requested();
}

void ToStderr(const char* kind, const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s: %s\n", kind, caption.c_str(), text.c_str());
}

// The yes button is also the default one, so Enter accepts. An answer other than yes, such as
// closing the box, comes back as noAnswer; the two answer values let Yes/No and OK/Cancel share
// this code.
int Ask(const std::string& caption, const std::string& text, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton yes, int yesAnswer, int noAnswer) {
    if (!CanShowWindows()) {
        ToStderr("QUESTION", caption, text);
        return noAnswer;
    }
    const auto answer =
        QMessageBox::question(QApplication::activeWindow(), Q(caption), Q(text), buttons, yes);
    return answer == yes ? yesAnswer : noAnswer;
}

} // namespace

void QtUiServices::ShowMessage(const std::string& caption, const std::string& text, Icon icon) {
    if (!CanShowWindows()) {
        // An Icon::Question message has no word of its own here and is printed as MESSAGE.
        ToStderr(icon == Icon::Error     ? "ERROR"
                 : icon == Icon::Warning ? "WARNING"
                                         : "MESSAGE",
                 caption, text);
        return;
    }
    QMessageBox::Icon qtIcon = QMessageBox::Information;
    switch (icon) {
    case Icon::Information:
        qtIcon = QMessageBox::Information;
        break;
    case Icon::Warning:
        qtIcon = QMessageBox::Warning;
        break;
    case Icon::Error:
        qtIcon = QMessageBox::Critical;
        break;
    case Icon::Question:
        qtIcon = QMessageBox::Question;
        break;
    }
    QMessageBox box(qtIcon, Q(caption), Q(text), QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

int QtUiServices::AskYesNo(const std::string& caption, const std::string& text) {
    return Ask(caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, Yes, No);
}

int QtUiServices::AskOkCancel(const std::string& caption, const std::string& text) {
    return Ask(caption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, Ok, Cancel);
}

std::string QtUiServices::GetOpenFileName(const std::string& caption, const std::string& folder,
                                          const std::string& filter) {
    if (!CanShowWindows())
        return {};
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), Q(caption), Q(folder), Q(filter))
        .toStdString();
}

std::string QtUiServices::GetSaveFileName(const std::string& caption, const std::string& pathOrFolder,
                                          const std::string& filter, const std::string& defaultExtension) {
    if (!CanShowWindows())
        return {};
    QString start = Q(pathOrFolder);
    // Each pass makes a new dialog; the loop ends on a cancel, a free name or a confirmed
    // replacement.
    for (;;) {
        QFileDialog dialog(QApplication::activeWindow(), Q(caption), start, Q(filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The dialog itself would ask about the name as typed, before the
        // extension is added: the question is asked below, about the name
        // that will be written.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        // The default extension belongs to the filter offered first; another
        // filter the operator chose brings its own, as the Windows dialog
        // does.
        const QStringList filters = dialog.nameFilters();
        const QString chosenFilter = dialog.selectedNameFilter();
        // With "LAS" as default and the filters "LAS (*.las)" and "Text (*.txt)", a typed "run"
        // becomes "run.LAS" under the first and "run.txt" under the second. A chosen "*.*" gives
        // no extension, and the name stays as typed.
        const std::string extension = filters.isEmpty() || chosenFilter == filters.front()
                                          ? defaultExtension
                                          : proposedpath::FilterExtension(chosenFilter.toStdString());
        const std::string path =
            proposedpath::WithDefaultExtension(dialog.selectedFiles().front().toStdString(), extension);
        if (!proposedpath::NameTaken(path))
            return path;
        // No is the default button, so a hasty Enter does not agree to replace the file.
        const auto answer = QMessageBox::warning(
            QApplication::activeWindow(), QStringLiteral("Confirm Save As"),
            Q(proposedpath::ReplaceQuestion(path)), QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes)
            return path;
        // No: back to the dialog, at the name it would have written.
        start = Q(path);
    }
}

std::string QtUiServices::GetExistingFolder(const std::string& caption, const std::string& folder) {
    if (!CanShowWindows())
        return {};
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), Q(caption), Q(folder))
        .toStdString();
}

bool QtUiServices::OpenFileForUser(const std::string& path) {
    // A local file by its path only: a name is never taken for a URL.
    const QFileInfo file(Q(path));
    // A folder or a missing file is turned down before the desktop is asked; a link to a file
    // passes, as isFile follows links.
    if (!file.isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

bool QtUiServices::StartProgram(const std::string& program, const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& a : args)
        list << Q(a);
    // The arguments go as a list without a shell, so one with spaces stays one argument. The
    // program runs on by itself: true means that it started, not that it succeeded.
    return QProcess::startDetached(Q(program), list);
}

namespace {
// Not owned: an object set here must outlive its use through Ui(). The atomic covers only the
// pointer, not calls made on the object.
std::atomic<UiServices*> g_services{nullptr};
}

// The local static is built once, on the first call, and stays there to return to when SetUi is
// given null.
UiServices& Ui() {
    static QtUiServices qtServices;
    UiServices* services = g_services.load();
    return services ? *services : qtServices;
}

void SetUi(UiServices* services) {
    g_services.store(services);
}

// The colour is packed with red in the low byte, then green, then blue: 0x00204080 is red 0x80,
// green 0x40, blue 0x20. On a cancel colour keeps its value; on a choice it is written whole, with
// the top byte zero.
bool QtUiServices::ChooseColour(uint32_t& colour) {
    if (!CanShowWindows())
        return false;
    const QColor initial(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
    const QColor chosen = QColorDialog::getColor(initial, QApplication::activeWindow());
    // getColor reports a cancelled dialog as an invalid colour.
    if (!chosen.isValid())
        return false;
    colour = uint32_t(chosen.red()) | (uint32_t(chosen.green()) << 8) | (uint32_t(chosen.blue()) << 16);
    return true;
}
