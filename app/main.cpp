#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/StopSignals.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    // Qt takes the C library's locale from the environment; every number in
    // every file is written and read with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    // A session ended from outside closes as File/Exit does.
    stopsignals::Install([] {
        if (CMainFrame* frame = theApp.MainFrame())
            frame->close();
        else
            QCoreApplication::quit();
    });

    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments().mid(1))
        arguments.push_back(argument.toStdString());
    if (!theApp.InitInstance(arguments))
        return 1;
    const int result = QApplication::exec();
    theApp.ExitInstance();
    return result;
}
