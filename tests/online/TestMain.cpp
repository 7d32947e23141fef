#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

// One QApplication for the window tests; the rest of the tests do not need it.
int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
