/*
 * Checks the parameter editor from its text format up to its modal window. The application's
 * context.m_parameters is copied into the editor's m_params by CopyFromApplication, and imports
 * and typed edits change that copy alone. OnEnter hands the copy back, while OnOk also saves it
 * and applies it to the running application. File dialogs are answered from m_ui, so a path has to
 * be queued before OnExport or OnImport is called. Import failures are read from the type and text
 * lists in m_app->m_messages.
 */
#include "AppTestSupport.h"

#include "app/ParameterEditor.h"
#include "app/ParameterFile.h"
#include "app/VardexApp.h"
#include "platform/Grid.h"
#include "platform/ScriptedUiServices.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Kind = ScriptedUiServices::Kind;

class ParameterEditorTest : public apptest::LoadedAppTest {
protected:
    // The base set-up comes first because the lines after it dereference m_app. The version text
    // becomes the start of an exported file's first line, and the output folder is the one an
    // export suggests.
    void SetUp() override {
        LoadedAppTest::SetUp();
        m_app->context.m_versionText = "VARDEX QDX V3.0.3";
        m_app->context.m_outputFolder = m_folder.Path();
    }

    // Every parameter away from its default, with values its display
    // format prints exactly.
    static void SetDistinctValues(ProgramParameters& params) {
        // Both number fields are set whatever the parameter's type. Integers run from -20 at index
        // 0 to 225 at index 35 and never hit 0, as 20 is no multiple of 7. Reals alternate in
        // sign, 0.5, -1.5, 2.5 and so on, and halves survive the trip through single precision
        // unchanged.
        for (int i = 0; i < kProgramParameterCount; ++i) {
            params[i].m_intValue = i * 7 - 20;
            params[i].m_realValue = i % 2 ? -(i + 0.5) : i + 0.5;
        }
        params[PARAM_MULE_SHOE_DATE].m_text = "15/03/2026 rig 7";
    }
};

TEST_F(ParameterEditorTest, ExportFileLayout) {
    const std::string text = parameterfile::ExportText(m_app->context.m_parameters, "VARDEX QDX V3.0.3");
    // Cutting at "04." leaves the three header lines and the first three entries. Entry numbers
    // are the table index plus one, so 01 is index 0.
    EXPECT_EQ(text.substr(0, text.find("04.")), "VARDEX QDX V3.0.3 - Program Parameters\n"
                                                "Parameter Definition Version: 1.1\n"
                                                "# Parameters: 36\n"
                                                "01.I: 66642\n"
                                                "02.I: 0\n"
                                                "03.I: 100\n");
    // The leading newline in each pattern ties the entry to the start of a line. The number of
    // decimals belongs to the parameter: four for 13, one for 14, two for 17.
    for (const char* line :
         {"\n13.D: 0.0000\n", "\n14.D: 10.0\n", "\n17.D: 1.50\n", "\n32.S: 01/01/2022\n", "\n36.D: 0.0000\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Three header lines and 36 entries make 39 newlines, so the last entry is terminated too.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 39);
}

TEST_F(ParameterEditorTest, ExportThenImportGivesBackAllValues) {
    CParameterEditor editor(*m_app);
    editor.CopyFromApplication();
    SetDistinctValues(editor.m_params);
    // Replaces the 12.5 set for index 12 with a value that single precision can't hold exactly, so
    // the comparison below has a rounding to deal with.
    editor.m_params[PARAM_LATITUDE].m_realValue = -34.6037;
    // A text value never splits its line.
    editor.m_params[PARAM_MULE_SHOE_DATE].m_text = "15/03/2026\r\nrig 7";
    // Kept as the reference for the comparison, since the second editor is filled from the file
    // alone.
    const ProgramParameters exported = editor.m_params;

    const std::string path = m_folder.File("sub/params.rtf");
    std::filesystem::create_directories(m_folder.File("sub"));
    m_ui.QueuePath(path);
    editor.OnExport();
    const auto saveAsked = m_ui.RecordsOf(Kind::SaveFile);
    ASSERT_EQ(saveAsked.size(), 1u);
    // The suggested name is built from the output folder as it was before the export. The folder
    // of the path actually chosen then becomes the new output folder.
    EXPECT_EQ(saveAsked[0].text, m_folder.File("VardexQDX_Parameters"));
    EXPECT_EQ(m_app->context.m_outputFolder, m_folder.File("sub"));
    const std::string bytes = apptest::ReadBytes(path);
    // The title is 38 characters long, so 40 bytes take in its line end. The file on disk ends
    // lines with CR LF, while ExportText returns plain LF.
    EXPECT_EQ(bytes.substr(0, 40), "VARDEX QDX V3.0.3 - Program Parameters\r\n");

    // A second editor starts from the application's untouched values, so whatever matches the
    // exported set must have come out of the file.
    CParameterEditor other(*m_app);
    other.CopyFromApplication();
    m_ui.QueuePath(path);
    other.OnImport();
    EXPECT_TRUE(m_app->m_messages.m_types.empty());
    for (int i = 0; i < kProgramParameterCount; ++i) {
        SCOPED_TRACE(i);
        const ProgramParameter& got = other.m_params[i];
        const ProgramParameter& sent = exported[i];
        switch (sent.m_type) {
        case PARAMETER_INTEGER:
            EXPECT_EQ(got.m_intValue, sent.m_intValue);
            break;
        case PARAMETER_REAL:
            // Reals come back as printed, read at single precision.
            EXPECT_EQ(got.m_realValue, static_cast<double>(static_cast<float>(sent.m_realValue)));
            break;
        default:
            // The CR and LF are dropped without a space in their place, which joins "2026" to
            // "rig". This branch takes each parameter that is neither integer nor real, so it
            // holds only while the mule shoe date is the sole one of that kind.
            EXPECT_EQ(got.m_text, "15/03/2026rig 7");
            break;
        }
    }
    // Nothing reaches the application before Ok.
    EXPECT_EQ(m_app->context.m_parameters[PARAM_UNITS].m_intValue, 66642);
}

TEST_F(ParameterEditorTest, ImportRefusesForeignFilesAndSkipsBrokenLines) {
    // Stops before the count line, so that each content below can add its own count, good or bad.
    const std::string header = "VARDEX QDX V3.0.3 - Program Parameters\nParameter Definition Version: 1.1\n";
    struct Case {
        const char* what;
        std::string content; // nullptr-like "" with create=false: no file
        bool create;
        const char* type; // the listed entry
        std::string text;
    };
    // Each case stops the import at a different stage: opening, title, version, count. Where an
    // entry "01.I: 5" follows, a file accepted by mistake would show up as a 5 in the first
    // parameter.
    const Case cases[] = {
        {"missing file", "", false, "ERROR173",
         "The requested file could not be opened: " + m_folder.File("in.rtf") +
             " (No such file or directory)"},
        {"foreign title", "Some other file\nParameter Definition Version: 1.1\n# Parameters: 1\n01.I: 5\n",
         true, "ERROR174", "The requested file is not a valid Parameter Definition"},
        {"newer version",
         "VARDEX QDX V3.0.3 - Program Parameters\nParameter Definition Version: 1.2\n# Parameters: 1\n01.I: "
         "5\n",
         true, "ERROR175", "The requested file version is not supported. Upgrade VardexQDX."},
        {"no version", "VARDEX QDX V3.0.3 - Program Parameters\nParameter Definition Version\n", true,
         "ERROR174", "The requested file is not a valid Parameter Definition"},
        {"no count", header + "# Parameters: many\n01.I: 5\n", true, "ERROR174",
         "The requested file is not a valid Parameter Definition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lists keep growing otherwise, and the check for exactly one message would fail from
        // the second case on.
        m_app->m_messages.ClearLists();
        const std::string path = m_folder.File("in.rtf");
        // All cases share one path, so the file of the previous case is removed first. The result
        // is ignored because there may be nothing to remove.
        std::remove(path.c_str());
        if (c.create)
            apptest::WriteBytes(path, c.content);
        CParameterEditor editor(*m_app);
        editor.CopyFromApplication();
        m_ui.QueuePath(path);
        editor.OnImport();
        ASSERT_EQ(m_app->m_messages.m_types.size(), 1u);
        EXPECT_EQ(m_app->m_messages.m_types[0], c.type);
        EXPECT_EQ(m_app->m_messages.m_texts[0], c.text);
        // A refused file leaves the editor's copy as it was, here with the default 66642.
        EXPECT_EQ(editor.m_params[0].m_intValue, 66642);
    }

    // Entries: the letter of the line decides the value set; numbers outside
    // the table are ignored; lines that are no entries are skipped and named.
    m_app->m_messages.ClearLists();
    const std::string path = m_folder.File("mixed.rtf");
    // The count of 8 limits how many lines are read after the header, which makes the "33.S" line
    // the ninth and leaves it out. The header lines end in LF and the others in CR LF, and the
    // import takes both.
    apptest::WriteBytes(path, header + "# Parameters: 8\r\n"
                                       "01.I: 123\r\n"
                                       "13.I: 5\r\n"
                                       "no colon here\r\n"
                                       "03.\r\n"
                                       "37.I: 9\r\n"
                                       "02.I: abc\r\n"
                                       "14.D: 2.5\r\n"
                                       "32.S: 02/02/2024\r\n"
                                       "33.S: never read, past the count\r\n");
    CParameterEditor editor(*m_app);
    editor.CopyFromApplication();
    m_ui.QueuePath(path);
    editor.OnImport();
    EXPECT_EQ(editor.m_params[0].m_intValue, 123);
    // Entry 13 is normally written with the letter D. Given as I, it fills the integer field and
    // leaves the real one at its default 0.0.
    EXPECT_EQ(editor.m_params[PARAM_LATITUDE].m_intValue, 5);
    EXPECT_EQ(editor.m_params[PARAM_LATITUDE].m_realValue, 0.0);
    // The text "abc" leaves a 0 here, and its line is not among the skipped ones named below.
    EXPECT_EQ(editor.m_params[PARAM_USER_MODE].m_intValue, 0);
    EXPECT_EQ(editor.m_params[PARAM_MIN_INTERVAL_TIME].m_realValue, 2.5);
    EXPECT_EQ(editor.m_params[PARAM_MULE_SHOE_DATE].m_text, "02/02/2024");
    EXPECT_EQ(editor.m_params[PARAM_MULE_SHOE_ANGLE].m_text,
              m_app->context.m_parameters[PARAM_MULE_SHOE_ANGLE].m_text);
    ASSERT_EQ(m_app->m_messages.m_types.size(), 1u);
    EXPECT_EQ(m_app->m_messages.m_types[0], "ERROR174");
    EXPECT_EQ(m_app->m_messages.m_texts[0],
              "The requested file is not a valid Parameter Definition (lines skipped: 6, 7)");
    EXPECT_EQ(m_app->context.m_outputFolder, m_folder.Path());
}

TEST_F(ParameterEditorTest, GroupsEditsEnterAndOk) {
    CParameterEditor editor(*m_app);
    editor.CopyFromApplication();
    // The lists hold table indices in display order. The four groups have 7, 3, 23 and 3 members,
    // which add up to the 36 parameters of the table.
    EXPECT_EQ(editor.ParametersOfGroup(0), (std::vector<int>{0, 1, 6, 7, 8, 9, 10}));
    EXPECT_EQ(editor.ParametersOfGroup(1), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(editor.ParametersOfGroup(3), (std::vector<int>{5, 18, 19}));
    EXPECT_EQ(editor.ParametersOfGroup(2).size(), 23u);

    // Paging stops at both ends. Going back from group 0 stays there, and five steps forward stop
    // at group 3, where wrapping round would have ended at group 1.
    editor.OnPreviousGroup();
    EXPECT_EQ(editor.m_groupShown, 0);
    for (int i = 0; i < 5; ++i)
        editor.OnNextGroup();
    EXPECT_EQ(editor.m_groupShown, 3);
    EXPECT_EQ(editor.Title(), "Merger");
    // m_rowParam gives the parameter index for each value row, not counting the header. This group
    // has three members, so the fourth slot holds -1 for no parameter.
    EXPECT_EQ(editor.m_rowParam[0], 5);
    EXPECT_EQ(editor.m_rowParam[3], -1);

    // Text that is no number leaves the earlier value in place, for integers (8 stays) as for
    // reals (60.0 stays below).
    editor.StoreTypedValue(PARAM_COLUMN_SPACES, "abc");
    EXPECT_EQ(editor.m_params[PARAM_COLUMN_SPACES].m_intValue, 8);
    editor.StoreTypedValue(PARAM_COLUMN_SPACES, "12");
    editor.StoreTypedValue(PARAM_LATITUDE, "-34.6037");
    editor.StoreTypedValue(PARAM_NS_ANGLE, "x");
    editor.StoreTypedValue(PARAM_MULE_SHOE_DATE, "03/04/2025");
    editor.StoreTypedValue(PARAM_UNITS, "66643");
    // A typed real is read at single precision, as on import, so the expected value has to pass
    // through float too.
    EXPECT_EQ(editor.m_params[PARAM_LATITUDE].m_realValue, static_cast<double>(-34.6037f));
    EXPECT_EQ(editor.m_params[PARAM_NS_ANGLE].m_realValue, 60.0);

    // Enter hands the copy over without saving or applying it.
    editor.OnEnter();
    EXPECT_EQ(m_app->context.m_parameters[PARAM_COLUMN_SPACES].m_intValue, 12);
    EXPECT_EQ(m_app->context.m_parameters[PARAM_MULE_SHOE_DATE].m_text, "03/04/2025");
    // m_columnSpaces is the value in use, separate from the parameter table, and it follows the
    // table only when the parameters are applied. The new application still reads 8, which shows
    // that nothing was saved.
    EXPECT_EQ(m_app->context.m_columnSpaces, 8);
    EXPECT_EQ(NewApp()->context.m_parameters[PARAM_COLUMN_SPACES].m_intValue, 8);

    // Ok saves every parameter and applies them.
    editor.OnOk();
    EXPECT_EQ(m_app->context.m_columnSpaces, 12);
    EXPECT_EQ(m_app->units.mask, 66643);
    auto next = NewApp();
    EXPECT_EQ(next->context.m_parameters[PARAM_COLUMN_SPACES].m_intValue, 12);
    EXPECT_EQ(next->context.m_parameters[PARAM_LATITUDE].m_realValue, static_cast<double>(-34.6037f));
    EXPECT_EQ(next->context.m_muleShoeDate, "03/04/2025");
}

TEST_F(ParameterEditorTest, RefusedWhileTheDataCollectionIsOpen) {
    // Returns 0 without opening the modal window. The test would otherwise wait in it, as nothing
    // here closes one.
    EXPECT_EQ(RunParameterEditor(*m_app, true), 0);
    const auto shown = m_ui.RecordsOf(Kind::Message);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Close de Data 'Points Collection' window");
}

// A press and release over a cell of the grid, as the mouse gives them.
void ClickCell(CMSFlexGrid* grid, int row, int col) {
    QWidget* viewport = grid->viewport();
    if (row < grid->GetFixedRows())
        for (QWidget* child : grid->findChildren<QWidget*>())
            if (child->objectName() == "qt_scrollarea_viewport" && child != viewport && child->isVisible() &&
                child->parentWidget()->parentWidget() == grid)
                viewport = child;
    // CellRectPixels is in the grid's coordinates, so the centre has to be mapped to the viewport
    // that gets the event.
    const QPoint at = viewport->mapFrom(grid, grid->CellRectPixels(row, col).center());
    // The list of held buttons includes the left one on press and is empty on release, which is
    // how Qt reports a real click.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

TEST_F(ParameterEditorTest, OperatorEditsAValueInPlace) {
    CParameterEditor editor(*m_app);
    // DoModal blocks until the window closes, so the steps are queued beforehand and run inside
    // its event loop. The references stay valid because the editor outlives that loop.
    QTimer::singleShot(0, [&] {
        QDialog* window = editor.Window();
        ASSERT_NE(window, nullptr);
        // The window must be active for focus changes to reach its widgets, and the edit box below
        // closes on losing focus.
        window->activateWindow();
        QApplication::setActiveWindow(window);
        CMSFlexGrid* grid = editor.Grid();
        QLineEdit* edit = editor.EditBox();
        EXPECT_EQ(window->windowTitle(), "General");
        // One header row and the seven parameters of group 0. Row 7 is therefore the group's last
        // member.
        EXPECT_EQ(grid->GetRows(), 8);
        EXPECT_EQ(grid->GetTextMatrix(0, 2), "Value");
        EXPECT_EQ(grid->GetTextMatrix(7, 0), "Separator");

        // Name column and header row: no edit box.
        ClickCell(grid, 3, 0);
        EXPECT_FALSE(edit->isVisible());
        ClickCell(grid, 0, 2);
        EXPECT_FALSE(edit->isVisible());

        // The value of "Column Spaces" (row 6) opens the edit box over it.
        ClickCell(grid, 6, 2);
        ASSERT_TRUE(edit->isVisible());
        EXPECT_EQ(edit->text(), "8");
        // The cell is mapped to window coordinates to be compared with the edit box's geometry.
        // Two pixels of total offset are allowed for frames and grid lines.
        const QRect cell(grid->mapTo(window, grid->CellRectPixels(6, 2).topLeft()),
                         grid->CellRectPixels(6, 2).size());
        EXPECT_LE((edit->geometry().topLeft() - cell.topLeft()).manhattanLength(), 2);
        edit->setText("14");
        grid->setFocus(); // the edit box loses the focus
        EXPECT_FALSE(edit->isVisible());
        EXPECT_EQ(grid->GetTextMatrix(6, 2), "14");

        // To the Plot group and back; nothing reached the application yet.
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == ">>")
                button->click();
        EXPECT_EQ(window->windowTitle(), "Plot");
        EXPECT_EQ(grid->GetTextMatrix(1, 0), "Plot Text Scale");
        EXPECT_EQ(m_app->context.m_parameters[PARAM_COLUMN_SPACES].m_intValue, 8);

        // Enter hands the values over and the editor stays open.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Sent to the grid, which has the focus, so the key has to find its way from there to the
        // editor's OnEnter.
        QApplication::sendEvent(grid, &enter);
        EXPECT_EQ(m_app->context.m_parameters[PARAM_COLUMN_SPACES].m_intValue, 14);
        EXPECT_EQ(m_app->context.m_columnSpaces, 8);
        EXPECT_TRUE(window->isVisible());
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == "Ok")
                button->click();
    });
    // Returns once the queued steps have clicked Ok, and only then are the applied and saved
    // values checked.
    EXPECT_EQ(editor.DoModal(), DialogObject::IdOk);
    EXPECT_EQ(m_app->context.m_columnSpaces, 14);
    EXPECT_EQ(NewApp()->context.m_parameters[PARAM_COLUMN_SPACES].m_intValue, 14);
}

TEST_F(ParameterEditorTest, EveryTextFitsItsColumn) {
    CParameterEditor editor(*m_app);
    QTimer::singleShot(0, [&] {
        CMSFlexGrid* grid = editor.Grid();
        const QFontMetrics metrics(grid->font());
        // Group 0 is shown first and OnNextGroup runs after each pass, so the grid always shows
        // the group being measured. The extra call after the last group changes nothing, since
        // paging stops there.
        for (int group = 0; group < CParameterEditor::kGroupCount; ++group) {
            for (int row = 0; row < grid->GetRows(); ++row) {
                for (int col = 0; col < grid->columnCount(); ++col) {
                    const QString text = QString::fromStdString(grid->GetTextMatrix(row, col));
                    // Strictly less, so a text exactly as wide as its column already fails. Row 0
                    // is included, which covers the headings.
                    EXPECT_LT(metrics.horizontalAdvance(text), grid->columnWidth(col))
                        << editor.Title() << ": " << text.toStdString();
                }
            }
            editor.OnNextGroup();
        }
        // The table is never narrower than its columns.
        int total = 0;
        for (int col = 0; col < grid->columnCount(); ++col)
            total += grid->columnWidth(col);
        EXPECT_GE(grid->viewport()->width(), total);
        // Ends the modal loop, without which DoModal would not return. Rejecting the window is
        // what gives IdCancel below.
        editor.Window()->reject();
    });
    EXPECT_EQ(editor.DoModal(), DialogObject::IdCancel);
}

} // namespace
