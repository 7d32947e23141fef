#include <gtest/gtest.h>

#include "SurveyFixture.h"

#include "platform/Grid.h"
#include "survey/StationGridEditor.h"
#include "tests/support/GridClicks.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TextsShown.h"
#include "toolmodel/UnitTables.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <cstdlib>

namespace {

using Table = VornStationTable;

// The survey dialog as the editor sees it: a window with the station grid,
// which mirrors the table whenever asked.
struct TestOwner : StationGridEditor::Owner {
    explicit TestOwner(VornSurvey& s) : survey(s) {
        window.resize(1200, 420);
        grid = new CMSFlexGrid(&window);
        grid->setGeometry(0, 0, 1200, 320);
        window.show();
        MirrorGrid();
    }
    void DisableCommands() override {
        ++disabled;
        commandsOn = false;
    }
    void EnableCommands() override {
        ++enabled;
        commandsOn = true;
    }
    void MirrorGrid() override {
        const Table& t = survey.m_table;
        grid->SetRedraw(false);
        grid->SetCols(Table::kColumns);
        grid->SetRows(t.Rows());
        grid->SetFixedRows(2);
        grid->SetFixedCols(1);
        for (int c = 0; c < Table::kColumns; ++c)
            grid->SetColWidth(c, 1100);
        for (int r = 0; r < t.Rows(); ++r)
            for (int c = 0; c < Table::kColumns; ++c)
                grid->SetTextMatrix(r, c, t.Text(r, c));
        grid->SetRedraw(true);
        ++mirrors;
    }
    QWidget* DialogWindow() override { return &window; }

    VornSurvey& survey;
    QWidget window;
    CMSFlexGrid* grid = nullptr;
    int disabled = 0;
    int enabled = 0;
    int mirrors = 0;
    bool commandsOn = true;
};

using gridclicks::ClickCell;
using gridclicks::DoubleClickCell;

QPushButton* PickerButton(const CTimeSelector& picker, const char* name) {
    return picker.Window() ? picker.Window()->findChild<QPushButton*>(name) : nullptr;
}

// The widgets application, made before any window of a fixture.
struct QtApplication {
    QtApplication() { qttest::EnsureQtApplication(); }
};

// A still log at rotor position A for 200 s and at B after, with a short
// burst of X-rate noise at 53-56 s; an editor over it in a dialog window.
struct EditorFixture : QtApplication, SurveyFixture {
    explicit EditorFixture(VornKind kind = VornKind::VornM) : SurveyFixture(kind) {
        Fill(300, [](double t, int c) {
            if (c == 12 || c == 11)
                return t < 200 ? 0.5f : 179.5f;
            return c == 1 && t >= 53.0 && t < 56.0 ? 0.2f * Wiggle(t) : 0.0f;
        });
        editor = std::make_unique<StationGridEditor>(*survey, owner);
        editor->Attach(*owner.grid);
        editor->m_postCursorCommand = [this](int command) { cursorCommands.push_back(command); };
        editor->m_popupMenu = [this](const std::vector<std::string>& items, const QPoint&) {
            menus.push_back(items);
            return menuChoice;
        };
        owner.MirrorGrid();
    }
    CMSFlexGrid* grid() const { return owner.grid; }
    // A pick as the plots make it: the armed picker takes the time under the
    // cursor, then the operator presses OK.
    void PickInPlot(CTimeSelector& picker, float seconds) {
        ASSERT_TRUE(editor->ShowSelectorValue(seconds));
        QPushButton* ok = PickerButton(picker, "ok");
        ASSERT_NE(ok, nullptr);
        ok->click();
    }

    TestOwner owner{*survey};
    std::unique_ptr<StationGridEditor> editor;
    std::vector<int> cursorCommands;
    std::vector<std::vector<std::string>> menus;
    int menuChoice = 0;
};

TEST(StationGridEditor, TimesPickedInThePlotFillTheTableAndCancelGivesTheCommandsBack) {
    EditorFixture f;
    CTimeSelector& picker = f.editor->m_timeSelector;

    // A start picked in the empty pair: its start, the automatic end, and a
    // new empty pair below.
    ClickCell(f.grid(), 2, Table::kColStart);
    EXPECT_TRUE(f.editor->PickUnderWay());
    EXPECT_TRUE(picker.HasWindow());
    EXPECT_EQ(picker.m_bCollecting, 1);
    EXPECT_FALSE(f.owner.commandsOn);
    EXPECT_EQ(f.cursorCommands, std::vector<int>{112});
    f.PickInPlot(picker, 10.0f);
    EXPECT_EQ(f.Text(2, 1), "10.00");
    EXPECT_EQ(f.Text(2, 2), "52.00"); // the steady interval ends before the burst
    EXPECT_EQ(f.Text(2, 9), "A");
    EXPECT_EQ(f.table.Rows(), 6);
    EXPECT_EQ(f.grid()->GetRows(), 6);
    EXPECT_EQ(f.grid()->GetTextMatrix(2, 1), "10.00");
    EXPECT_TRUE(f.owner.commandsOn);
    EXPECT_FALSE(f.editor->PickUnderWay());
    EXPECT_FALSE(picker.HasWindow());
    EXPECT_EQ(f.cursorCommands, (std::vector<int>{112, 113}));

    // An A interval picked into the B row of a pair whose A row is free
    // moves up to the A row.
    f.Put(5, 2, 30);
    f.owner.MirrorGrid();
    ClickCell(f.grid(), 5, Table::kColStart);
    f.PickInPlot(picker, 12.0f);
    EXPECT_EQ(f.Text(4, 1), "12.00");
    EXPECT_EQ(f.Text(4, 2), "30.00");
    EXPECT_EQ(f.Text(5, 1), "");
    EXPECT_EQ(f.grid()->GetTextMatrix(4, 1), "12.00");
    EXPECT_EQ(f.grid()->GetTextMatrix(5, 2), "");

    // Cancel: the cell stays, the commands come back.
    const int enabled = f.owner.enabled;
    ClickCell(f.grid(), 2, Table::kColEnd);
    ASSERT_TRUE(f.editor->ShowSelectorValue(50.0f));
    EXPECT_EQ(picker.m_strValue, "50.00");
    screenshots::Keep(picker.Window()->grab(), "station-picker.png");
    PickerButton(picker, "cancel")->click();
    EXPECT_EQ(f.Text(2, 2), "52.00");
    EXPECT_EQ(f.owner.enabled, enabled + 1);
    EXPECT_TRUE(f.owner.commandsOn);
    EXPECT_FALSE(f.editor->PickUnderWay());

    // A dialog closed in the middle of a pick: its next window takes clicks.
    ClickCell(f.grid(), 2, Table::kColEnd);
    ASSERT_TRUE(f.editor->PickUnderWay());
    f.editor->Attach(*f.grid());
    EXPECT_FALSE(f.editor->PickUnderWay());
}

TEST(StationGridEditor, ThePickerShowsTheTableTimesInEveryDisplayMode) {
    struct Case {
        uint32_t mask;
        bool hms;
        int factor, decimals;
        const char* unit;
        const char* expected;
    };
    const Case cases[] = {
        {UNITS_SECONDS, false, 1, 2, "sec", "65.00"},
        {UNITS_MINUTES, false, 60, 4, "min", "1.0833"},
        {UNITS_SECONDS, true, 1, 2, "HH:MM:SS", "00:01:05.00"},
        {UNITS_ABSOLUTE_TIME, false, 1, 2, "", "15-06-21, 10:21:35.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EditorFixture f;
        f.host.units = DisplayUnits::FromMask(int32_t(c.mask));
        ASSERT_EQ(f.host.units.time.factor, float(c.factor));
        ASSERT_EQ(f.host.units.time.decimals, c.decimals);
        f.survey->m_time.logStart = CTime(2021, 6, 15, 10, 20, 30);
        f.table.ApplyTimeHeader(f.table.TimeForm());
        if (c.hms)
            f.editor->OnTimeFormat(true);
        CTimeSelector& picker = f.editor->m_timeSelector;
        ClickCell(f.grid(), 2, Table::kColStopTime);
        EXPECT_EQ(picker.m_bTimeMode, c.mask == UNITS_ABSOLUTE_TIME ? 1 : 0);
        if (c.mask != UNITS_ABSOLUTE_TIME) {
            EXPECT_EQ(picker.m_strUnits, c.unit);
            EXPECT_EQ(picker.m_divisor, c.factor);
            EXPECT_EQ(picker.m_bClockFormat, c.hms ? 1 : 0);
        } else {
            EXPECT_EQ(picker.m_baseTime.GetTime(), f.survey->m_time.logStart.GetTime());
        }
        f.PickInPlot(picker, 65.0f);
        EXPECT_EQ(f.Text(2, Table::kColStopTime), c.expected);
    }
}

// New program units while a pick is under way: a number shows the same time
// in the new unit and OK writes that time; a picker of numbers where the
// table now shows dates is given up as Cancel would, the cell as it was.
TEST(StationGridEditor, AnOpenPickerFollowsNewUnits) {
    EditorFixture f;
    f.survey->m_time.logStart = CTime(2021, 6, 15, 10, 20, 30);
    CTimeSelector& picker = f.editor->m_timeSelector;
    ClickCell(f.grid(), 2, Table::kColStopTime);
    ASSERT_TRUE(f.editor->ShowSelectorValue(90.0f));
    EXPECT_EQ(picker.m_strValue, "90.00");
    f.host.units = DisplayUnits::FromMask(UNITS_MINUTES);
    f.table.OnUnitsChanged();
    f.editor->OnUnitsChanged();
    EXPECT_EQ(picker.m_strUnits, "min");
    ASSERT_NE(picker.ValueEdit(), nullptr);
    EXPECT_EQ(picker.ValueEdit()->text().toStdString(), "1.5000");
    PickerButton(picker, "ok")->click();
    EXPECT_EQ(f.Text(2, Table::kColStopTime), "1.5000");
    EXPECT_EQ(f.table.ReadGridTime(2, Table::kColStopTime), 90.0f);

    ClickCell(f.grid(), 2, Table::kColStopTime);
    ASSERT_TRUE(f.editor->PickUnderWay());
    const int enabled = f.owner.enabled;
    f.host.units = DisplayUnits::FromMask(UNITS_ABSOLUTE_TIME);
    f.table.OnUnitsChanged();
    f.editor->OnUnitsChanged();
    EXPECT_FALSE(f.editor->PickUnderWay());
    EXPECT_FALSE(picker.HasWindow());
    EXPECT_EQ(f.owner.enabled, enabled + 1);
    EXPECT_EQ(f.table.ReadGridTime(2, Table::kColStopTime), 90.0f);
}

TEST(StationGridEditor, APickMadeForAnotherOwnerChangesNoCell) {
    EditorFixture f;
    ClickCell(f.grid(), 2, Table::kColStart);
    f.PickInPlot(f.editor->m_timeSelector, 10.0f);
    ASSERT_EQ(f.Text(2, 1), "10.00");
    f.table.SetText(2, 1, "40.00");
    f.owner.MirrorGrid();
    const int enabled = f.owner.enabled;

    // The data collection's picker, armed and fed by the plots: its OK
    // reaches every open owner as command 119.
    CTimeSelector collection;
    collection.m_onResult = [&f](CTimeSelector&) { f.editor->OnTimeSelected(); };
    collection.SetMode(0, 0);
    collection.m_nTargetColumn = 1;
    collection.m_nTargetRow = 2;
    EXPECT_FALSE(f.editor->ShowSelectorValue(99.0f));
    collection.m_strValue = "99";
    collection.OnOK();
    f.editor->OnTimeSelected();
    EXPECT_EQ(f.Text(2, 1), "40.00");
    EXPECT_EQ(f.grid()->GetTextMatrix(2, 1), "40.00");
    EXPECT_EQ(f.owner.enabled, enabled);
}

TEST(StationGridEditor, TheDepthEditorStoresTwoDecimalsAndIsCommittedByAScroll) {
    EditorFixture f;
    for (int i = 0; i < 30; ++i)
        f.AddStation(10.0 * i, 10.0 * i + 5);
    f.owner.MirrorGrid();
    struct Case {
        const char* typed;
        const char* stored;
        bool refused;
    };
    // Text that holds no number is refused with a box and the station keeps
    // its depth; an emptied cell empties the depth.
    for (const Case& c :
         {Case{"1234,5", "1234.00", false}, Case{"abc", "1234.00", true}, Case{"nan", "1234.00", true},
          Case{"17.256", "17.26", false}, Case{"", "", false}, Case{"x12", "", true}}) {
        SCOPED_TRACE(c.typed);
        f.host.sink.entries.clear();
        f.grid()->verticalScrollBar()->setValue(0);
        ClickCell(f.grid(), 3, Table::kColDepth);
        QLineEdit* edit = f.editor->m_cellEdit.data();
        ASSERT_NE(edit, nullptr);
        ASSERT_FALSE(edit->isHidden());
        // Over the cell, in the dialog's coordinates.
        const QRect cell = f.grid()->CellRectPixels(3, Table::kColDepth);
        EXPECT_EQ(edit->geometry(), QRect(f.grid()->mapTo(&f.owner.window, cell.topLeft()), cell.size()));
        edit->setText(c.typed);
        f.grid()->verticalScrollBar()->setValue(5);
        EXPECT_TRUE(edit->isHidden());
        // The VORN-M stores a typed depth in both rows of the station.
        EXPECT_EQ(f.Text(2, Table::kColDepth), c.stored);
        EXPECT_EQ(f.Text(3, Table::kColDepth), c.stored);
        EXPECT_EQ(f.grid()->GetTextMatrix(3, Table::kColDepth), c.stored);
        EXPECT_TRUE(f.table.IsManualDepth(0));
        ASSERT_EQ(f.host.sink.entries.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_TRUE(f.host.sink.entries[0].showBox);
            EXPECT_NE(f.host.sink.entries[0].text.find(std::string("\"") + c.typed + "\" is not a number"),
                      std::string::npos);
        }
    }
    // Enter commits too.
    f.grid()->verticalScrollBar()->setValue(0);
    ClickCell(f.grid(), 4, Table::kColDepth);
    QLineEdit* edit = f.editor->m_cellEdit.data();
    edit->setText("88");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    EXPECT_TRUE(edit->isHidden());
    EXPECT_EQ(f.Text(5, Table::kColDepth), "88.00");
}

TEST(StationGridEditor, FlagClicksToggleAndHeaderClicksSort) {
    EditorFixture f;
    const int a = f.AddStation(300, 310);
    const int b = f.AddStation(100, 110);
    const int c = f.AddStation(-1, -1, 200, 210);
    f.table.SetText(a + 1, 13, "OK");
    f.table.SetText(b + 1, 13, "OUT");
    f.table.SetText(c + 1, 13, "REF");
    f.table.SetText(a, 13, "OK");
    f.owner.MirrorGrid();

    ClickCell(f.grid(), a + 1, 13);
    ClickCell(f.grid(), b + 1, 13);
    ClickCell(f.grid(), c + 1, 13);
    ClickCell(f.grid(), a, 13);
    EXPECT_EQ(f.Text(a + 1, 13), "OUT");
    EXPECT_EQ(f.table.Back(a + 1, 13), Table::kYellow);
    EXPECT_EQ(f.Text(b + 1, 13), "OK");
    EXPECT_EQ(f.Text(c + 1, 13), "REF");
    EXPECT_EQ(f.Text(a, 13), "OK"); // an A row has no flag to toggle
    EXPECT_EQ(f.grid()->GetTextMatrix(a + 1, 13), "OUT");
    ClickCell(f.grid(), a + 1, 13);
    EXPECT_EQ(f.Text(a + 1, 13), "OK");

    // Sorted by start: the station keyed by its B row takes its place.
    ClickCell(f.grid(), 1, Table::kColStart);
    EXPECT_EQ(f.Text(2, 1), "100.00");
    EXPECT_EQ(f.Text(5, 1), "200.00");
    EXPECT_EQ(f.Text(6, 1), "300.00");
    EXPECT_EQ(f.grid()->GetTextMatrix(6, 1), "300.00");
    // Row 0 and the unsortable columns do nothing.
    ClickCell(f.grid(), 1, Table::kColRateX);
    ClickCell(f.grid(), 0, Table::kColEnd);
    EXPECT_EQ(f.Text(2, 1), "100.00");
    EXPECT_FALSE(f.editor->PickUnderWay());
}

TEST(StationGridEditor, ADoubleClickOnAStationNumberZoomsBothViewsOnItsStop) {
    EditorFixture f;
    f.host.Quietly().Depth().loaded = true;
    const int a = f.AddStation(105, 115, 130, 150);
    f.Put(a, Table::kColStopTime, 100);
    f.Put(a + 1, Table::kColStopTime, 160);
    f.owner.MirrorGrid();
    DoubleClickCell(f.grid(), a + 1, 0);
    EXPECT_FLOAT_EQ(f.host.view.WindowStart(), 98.0f);
    EXPECT_FLOAT_EQ(f.host.view.WindowEnd(), 162.0f);
    EXPECT_TRUE(f.host.view.Zoomed());
    EXPECT_TRUE(f.host.view.Zoomed());
    // The single click of the pair highlighted the station's interval.
    EXPECT_TRUE(f.host.view.StationHighlight().on);
    EXPECT_FLOAT_EQ(f.host.view.StationHighlight().start, 130.0f);
}

TEST(StationGridEditor, RightButtonMenusOfferTheAzimuthOnlyOnHaziOfALoadedList) {
    struct Case {
        int column;
        bool listLoaded, toolFace;
        std::vector<std::string> offered;
    };
    const std::vector<std::string> deleteMenu = {"Delete Interval", "Delete Complete Station"};
    const Case cases[] = {
        {12, true, false, {"Force Acimut"}},
        {12, false, false, deleteMenu},
        {12, true, true, deleteMenu},
        {11, true, false, deleteMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column * 100 + c.listLoaded * 10 + c.toolFace);
        EditorFixture f;
        const int a = f.AddStation(10, 20);
        f.survey->m_listLoaded = c.listLoaded;
        f.survey->m_corr.toolFace = c.toolFace;
        f.owner.MirrorGrid();
        ClickCell(f.grid(), a, c.column, Qt::RightButton);
        ASSERT_EQ(f.menus.size(), 1u);
        EXPECT_EQ(f.menus[0], c.offered);
    }

    // A VORN-C log without a VORN-C module offers no menu.
    {
        EditorFixture c(VornKind::VornC);
        c.survey->m_ids.hasVornC = false;
        c.AddStation(10, 20);
        c.owner.MirrorGrid();
        ClickCell(c.grid(), 2, 1, Qt::RightButton);
        EXPECT_TRUE(c.menus.empty());
    }

    EditorFixture f;
    const int a = f.AddStation(10, 20, 210, 220);
    f.survey->m_listLoaded = true;
    f.owner.MirrorGrid();
    // Force: the station becomes REF with the azimuth entered.
    f.host.prompts.referenceAzimuth = 123.0;
    f.menuChoice = 1;
    ClickCell(f.grid(), a + 1, 12, Qt::RightButton);
    EXPECT_TRUE(f.table.IsRefStation(0));
    EXPECT_FLOAT_EQ(f.table.RefAzimuth(0), 123.0f);
    // A REF station offers Reset.
    f.menuChoice = 0;
    ClickCell(f.grid(), a, 12, Qt::RightButton);
    EXPECT_EQ(f.menus.back(), std::vector<std::string>{"Reset Acimut"});
    EXPECT_TRUE(f.table.IsRefStation(0));

    // Delete Interval on the B row leaves the A interval; the release of the
    // right press opened nothing, and the next left click works as ever.
    f.menuChoice = 1;
    ClickCell(f.grid(), a + 1, 1, Qt::RightButton);
    EXPECT_EQ(f.Text(a + 1, 1), "");
    EXPECT_EQ(f.Text(a, 1), "10.00");
    EXPECT_FALSE(f.editor->PickUnderWay());
    EXPECT_EQ(f.grid()->GetTextMatrix(a + 1, 1), "");
    ClickCell(f.grid(), a + 1, 1);
    EXPECT_TRUE(f.editor->PickUnderWay());

    // While the pick is under way, the table takes no click and no popup.
    const size_t menus = f.menus.size();
    ClickCell(f.grid(), a, 2, Qt::RightButton);
    ClickCell(f.grid(), a, Table::kColDepth);
    EXPECT_EQ(f.menus.size(), menus);
    EXPECT_TRUE(f.editor->m_cellEdit->isHidden());
    EXPECT_EQ(f.editor->m_timeSelector.m_nTargetRow, a + 1);

    // Delete Complete Station.
    PickerButton(f.editor->m_timeSelector, "cancel")->click();
    f.menuChoice = 2;
    ClickCell(f.grid(), a, 2, Qt::RightButton);
    EXPECT_EQ(f.table.StationCount(), 0);
    EXPECT_EQ(f.grid()->GetRows(), Table::kEmptyRows);
}

TEST(StationGridEditor, TheNoiseWindowFindsTheBurstTakesPicksAndTrimsTheStationsOnDone) {
    EditorFixture f(VornKind::VornC);
    const int a = f.AddStation(54.5, 100);
    f.owner.MirrorGrid();

    f.editor->OnNoiseIntervals();
    VornIgnoreIntervalsWindow& w = f.editor->m_noiseWindow;
    ASSERT_TRUE(w.HasWindow());
    EXPECT_EQ(w.Window()->windowTitle(), "VORN Ignore Intervals");
    EXPECT_FALSE(f.owner.commandsOn);
    EXPECT_TRUE(f.survey->m_noiseDialogOpen);
    EXPECT_EQ(w.Grid()->GetTextMatrix(0, 1), "Start [sec]");

    w.WindowEdit()->setText("5");
    w.FindButton()->click();
    CVornIgnoreIntervals& state = f.survey->m_noiseDialog;
    ASSERT_EQ(state.Rows(), 3);
    EXPECT_EQ(w.Grid()->GetRows(), 3);
    const float start = state.CellSeconds(state.Text(1, 1));
    const float end = state.CellSeconds(state.Text(1, 2));
    EXPECT_NEAR(start, 53.0f, 1.0f);
    EXPECT_NEAR(end, 56.0f, 1.0f);
    EXPECT_EQ(w.Grid()->GetTextMatrix(1, 2), state.Text(1, 2));

    screenshots::Keep(w.Window()->grab(), "noise.png");

    // An end picked before the start becomes the start; the pick goes
    // through the survey dialog, as its command 119 does.
    ClickCell(w.Grid(), 1, 2);
    EXPECT_TRUE(f.editor->PickUnderWay());
    EXPECT_FALSE(w.DoneButton()->isEnabled());
    f.PickInPlot(w.m_timeSelector, 20.0f);
    EXPECT_EQ(state.Text(1, 2), state.Text(1, 1));
    EXPECT_EQ(w.Grid()->GetTextMatrix(1, 2), state.Text(1, 1));
    EXPECT_TRUE(w.DoneButton()->isEnabled());
    EXPECT_FALSE(f.editor->PickUnderWay());
    // The station table was not touched by that pick.
    EXPECT_EQ(f.Text(a, 1), "54.50");

    // Restore the found end by hand, then Done: the station's start, inside
    // the noise, moves to the noise's end.
    state.SetText(1, 2, NumberTimeText(end, 2));
    w.LoadGrid();
    w.DoneButton()->click();
    EXPECT_FALSE(f.survey->m_noiseDialogOpen);
    EXPECT_FALSE(w.HasWindow());
    EXPECT_TRUE(f.owner.commandsOn);
    ASSERT_EQ(f.survey->m_noiseIntervals.size(), 1u);
    EXPECT_FLOAT_EQ(f.survey->m_noiseIntervals[0].end, end);
    EXPECT_EQ(f.Text(a, 1), NumberTimeText(end, 2));
    EXPECT_EQ(f.grid()->GetTextMatrix(a, 1), NumberTimeText(end, 2));
}

// New program units while the noise window is open: its headings and times
// show in them at once, and Done hands back the same intervals.
TEST(StationGridEditor, TheNoiseWindowFollowsNewUnits) {
    EditorFixture f;
    f.survey->m_noiseIntervals = {{90, 120.5f}};
    f.editor->OnNoiseIntervals();
    VornIgnoreIntervalsWindow& w = f.editor->m_noiseWindow;
    ASSERT_NE(w.Grid(), nullptr);
    EXPECT_EQ(w.Grid()->GetTextMatrix(1, 1), "90.00");
    f.host.units = DisplayUnits::FromMask(UNITS_MINUTES);
    f.editor->OnUnitsChanged();
    EXPECT_EQ(w.Grid()->GetTextMatrix(0, 1), "Start [min]");
    EXPECT_EQ(w.Grid()->GetTextMatrix(1, 1), "1.5000");
    EXPECT_EQ(w.Grid()->GetTextMatrix(1, 2), "2.0083");
    w.DoneButton()->click();
    ASSERT_EQ(f.survey->m_noiseIntervals.size(), 1u);
    EXPECT_FLOAT_EQ(f.survey->m_noiseIntervals[0].start, 90.0f);
    EXPECT_NEAR(f.survey->m_noiseIntervals[0].end, 120.5f, 0.003f);
}

TEST(StationGridEditor, TheNoiseWindowSortsDeletesAndClearsItsTable) {
    EditorFixture f;
    f.survey->m_noiseIntervals = {{150, 160}, {20, 30}, {90, 95}};
    f.editor->OnNoiseIntervals();
    VornIgnoreIntervalsWindow& w = f.editor->m_noiseWindow;
    CMSFlexGrid* grid = w.Grid();
    ASSERT_NE(grid, nullptr);
    ClickCell(grid, 0, 1);
    EXPECT_EQ(grid->GetTextMatrix(1, 1), "20.00");
    EXPECT_EQ(grid->GetTextMatrix(3, 1), "150.00");
    // A double click on an interval's number takes it away.
    DoubleClickCell(grid, 1, 0);
    EXPECT_EQ(grid->GetRows(), 4);
    EXPECT_EQ(grid->GetTextMatrix(1, 1), "90.00");
    EXPECT_EQ(grid->GetTextMatrix(2, 0), "2");
    EXPECT_FALSE(f.editor->PickUnderWay());
    w.ClearButton()->click();
    EXPECT_EQ(grid->GetRows(), 2);
    // The survey's list changes only on Done.
    EXPECT_EQ(f.survey->m_noiseIntervals.size(), 3u);
    w.DoneButton()->click();
    EXPECT_TRUE(f.survey->m_noiseIntervals.empty());
    EXPECT_TRUE(f.owner.commandsOn);
}

} // namespace

TEST(StationGridEditor, TheNoiseWindowShowsItsTextsWhole) {
    EditorFixture f(VornKind::VornC);
    f.AddStation(54.5, 100);
    f.owner.MirrorGrid();
    f.editor->OnNoiseIntervals();
    VornIgnoreIntervalsWindow& w = f.editor->m_noiseWindow;
    ASSERT_TRUE(w.HasWindow());
    QCoreApplication::processEvents();
    const QStringList cut = textsshown::CutTexts(*w.Window());
    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
    screenshots::Keep(w.Window()->grab(), "NoiseIntervals.png");
}
