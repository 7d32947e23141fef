// Every dialog the application opens shows its labels, buttons, check boxes,
// group titles and grid headers whole at the application's font, and at the
// desktop's usual 9-point face as well: none cut by its own control, none
// covered by a neighbour, in every mode the window has.
#include "AppTestSupport.h"

#include "tests/support/QuietLogSetUp.h"
#include "tests/support/Screenshots.h"

#include "app/AboutDlg.h"
#include "app/CommandIds.h"
#include "app/DalkConnectionReport.h"
#include "app/MainFrame.h"
#include "app/MessagesWindowDlg.h"
#include "app/OptionsDlg.h"
#include "app/ParameterEditor.h"
#include "app/VornMConnectionReport.h"
#include "online/VornCInitSetup.h"
#include "platform/ControlFit.h"
#include "platform/ProgressDlg.h"
#include "platform/SingleValueInput.h"
#include "prompts/AcimutDesambiguacion.h"
#include "prompts/DatePickerDlg.h"
#include "prompts/RotorPosAB.h"
#include "prompts/SetLatitude.h"
#include "prompts/SetLongitude.h"
#include "prompts/TimeSelector.h"
#include "survey/VornSearchParamDlg.h"
#include "tests/support/RecordFixtures.h"
#include "tests/support/TextsCovered.h"
#include "tests/support/TextsShown.h"
#include "toolmodel/CommandWindow.h"
#include "toolmodel/ToolManager.h"
#include "transfer/ChannelDlg.h"
#include "transfer/FENQCalDialog.h"
#include "transfer/NIBRRefCalDialog.h"
#include "views/ChannelPropierties.h"
#include "views/TimeAxisProp.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QSplitter>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The fonts the texts must fit: the application's own, the 9-point face a
// desktop gives its dialogs by default and the 10-point one many choose.
std::vector<QFont> FontsToTry() {
    QFont desktop(QStringLiteral("DejaVu Sans"));
    desktop.setPointSize(9);
    QFont larger = desktop;
    larger.setPointSize(10);
    return {QApplication::font(), desktop, larger};
}

// Runs `body` once under each font, the application's font put back after.
void UnderEachFont(const std::function<void(const QString& fontName)>& body) {
    // An ASSERT that fails inside the body ends only that font's round, so the font is still put
    // back.
    const QFont original = QApplication::font();
    // The list is built once, before the first setFont, so its first entry is the application's
    // own font and not one set by the loop.
    for (const QFont& font : FontsToTry()) {
        QApplication::setFont(font);
        // The size is part of the name, as in "DejaVu Sans 9", because two of the fonts differ in
        // nothing else.
        body(font.family() + " " + QString::number(font.pointSizeF()));
    }
    QApplication::setFont(original);
}

// A font's name as a part of a file name: "DejaVuSans9".
std::string FileTag(const QString& fontName) {
    QString tag = fontName;
    tag.remove(' ');
    return tag.toStdString();
}

// Keeps a started application whose dialogs are opened one after another. Expect opens a dialog
// itself and checks it, while ExpectWhole checks a window that the test has already opened.
// LoadPlots gives the commands and plots the data they require.
class DialogTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::EnsureQtApplication();
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
        ASSERT_TRUE(m_app->InitInstance());
        // Nothing here would close a message window, so the list is kept from running one modally.
        m_app->m_messages.m_runModal = nullptr;
        m_app->context.m_userMode = m_app->ApplyUserModeLock(USER_ADVANCED);
        // The actions follow the user mode only after this call, and a collection command left
        // disabled would not open its window.
        m_app->MainFrame()->UpdateCommands();
    }
    void TearDown() override {
        // The collection window may still be open after a failed test and has to go before the
        // application shuts down.
        m_app->m_dataCollection.DestroyWindow();
        m_app->ExitInstance();
        m_app.reset();
        programfolder::SetPathForTesting("");
    }

    // Its texts neither cut nor covered, and its title whole in its title bar.
    void Expect(DialogObject& dialog, const char* name, bool modeless = false) {
        // The list starts with an entry, and only the callback replaces it. If the dialog never
        // opens, the callback never runs and the final check fails with "not opened" instead of
        // passing on an empty list.
        QStringList covered{QStringLiteral("not opened")};
        const QStringList cut = textsshown::OpenAndFindCutTexts(dialog, name, modeless, [&](QDialog& window) {
            covered = textscovered::CoveredTexts(window);
            // The title is measured apart from the controls, since it lies in the title bar,
            // outside the texts the two searches return.
            EXPECT_GE(window.width(), TitleWidthNeeded(window))
                << name << ": \"" << window.windowTitle().toStdString() << "\"";
        });
        // Joined line by line, so one failure names all the texts found in the dialog.
        EXPECT_TRUE(cut.isEmpty()) << name << ":\n" << cut.join('\n').toStdString();
        EXPECT_TRUE(covered.isEmpty()) << name << ":\n" << covered.join('\n').toStdString();
    }

    // The texts of an open window neither cut nor covered, its title whole.
    static void ExpectWhole(const QWidget& window) {
        EXPECT_GE(window.width(), TitleWidthNeeded(window)) << window.windowTitle().toStdString();
        const QStringList cut = textsshown::CutTexts(window);
        EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
        const QStringList covered = textscovered::CoveredTexts(window);
        EXPECT_TRUE(covered.isEmpty()) << covered.join('\n').toStdString();
    }

    // A text time file with pressure and temperature and a depth file.
    void LoadPlots() {
        // The edit lasts until the end of this function, so both logs are complete before a
        // command or a view reads them.
        QuietLogSetUp edit(m_app->logs);
        testrecords::FillRows(edit.Time().record,
                              {{0, 100, 20}, {10, 200, 30}, {20, 300, 40}, {30, 400, 50}});
        edit.Time().record.channelName[0] = "Press";
        edit.Time().record.channelUnit[0] = "psia";
        edit.Time().record.channelName[1] = "PT100";
        edit.Time().record.channelUnit[1] = "degC";
        edit.Time().pressureChannel = 0;
        edit.Time().temperatureChannel = 1;
        edit.Time().textFormat = true;
        edit.Time().loaded = 1;
        edit.Time().title = "run.txt";
        testrecords::FillRows(edit.Depth().record, {{0, 50}, {10, 60}, {20, 70}, {30, 80}});
        edit.Depth().record.channelName[0] = "Depth";
        edit.Depth().record.channelUnit[0] = "Meters";
        edit.Depth().depthTrack = 0;
        edit.Depth().loaded = 1;
    }

    apptest::TempFolder m_folder;
    ScopedScriptedUi m_ui;
    std::unique_ptr<CVardexApp> m_app;
};

TEST_F(DialogTextsTest, DialogsOfTheApplicationShowTheirTextsWhole) {
    UnderEachFont([&](const QString& font) {
        SCOPED_TRACE(font.toStdString());
        // The dialogs declared here are built again for each font and never carry a layout over
        // from the previous one. The application's own dialogs are members and are opened anew in
        // each round.
        CVardexApp& app = *m_app;
        MessageSink& sink = app.m_messages;
        Expect(app.m_programDlg, "ToolProgramming");
        CToolManager manager(sink, programfolder::Path());
        Expect(manager, "ToolStringManager");
        CCommandWindow commands(sink);
        Expect(commands, "ProgramStringCommand");
        CAboutDlg about(app);
        Expect(about, "About");
        COptionsDlg options(app);
        Expect(options, "Options");
        CParameterEditor parameters(app);
        Expect(parameters, "ParameterEditor");
        CMessagesWindowDlg messages(app.m_messages);
        Expect(messages, "Messages");
        CToolConnexion connexion;
        Expect(connexion, "ToolConnection");
        VORNMToolConnection vornMConnection;
        Expect(vornMConnection, "VornMToolConnection");
        Expect(app.m_vornMProgram, "VornMProgram");
        Expect(app.m_depthShifter, "SensorOffsetShift");
        Expect(app.m_headerDlg, "HeaderInfo");
        SingleValueInput value(sink);
        Expect(value, "SingleValueInput");
        CProgressDlg progress;
        // The progress window is the only one here opened modeless.
        Expect(progress, "Progress", true);
        CTimeAxisProp timeAxis;
        Expect(timeAxis, "TimeAxisProperties");
        CChannelPropierties channel;
        Expect(channel, "ChannelProperties");
        CChannelDlg channels;
        Expect(channels, "ChannelSelection");
        CDatePickerDlg date;
        Expect(date, "DatePicker");
        // As the depth pane asks for a depth file's start: a longer title.
        CDatePickerDlg depthStart;
        // Set before the window opens, because the title is chosen from it.
        depthStart.m_offerFileDates = 1;
        // The callback checks the texts, the covered ones and the title; the returned list of cut
        // texts must be empty as well.
        EXPECT_TRUE(
            textsshown::OpenAndFindCutTexts(depthStart, "DatePickerDepthStart", false, [](QDialog& window) {
                ExpectWhole(window);
            }).isEmpty());
        AcimutDesambiguacion azimuth;
        Expect(azimuth, "AzimuthDisambiguation");
        NIBRRefCalDialog nibr(sink);
        Expect(nibr, "NibrReference");
        CFENQCalDialog fenq(sink);
        Expect(fenq, "FenqCalibration");
        CRotorPosAB rotor(sink);
        Expect(rotor, "RotorPositions");
        CSetLatitude latitude(sink);
        Expect(latitude, "Latitude");
        SetLongitude longitude(sink);
        Expect(longitude, "Longitude");
        CVornCInitSetup vornC(sink);
        Expect(vornC, "VornCSetup");
        // A search parameter block with default values is enough, since the test looks at the
        // labels and not at the entries.
        VornSearchParamDlg search(sink, VornSearchParam{});
        Expect(search, "VornSearchParameters");
    });
}

TEST_F(DialogTextsTest, EveryDataCollectionModeShowsItsTextsWhole) {
    LoadPlots();

    // The second part names both the failing mode in the trace and the picture that is kept of it.
    const std::pair<int, const char*> modes[] = {{ID_STATION_INTERVAL_SELECTION, "StationIntervalSelection"},
                                                 {ID_MERGE_INTERVAL_SELECTION, "MergeIntervalSelection"},
                                                 {ID_SYNCHRONIZE_FILES, "SynchronizeFiles"},
                                                 {ID_COLLECT_GRADIENT_POINTS, "GradientDataCollection"}};
    UnderEachFont([&](const QString& font) {
        for (const auto& [command, name] : modes) {
            SCOPED_TRACE(font.toStdString() + " " + name);
            m_app->MainFrame()->Commands().Action(command)->trigger();
            // Lets the window finish its layout before it is measured and grabbed.
            QCoreApplication::processEvents();
            CDataCollectionDlg& dialog = m_app->m_dataCollection;
            // Ends only this font's round; the next font still gets its turn.
            ASSERT_TRUE(dialog.HasWindow());
            ExpectWhole(*dialog.Window());
            screenshots::Keep(dialog.Window()->grab(), std::string(name) + "-" + FileTag(font) + ".png");
            dialog.DestroyWindow();
            // The window is taken away without its Exit button, so the flag is set back by hand to
            // the 0 that an exit leaves. The next mode then starts from the same state as after a
            // normal exit.
            dialog.m_collecting = 0;
            // Processing events in the ordinary way can leave objects marked with deleteLater
            // alive, since Qt holds them until control returns to an outer event loop. Asking for
            // the DeferredDelete events by name removes the old window before the next one opens.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    });
}

// The time picker in each of its modes (value, time, time without "Collect
// Point"), as an owner opens it and sets the mode over the open window.
TEST_F(DialogTextsTest, EveryTimeSelectorModeShowsItsTextsWhole) {
    UnderEachFont([&](const QString& font) {
        for (int mode = 0; mode <= 2; ++mode) {
            SCOPED_TRACE(font.toStdString() + " mode " + std::to_string(mode));
            CTimeSelector selector;
            // The window has to exist first, as SetMode works on its controls. The units text is
            // set afterwards and reaches the window through UpdateData(false), which copies from
            // the members to the controls.
            ASSERT_TRUE(selector.Create());
            selector.SetMode(mode, 2);
            // A long units text, so the label is tried with more than a short unit would need.
            selector.m_strUnits = "hh:mm:ss.hh";
            selector.UpdateData(false);
            QCoreApplication::processEvents();
            ExpectWhole(*selector.Window());
            screenshots::Keep(selector.Window()->grab(),
                              "TimeSelection-mode" + std::to_string(mode) + "-" + FileTag(font) + ".png");
            selector.DestroyWindow();
            // Clears away the old window at once, so windows of earlier modes and fonts don't pile
            // up.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    });
}

// The main window on a 1600 x 1000 screen: the plots take the height.
TEST_F(DialogTextsTest, TheMainWindowAtFieldLaptopSizeGivesTheHeightToThePlots) {
    LoadPlots();
    // Both views are marked as plotted, so the frame is judged with its two plots in use.
    m_app->MainFrame()->TimeView()->m_plotted = 1;
    m_app->MainFrame()->DepthView()->m_plotted = 1;
    CMainFrame& frame = *m_app->MainFrame();
    // Taken before the resize, so the pane is compared with its own earlier height and not with a
    // fixed number.
    const int textPane = frame.m_splitter->sizes()[2];
    frame.resize(1600, 1000);
    QCoreApplication::processEvents();
    const QList<int> sizes = frame.m_splitter->sizes();
    // The text pane keeps its height to the pixel, which leaves the whole gain to the two panes
    // above it.
    EXPECT_EQ(sizes[2], textPane);
    EXPECT_GT(sizes[0], 300);
    EXPECT_GT(sizes[1], 300);
    screenshots::Keep(frame.grab(), "MainWindow1600x1000.png");
}

// The check itself: a label planted too narrow for its text is found, and
// the fit every dialog gets widens it.
TEST_F(DialogTextsTest, APlantedNarrowLabelIsFoundAndTheFitWidensIt) {
    QDialog window;
    // The label needs room to grow: from x = 10 it can widen well past its 40 pixels inside the
    // 300 of the window.
    window.setFixedSize(300, 100);
    auto* label = new QLabel(QStringLiteral("Total Sampling time:"), &window);
    label->setGeometry(10, 10, 40, 20);
    window.show();
    const QStringList cut = textsshown::CutTexts(window);
    // Exactly one text, so the search neither misses the label nor reports something else; the
    // assertion also guards the access to cut[0].
    ASSERT_EQ(cut.size(), 1);
    EXPECT_TRUE(cut[0].contains("Total Sampling time:")) << cut[0].toStdString();
    FitControlsToTexts(window);
    // The same search is run again over the same window, so it is the fit alone that made the
    // difference.
    EXPECT_TRUE(textsshown::CutTexts(window).isEmpty());
}

TEST_F(DialogTextsTest, MessageDetailShowsFiveLinesAtNormalWeight) {
    // Four lines with text and a line end after the last, which opens a fifth, empty line in the
    // editor.
    m_app->m_messages.m_detailText = "ERROR012\n08:17:05\nThe requested file could not be opened\n/x.bin\n";
    CMessagesWindowDlg dialog(m_app->m_messages);
    // Both start at values that fail the checks below, so the test can't pass if the dialog never
    // opens or the detail field isn't found.
    int lines = 0;
    bool bold = true;
    textsshown::OpenAndFindCutTexts(dialog, "MessagesDetail", false, [&](QDialog& window) {
        auto* detail = window.findChild<QTextEdit*>("detail");
        // Leaves only the callback, before the pointer is used; the test itself goes on to the
        // checks below.
        ASSERT_NE(detail, nullptr);
        bold = detail->font().bold();
        // The visible height counted in whole lines of the field's font. The division drops the
        // rest, so a fifth line that is partly cut off doesn't count: 99 pixels at 20 a line give
        // 4.
        lines = detail->viewport()->height() / QFontMetrics(detail->font()).lineSpacing();
    });
    EXPECT_FALSE(bold);
    EXPECT_GE(lines, 5);
}

} // namespace
