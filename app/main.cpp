#include "app/ProgramRun.h"
#include "app/VardexApp.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    // Qt takes the C library's locale from the environment; every number in
    // every file is written and read with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments().mid(1))
        arguments.push_back(argument.toStdString());
    return RunProgram(theApp, arguments);
}
