// The station table as the survey window paints it: every cell and header
// shows its whole text on one line, in each time display, whatever the
// window's size; a table wider than its grid scrolls.
#include "SurveyFixture.h"
#include "SyntheticSurvey.h"
#include "VornLogWriter.h"

#include "platform/Grid.h"
#include "survey/VornDataDialog.h"
#include "survey/VornMProcess.h"
#include "tests/platform/GridPaint.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/Screenshots.h"
#include "toolmodel/UnitTables.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tableshown {

using T = VornStationTable;

// One way to show times. The clock display is no unit of its own: hms is applied through the
// window's check box on top of the mask.
struct Mode {
    const char* name;
    int32_t mask;
    bool hms;
};
const Mode kModes[] = {
    {"seconds", UNITS_SECONDS, false},
    {"minutes", UNITS_MINUTES, false},
    {"hours", UNITS_HOURS, false},
    {"hh:mm:ss", UNITS_SECONDS, true},
    {"date and clock", UNITS_SECONDS | UNITS_ABSOLUTE_TIME, false},
};

// A survey window opened on a synthetic log as VORN Data Process opens it,
// its stations found.
struct OpenedSurvey {
    OpenedSurvey(bool vornC, const Mode& mode) {
        qttest::EnsureQtApplication();
        host.units = DisplayUnits::FromMask(mode.mask);
        host.reals[13] = 10.0;
        host.reals[14] = 20.0;
        host.reals[15] = 10.0;
        host.reals[16] = 1.5;
        host.reals[24] = 5.0;
        if (vornC)
            dialog = std::make_unique<CVornDataDialog>(host);
        else
            dialog = std::make_unique<CVornMProcess>(host);
        VornSurvey& survey = dialog->Survey();
        // The log is written to disk and read back as a real one would be, so the table's texts
        // come from the reader and the search and not from cells set by the test.
        const synthsurvey::SyntheticSurvey s = synthsurvey::MakeSurvey(synthsurvey::DefaultPlan(4));
        survey.m_strBinPath = folder.File("survey.BIN");
        EXPECT_TRUE(bingen::WriteFile(survey.m_strBinPath, vornC ? vornlog::Write(synthsurvey::VornCLog(s))
                                                                 : vornlog::Write(synthsurvey::VornMLog(s))));
        // The header is read before the samples, and 0 means it was accepted; otherwise the
        // refusal text explains the failure.
        EXPECT_EQ(survey.ReadBinHeader(), 0) << survey.m_headerRefusal.message;
        survey.LoadBinSamples();
        // This step belongs to the VORN-M, and it must come before the stations are searched.
        if (!vornC)
            survey.RescaleRotorColumn();
        dialog->HoldTimeView();
        EXPECT_TRUE(dialog->Create(nullptr));
        dialog->OnFindStations();
        if (mode.hms) {
            // Clicking the real box runs the same handler as a user's click, so the headers and
            // cells are rewritten by the dialog itself.
            auto* box = qobject_cast<QCheckBox*>(dialog->Control(SurveyDialog::IDC_TIME_FORMAT));
            EXPECT_NE(box, nullptr);
            if (box)
                box->click();
        }
        // The grid takes over the table's texts here, and the pending events are then handled so
        // that the window is up to date before it is measured.
        dialog->MirrorGrid();
        QCoreApplication::processEvents();
    }
    ~OpenedSurvey() {
        // The window goes while the host it was built on still exists, and its remaining events
        // are handled before the members are destroyed.
        dialog->DestroyWindow();
        QCoreApplication::processEvents();
    }

    bingen::TempFolder folder;
    FakeSurveyHost host;
    // Members are destroyed in reverse order, so the dialog, declared last, goes before the host
    // and the folder.
    std::unique_ptr<SurveyDialog> dialog;
};

TEST(StationTableShown, EveryCellAndHeaderPaintsItsWholeTextInEveryTimeDisplay) {
    for (const bool vornC : {false, true}) {
        for (const Mode& mode : kModes) {
            const std::string name = std::string(vornC ? "vorn-c " : "vorn-m ") + mode.name;
            SCOPED_TRACE(name);
            OpenedSurvey f(vornC, mode);
            ASSERT_TRUE(f.dialog->HasWindow());
            QDialog& window = *f.dialog->Window();
            CMSFlexGrid& grid = *f.dialog->Grid();
            // Without stations the cells would be empty and nothing could be cut off, so the test
            // stops here.
            ASSERT_GE(f.dialog->Survey().m_table.StationCount(), 3);
            const std::string start = grid.GetTextMatrix(2, T::kColStart);
            // The comma separates date and clock, as in "15-06-21, 10:22:10.00", and proves that
            // the long texts are really on display.
            if (mode.mask & UNITS_ABSOLUTE_TIME) {
                EXPECT_NE(start.find(", "), std::string::npos) << start;
            }
            if (mode.hms) {
                EXPECT_EQ(grid.GetTextMatrix(0, T::kColStart), "Interval Time [HH:MM:SS]");
            }
            for (const bool maximised : {false, true}) {
                SCOPED_TRACE(maximised ? "maximised" : "1000x650");
                if (maximised) {
                    window.showMaximized();
                } else {
                    window.showNormal();
                    window.resize(1000, 650);
                }
                // A resize takes effect through events, so column widths and scroll range are read
                // after they have run.
                QCoreApplication::processEvents();
                const QStringList cut = gridpaint::CutCells(grid);
                EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
                // A table wider than the grid scrolls to its last column.
                int columns = 0;
                for (int c = 0; c < grid.columnCount(); ++c)
                    columns += grid.columnWidth(c);
                // The range is what does not fit: columns of 1400 pixels in a viewport of 980 give
                // 420, and a table that fits gives 0.
                EXPECT_EQ(grid.horizontalScrollBar()->maximum(),
                          std::max(0, columns - grid.viewport()->width()));
                // The maximised size depends on the screen, so the picture is taken at the fixed
                // size.
                if (!maximised)
                    screenshots::Keep(window.grab(), "station-table " + name + ".png");
            }
        }
    }
}

} // namespace tableshown
