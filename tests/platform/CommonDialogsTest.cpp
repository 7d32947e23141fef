/*
 * Exercises the single value box and the progress window without a person at the screen. Messages
 * go to a recording sink, so a refusal can be checked field by field. The range check is first
 * called directly on a box that has no window, then through a modal run in which a queued callback
 * types and clicks. The progress test follows a timer tick from the window through a posted
 * command to a handler in a CommandMap, with a local event loop to carry it.
 */
#include "platform/CommandMap.h"
#include "platform/MessageSink.h"
#include "platform/ProgressDlg.h"
#include "platform/SingleValueInput.h"

#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Keeps every post, as the messages window would receive it.
class RecordingSink : public MessageSink {
public:
    // The fields stand in the order of AddMessage's parameters, because AddMessage fills a Post by
    // position.
    struct Post {
        int code;
        MessageKind kind;
        unsigned stringId;
        std::string extraText;
        bool toWindow, toLog, showBox;
        std::string caption;
    };
    int AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText, bool toWindow,
                   bool toLog, bool showBox, const std::string& caption) override {
        posts.push_back({code, kind, stringId, extraText, toWindow, toLog, showBox, caption});
        return 0;
    }
    std::vector<Post> posts;
};

class CommonDialogsTest : public ::testing::Test {
protected:
    // Runs `person` once the dialog's window is up, as a person would act on it.
    static void WhenOpen(std::function<void()> person) { QTimer::singleShot(0, std::move(person)); }

    // Matches the whole text, so callers must pass the label exactly as the dialog shows it.
    // Returns null when no button has it.
    static QPushButton* Button(QDialog* window, const QString& text) {
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    RecordingSink m_sink;
};

TEST_F(CommonDialogsTest, SingleValueInputChecksTheRangeByMode) {
    struct Case {
        int mode;
        double minimum, maximum;
        const char* text;
        bool accepted;
        int valueInt;      // expected after the check (modes 1 and 3)
        double valueReal;  // expected after the check (modes 2 and 3)
        const char* range; // the message shown when refused
    };
    // Whole numbers are read from the start of the text: "42abc" gives 42, while "" and "abc" give
    // 0. Zero is then judged like any other value, so it is refused for 1 to 99 but accepted for 0
    // to 65535.
    const Case cases[] = {
        {1, 1, 99, "100", false, 100, -1, "between 1 and 99"},
        {1, 1, 99, "42abc", true, 42, -1, nullptr},
        {1, 1, 99, "", false, 0, -1, "between 1 and 99"},
        {1, 0, 65535, "abc", true, 0, -1, nullptr},
        // Real bounds are cut to whole numbers, in the check and in the message.
        {1, 0.9, 99.7, "0", true, 0, -1, nullptr},
        {1, 0.9, 99.7, "100", false, 100, -1, "between 0 and 99"},
        // A number too large for an integer is out of range, never wrapped into it.
        {1, 0, 65535, "99999999999", false, 2147483647, -1, "between 0 and 65535"},
        {2, 0, 360, "360.0", true, -1, 360.0, nullptr},
        {2, 0, 360, "360.5", false, -1, 360.5, "between 0.000000 and 360.000000"},
        {2, -90, 90, "-12.5deg", true, -1, -12.5, nullptr},
        // Any other mode takes any text and leaves both values alone.
        {3, 0, 65535, "anything", true, -1, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_sink.posts.clear();
        SingleValueInput box(m_sink);
        box.m_mode = c.mode;
        box.m_minimum = c.minimum;
        box.m_maximum = c.maximum;
        // No text in the table yields -1, so a value that is still -1 afterwards shows that the
        // mode did not touch it.
        box.m_valueInt = -1;
        box.m_valueReal = -1;
        box.m_valueText = c.text;
        EXPECT_EQ(box.Validate(), c.accepted);
        // The number is stored even when it is refused: "100" against 1 to 99 leaves 100 in
        // m_valueInt.
        EXPECT_EQ(box.m_valueInt, c.valueInt);
        EXPECT_EQ(box.m_valueReal, c.valueReal);
        const auto& shown = m_sink.posts;
        if (c.accepted) {
            EXPECT_TRUE(shown.empty());
        } else {
            // This must stop the test on a mismatch, because the lines below read shown[0].
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].code, c.mode == 1 ? 614 : 615);
            EXPECT_EQ(shown[0].kind, MessageKind::MESSAGE);
            EXPECT_TRUE(shown[0].showBox);
            EXPECT_FALSE(shown[0].toLog);
            EXPECT_EQ(shown[0].caption, "ATTENTION");
            // The table's blank text (129) before the range message.
            EXPECT_EQ(shown[0].stringId, 129u);
            EXPECT_EQ(shown[0].extraText, std::string("The range of the input value must be ") + c.range);
        }
    }
}

TEST_F(CommonDialogsTest, SingleValueInputKeepsTheBoxOpenUntilTheValueFits) {
    SingleValueInput box(m_sink);
    box.m_caption = "Input Job Number";
    box.m_mode = SingleValueInput::ModeInteger;
    box.m_minimum = 1;
    box.m_maximum = 99;
    box.m_valueInt = 12;
    box.m_allowCancel = false;

    bool sawOpenAfterRefusal = false;
    // The callback has to be queued before DoModal, which blocks until the dialog ends and runs
    // the callback from its event loop. 100 is outside 1 to 99, so the first OK posts a message
    // and leaves the window up; 57 fits, so the second OK ends the run.
    WhenOpen([&] {
        QDialog* window = box.Window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), "Input Job Number");
        auto* edit = window->findChild<QLineEdit*>();
        EXPECT_EQ(edit->text(), "12");
        // isVisibleTo asks about the button's own state relative to the window, so the answer does
        // not depend on whether the window itself is on screen yet.
        EXPECT_FALSE(Button(window, "Cancelar")->isVisibleTo(window));
        edit->setText("100");
        Button(window, "OK")->click();
        sawOpenAfterRefusal = box.HasWindow() && window->isVisible();
        edit->setText("57");
        Button(window, "OK")->click();
    });
    EXPECT_EQ(box.DoModal(), DialogObject::IdOk);
    EXPECT_TRUE(sawOpenAfterRefusal);
    EXPECT_EQ(box.m_valueInt, 57);
    EXPECT_EQ(m_sink.posts.size(), 1u);

    // No starting number: an empty box; Cancel leaves the values as they were.
    SingleValueInput empty(m_sink);
    // Zero stands for no starting number, so the edit opens blank and does not show "0".
    empty.m_valueInt = 0;
    WhenOpen([&] {
        EXPECT_EQ(empty.Window()->findChild<QLineEdit*>()->text(), "");
        EXPECT_TRUE(Button(empty.Window(), "Cancelar")->isVisibleTo(empty.Window()));
        Button(empty.Window(), "Cancelar")->click();
    });
    EXPECT_EQ(empty.DoModal(), DialogObject::IdCancel);
    EXPECT_EQ(empty.m_valueInt, 0);
}

TEST_F(CommonDialogsTest, ProgressTimerPostsItsCommandOnce) {
    CommandMap commands;
    int notified = 0;
    QEventLoop loop;
    commands.Add(CProgressDlg::kNotifyCommand, "Step", [&] {
        ++notified;
        loop.quit();
    });

    // Declared after commands, so it is destroyed first and its m_notifyWnd pointer stays valid
    // for as long as it exists.
    CProgressDlg progress;
    progress.m_notifyWnd = &commands;
    progress.SetRange(0, 10);
    progress.SetPos(3);
    progress.m_message = "Reading tool memory";
    ASSERT_TRUE(progress.Create());
    EXPECT_EQ(progress.Window()->windowTitle(), "Progress");
    EXPECT_EQ(progress.Window()->findChild<QLabel*>()->text(), "Reading tool memory");
    EXPECT_EQ(progress.Window()->findChild<QProgressBar*>()->value(), 3);
    progress.SetPos(7);
    progress.m_message = "Almost done";
    progress.UpdateData(false);
    EXPECT_EQ(progress.Window()->findChild<QProgressBar*>()->value(), 7);
    EXPECT_EQ(progress.Window()->findChild<QLabel*>()->text(), "Almost done");

    // Another timer of the window posts nothing.
    progress.OnTimer(5);
    ASSERT_TRUE(progress.SetTimer(CProgressDlg::kNotifyTimer, 5));
    // Ends the loop after five seconds if the command never arrives, so that the test fails and
    // does not hang.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    // The handler both counts and quits the loop. With the timer already gone by then, no later
    // tick can post the command again.
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(progress.HasTimer(CProgressDlg::kNotifyTimer));
    progress.DestroyWindow();
    EXPECT_FALSE(progress.HasWindow());
}

} // namespace
