#pragma once

#include "tests/support/QtTestApplication.h"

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

using qttest::EnsureQtApplication;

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
