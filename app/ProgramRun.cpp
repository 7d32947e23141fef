#include "app/ProgramRun.h"

#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/StopSignals.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <vector>

void StopRun(CVardexApp& app) {
    const QWidget* frame = app.MainFrame();
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != frame && window->isVisible())
            windows.emplace_back(window);
    // A window a close handler took away already is left alone.
    for (const QPointer<QWidget>& window : windows)
        if (window && window->isVisible())
            window->close();
    // A nested loop (a modal dialog, a box without an escape button) ends
    // with the main loop; the code after it returns as from a cancel.
    QCoreApplication::exit(0);
}

int RunProgram(CVardexApp& app, const std::vector<std::string>& arguments) {
    stopsignals::Install([&app] { StopRun(app); });
    if (!app.InitInstance(arguments))
        return 1;
    // A stop that came while start-up had a dialog open (a file named on
    // the command line) ended that dialog's loop: no loop is left to run.
    const int result = stopsignals::Requested() ? 0 : QApplication::exec();
    app.ExitInstance();
    return result;
}
