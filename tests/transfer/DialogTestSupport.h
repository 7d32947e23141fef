#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <functional>

namespace transfertest {

// Destroys the application made by EnsureQtApplication after the last test,
// so that what Qt holds is released before the leak check.
class QtApplicationEnvironment : public ::testing::Environment {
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
inline ::testing::Environment* const g_qtApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// The widgets application the windows run under, offscreen; made once.
inline void EnsureQtApplication() {
    if (QCoreApplication::instance())
        return;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "transfer_tests";
    static char* argv[] = {name, nullptr};
    QtApplicationEnvironment::Created() = new QApplication(argc, argv);
    setlocale(LC_NUMERIC, "C");
}

// Runs `act` on the modal window as soon as it is up (call before DoModal).
inline void WhenShown(std::function<void(QDialog&)> act) {
    QTimer::singleShot(0, [act] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        act(*window);
        // A failed step must not leave the test waiting on the window.
        if (window->isVisible() && ::testing::Test::HasFailure())
            window->done(QDialog::Rejected);
    });
}

// What a person does with a field: types over its text and leaves it.
inline void Type(QDialog& window, const char* field, const char* text) {
    auto* edit = window.findChild<QLineEdit*>(field);
    ASSERT_NE(edit, nullptr) << field;
    edit->setText(text);
    emit edit->editingFinished();
}

inline QString Text(QDialog& window, const char* field) {
    auto* edit = window.findChild<QLineEdit*>(field);
    return edit ? edit->text() : QString("<no field>");
}

// Clicks the button of the window's button row with that role.
inline void Click(QDialog& window, QDialogButtonBox::ButtonRole role) {
    auto* box = window.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == role) {
            button->click();
            return;
        }
    FAIL() << "no button with role " << role;
}

} // namespace transfertest
