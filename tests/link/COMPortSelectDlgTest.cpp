/*
 * Checks how a chosen port path ends up in a Serial link, either as a COM number in m_comPort or
 * as a path in m_comPath. The tests call the dialog object directly and open no window, except the
 * last, which runs the modal window on an offscreen platform and drives it from a timer.
 * ScopedScriptedUi collects the messages and the Recorder callback notes the reported port, so
 * that link, callback and messages can be compared after one choice.
 */
#include "link/COMPortSelectDlg.h"
#include "ToolSim.h"
#include "link/Serial.h"
#include "platform/ScriptedUiServices.h"
#include "tests/support/TextsShown.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

struct Chosen {
    int calls = 0;
    int comPort = 0;
    std::string comPath;
};

// The callback keeps a reference to chosen, which must therefore outlive the dialog that holds the
// callback.
std::function<void(int, const std::string&)> Recorder(Chosen& chosen) {
    return [&chosen](int port, const std::string& path) {
        ++chosen.calls;
        chosen.comPort = port;
        chosen.comPath = path;
    };
}

struct OffscreenPlatform {
    OffscreenPlatform() {
        // A platform named in the environment wins. The variable has to be set before the
        // QApplication exists, because Qt loads its platform plugin then.
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
};

// The window test's own application, gone again when the test ends.
struct TestApplication : OffscreenPlatform {
    // QApplication keeps references to argc and argv, so both are members declared ahead of app.
    // The base class is constructed before any of them, which puts the platform choice first.
    int argc = 1;
    char name[11] = "link_tests";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

} // namespace

TEST(COMPortSelect, TypedPathMustBeATerminalDevice) {
    toolsim::ToolSim sim(toolsim::BoxKind::DalkB);
    struct Case {
        std::string typed;
        bool ok;
    };
    // Blanks around a path are dropped before it is stored. An empty entry, a relative path, a
    // missing device and a directory are refused.
    const Case cases[] = {
        {sim.Path(), true},     {"  " + sim.Path() + " ", true},     {"", false},
        {"dev/ttyUSB0", false}, {"/dev/vardex-no-such-port", false}, {"/tmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ScopedScriptedUi ui;
        Serial link;
        link.m_comPort = 3;
        Chosen chosen;
        CCOMPortSelectDlg dlg(link, Recorder(chosen));
        EXPECT_EQ(dlg.Choose(c.typed), c.ok);
        // The number stays 3 either way: an accepted path goes beside it, and a refused one
        // changes nothing.
        EXPECT_EQ(link.m_comPort, 3);
        EXPECT_EQ(link.m_comPath, c.ok ? sim.Path() : "");
        EXPECT_EQ(chosen.calls, c.ok ? 1 : 0);
        EXPECT_EQ(chosen.comPath, c.ok ? sim.Path() : "");
        EXPECT_EQ(ui.RecordsOf(ScriptedUiServices::Kind::Message).size(), c.ok ? 0u : 1u);
    }
}

TEST(COMPortSelect, SerialTerminalIsStoredAsItsComNumber) {
    struct stat st {};
    if (::stat("/dev/ttyS0", &st) != 0 || !S_ISCHR(st.st_mode))
        GTEST_SKIP() << "no /dev/ttyS0 on this machine";
    ScopedScriptedUi ui;
    Serial link;
    // Both fields start with other values, so the checks show that the number is replaced and the
    // path cleared.
    link.m_comPort = 3;
    link.m_comPath = "/dev/pts/9";
    Chosen chosen;
    CCOMPortSelectDlg dlg(link, Recorder(chosen));
    EXPECT_TRUE(dlg.Choose("/dev/ttyS0"));
    EXPECT_EQ(link.m_comPort, 1);
    EXPECT_EQ(link.m_comPath, "");
    EXPECT_EQ(link.ComPortPath(), "/dev/ttyS0");
    EXPECT_EQ(chosen.calls, 1);
    EXPECT_EQ(chosen.comPort, 1);
    EXPECT_EQ(chosen.comPath, "");
}

TEST(COMPortSelect, ComNumbersAreTheSerialTerminals) {
    // The number is the ttyS index plus one: /dev/ttyS12 gives 13. 0 means no COM number, as for
    // another device family, missing digits or characters after the digits.
    const std::pair<const char*, int> cases[] = {
        {"/dev/ttyS0", 1}, {"/dev/ttyS3", 4},  {"/dev/ttyS12", 13}, {"/dev/ttyUSB0", 0},
        {"/dev/ttyS", 0},  {"/dev/ttyS1a", 0}, {"/dev/pts/3", 0},
    };
    for (const auto& [path, number] : cases)
        EXPECT_EQ(CCOMPortSelectDlg::ComPortNumberOf(path), number) << path;
}

TEST(COMPortSelect, PortInUseIsOfferedAndShown) {
    Serial link;
    link.m_comPort = 3;
    CCOMPortSelectDlg dlg(link, nullptr);
    // COM 3 is /dev/ttyS2, which this list lacks, yet it must be offered. Ports sort by number, so
    // ttyUSB2 precedes ttyUSB10.
    dlg.LoadPorts({"/dev/ttyUSB0", "/dev/ttyUSB10", "/dev/ttyUSB2"});
    EXPECT_EQ(dlg.Selected(), "/dev/ttyS2");
    EXPECT_EQ(dlg.Ports(),
              (std::vector<std::string>{"/dev/ttyS2", "/dev/ttyUSB0", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
}

TEST(COMPortSelect, WindowKeepsABadPathAndTakesAGoodOne) {
    TestApplication application;
    toolsim::ToolSim sim(toolsim::BoxKind::DalkB);
    ScopedScriptedUi ui;
    Serial link;
    link.m_comPath = sim.Path();
    Chosen chosen;
    CCOMPortSelectDlg dlg(link, Recorder(chosen));

    std::string shown;
    QStringList cut;
    bool stayedOpen = false;
    // DoModal blocks in its own event loop, so the work on the window is queued beforehand.
    QTimer::singleShot(0, [&] {
        auto* list = dlg.Window()->findChild<QComboBox*>("portList");
        ASSERT_NE(list, nullptr);
        shown = list->currentText().toStdString();
        cut = textsshown::CutTexts(*dlg.Window());
        list->setEditText("/dev/vardex-no-such-port");
        dlg.Window()->accept();
        stayedOpen = dlg.HasWindow() && dlg.Window()->isVisible();
        list->setEditText(QString::fromStdString(sim.Path()));
        dlg.Window()->accept();
    });
    EXPECT_EQ(dlg.DoModal(), DialogObject::IdOk);
    EXPECT_EQ(shown, sim.Path());
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
    EXPECT_EQ(ui.RecordsOf(ScriptedUiServices::Kind::Message).size(), 1u);
    EXPECT_EQ(chosen.calls, 1);
    EXPECT_EQ(link.m_comPath, sim.Path());
}
