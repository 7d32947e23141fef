/*
 * Takes small dialogs built on DialogObject through opening, loading, storing or refusing, and
 * closing. Since DoModal blocks until the dialog ends, the name dialog queues the operator's
 * actions from OnInitDialog and they run inside the modal loop. Values reach the controls through
 * LoadControls and come back through StoreControls, whose false result keeps the window open.
 * Other dialogs end themselves while opening, run timers by id, or live without a modal loop until
 * they are destroyed.
 */
#include "platform/DialogObject.h"

#include "platform/ScriptedUiServices.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A dialog that edits one name and refuses an empty one.
class NameDialog : public DialogObject {
public:
    NameDialog() : DialogObject("Well name") {}
    std::string m_name = "initial";
    QLineEdit* m_edit = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    std::function<void(NameDialog&)> whenOpen; // what the operator does

protected:
    void BuildWindow(QDialog& window) override {
        auto* layout = new QVBoxLayout(&window);
        m_edit = new QLineEdit(&window);
        m_buttons = NewOkCancelButtons(window);
        layout->addWidget(m_edit);
        layout->addWidget(m_buttons);
    }
    bool OnInitDialog() override {
        DialogObject::OnInitDialog();
        // The zero timer delays the callback until the event loop runs, after opening is complete.
        // The window is its context object, so the call is dropped if the window is deleted first.
        if (whenOpen)
            QTimer::singleShot(0, Window(), [this] { whenOpen(*this); });
        return true;
    }
    void LoadControls() override { m_edit->setText(QString::fromStdString(m_name)); }
    // The text is trimmed before the test, so blanks alone count as empty. A refusal returns
    // before m_name is assigned, which keeps the last accepted name.
    bool StoreControls() override {
        const std::string text = m_edit->text().trimmed().toStdString();
        if (text.empty()) {
            Ui().ShowMessage("Well name", "Enter a name.", UiServices::Icon::Warning);
            return false;
        }
        m_name = text;
        return true;
    }
};

TEST(DialogObject, OkStoresAndCancelDoesNot) {
    ScopedScriptedUi ui;
    NameDialog dlg;
    std::string shown;
    dlg.whenOpen = [&](NameDialog& d) {
        shown = d.m_edit->text().toStdString();
        EXPECT_EQ(d.Window()->windowTitle(), "Well name");
        d.m_edit->setText("Well 7");
        d.m_buttons->button(QDialogButtonBox::Ok)->click();
    };
    EXPECT_EQ(dlg.DoModal(), DialogObject::IdOk);
    EXPECT_EQ(shown, "initial") << "members are loaded into the controls on open";
    EXPECT_EQ(dlg.m_name, "Well 7");
    EXPECT_FALSE(dlg.HasWindow()) << "the window goes when the run ends";

    // Cancel in its three forms: the button, the close box, and Escape (reject).
    const std::function<void(QDialog&)> cancels[] = {
        [&](QDialog&) { dlg.m_buttons->button(QDialogButtonBox::Cancel)->click(); },
        [](QDialog& w) { w.close(); },
        [](QDialog& w) { w.reject(); },
    };
    // The same object opens a new window for each pass, and BuildWindow points m_buttons at the
    // new buttons. The first lambda therefore has to read dlg.m_buttons when it is called, not
    // when the list is made.
    for (const auto& cancel : cancels) {
        dlg.whenOpen = [&](NameDialog& d) {
            d.m_edit->setText("changed");
            cancel(*d.Window());
        };
        EXPECT_EQ(dlg.DoModal(), DialogObject::IdCancel);
        EXPECT_EQ(dlg.m_name, "Well 7");
    }
    EXPECT_TRUE(ui.Records().empty());
}

TEST(DialogObject, FailedValidationKeepsTheWindowOpen) {
    ScopedScriptedUi ui;
    NameDialog dlg;
    bool stillOpen = false;
    dlg.whenOpen = [&](NameDialog& d) {
        d.m_edit->setText("  ");
        // Calling accept() goes through the same store step as the OK button: two spaces trim to
        // nothing, StoreControls returns false and the window stays up.
        d.Window()->accept();
        stillOpen = d.HasWindow() && d.Window()->isVisible();
        d.m_edit->setText("Second try");
        d.Window()->accept();
    };
    EXPECT_EQ(dlg.DoModal(), DialogObject::IdOk);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(dlg.m_name, "Second try");
    ASSERT_EQ(ui.Records().size(), 1u);
    EXPECT_EQ(ui.Records()[0].text, "Enter a name.");
}

// A dialog that ends itself while opening (nothing to show) returns at once.
class EndsAtOnce : public DialogObject {
protected:
    bool OnInitDialog() override {
        // The dialog ends before there is anything to wait for, so DoModal has to notice this and
        // return 5 without waiting for another end.
        EndDialog(5);
        return true;
    }
};

TEST(DialogObject, EndDialogWhileOpeningReturnsItsCode) {
    EndsAtOnce dlg;
    EXPECT_EQ(dlg.DoModal(), 5);
    EXPECT_FALSE(dlg.HasWindow());
}

// Two timers with their own periods; the first stops itself after three
// ticks, the second ends the dialog after five.
class TimerDialog : public DialogObject {
public:
    int ticks1 = 0, ticks2 = 0;
    bool restartedOne = false;
    // Starts true so that the test fails if the branch that kills the timer is never reached.
    bool hadTimerAfterKill = true;

protected:
    bool OnInitDialog() override {
        SetTimer(1, 2);
        SetTimer(2, 5);
        restartedOne = SetTimer(1, 3); // same id: one timer, new period
        return true;
    }
    // Timer 1 should stop at about 9 ms (three ticks of 3) and timer 2 ends the dialog at about 25
    // ms (five of 5). The gap leaves time for a fourth tick to show if the kill had no effect.
    // Each count rises only for its own id, because && skips the increment otherwise.
    void OnTimer(int id) override {
        if (id == 1 && ++ticks1 == 3) {
            KillTimer(1);
            hadTimerAfterKill = HasTimer(1);
        }
        if (id == 2 && ++ticks2 == 5)
            EndDialog(IdOk);
    }
};

TEST(DialogObject, TimersRunByIdUntilKilled) {
    TimerDialog dlg;
    EXPECT_FALSE(dlg.SetTimer(1, 10)) << "no window, no timer";
    EXPECT_EQ(dlg.DoModal(), DialogObject::IdOk);
    EXPECT_TRUE(dlg.restartedOne);
    EXPECT_EQ(dlg.ticks1, 3);
    EXPECT_FALSE(dlg.hadTimerAfterKill);
    EXPECT_EQ(dlg.ticks2, 5);
    EXPECT_FALSE(dlg.HasTimer(2)) << "timers go with the window";
    EXPECT_FALSE(dlg.KillTimer(2));
}

// A modeless dialog that takes its window away from its own Cancel button.
class ModelessDialog : public NameDialog {
public:
    // Runs inside the Cancel button's own click, which is why the window may be deleted only after
    // control is back in the event loop.
    void OnCancel() override { DestroyWindow(); }
};

TEST(DialogObject, ModelessWindowLivesUntilDestroyed) {
    ScopedScriptedUi ui;
    ModelessDialog dlg;
    ASSERT_TRUE(dlg.Create());
    // A QPointer turns null when its object is deleted, which lets the test see the moment of
    // deletion.
    QPointer<QDialog> window = dlg.Window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(dlg.IsModal());
    EXPECT_TRUE(dlg.Create()) << "a second Create shows the same window";
    EXPECT_EQ(dlg.Window(), window);
    EXPECT_EQ(dlg.DoModal(), -1) << "a dialog runs in one window at a time";

    dlg.m_edit->setText("Modeless");
    EXPECT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.m_name, "Modeless");
    EXPECT_TRUE(dlg.SetTimer(9, 1000));

    dlg.m_buttons->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(dlg.HasWindow());
    EXPECT_FALSE(dlg.HasTimer(9));
    // No event loop is running here, so the pending deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "the window is deleted once back in the event loop";

    ASSERT_TRUE(dlg.Create()) << "a new window after the old one went";
    // UpdateData(true) stored the text in m_name before the old window went, and LoadControls puts
    // it into the new edit.
    EXPECT_EQ(dlg.m_edit->text(), "Modeless");
    dlg.DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
