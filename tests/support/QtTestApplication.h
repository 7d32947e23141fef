#pragma once

#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace qttest {

// Destroys the application made by EnsureQtApplication after the last test,
// so that what Qt and the font libraries hold is released before the leak
// check.
class ApplicationEnvironment : public ::testing::Environment {
public:
    static QApplication*& Created() {
        static QApplication* app = nullptr;
        return app;
    }
    void TearDown() override {
        delete Created();
        Created() = nullptr;
    }
};
inline ::testing::Environment* const g_applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// The widgets application the windows run under, offscreen unless told
// otherwise; made once per test program, with C numbers as the program sets
// them at start-up.
inline void EnsureQtApplication() {
    if (QCoreApplication::instance())
        return;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "vardex_tests";
    static char* argv[] = {name, nullptr};
    ApplicationEnvironment::Created() = new QApplication(argc, argv);
    setlocale(LC_NUMERIC, "C");
}

} // namespace qttest
