// The text pane drawn offscreen: the rows it chooses at the cursor, what it
// tells the plots, and where its two blocks stand.
#include "views/AsciiView.h"

#include "datafiles/JobHeader.h"
#include "platform/MessageSink.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/QuietLogSetUp.h"
#include "tests/support/RecordFixtures.h"
#include "tests/views/FakeViewHost.h"
#include "toolmodel/UnitTables.h"
#include "views/TextRows.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"
#include "views/ViewHost.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class SilentSink : public MessageSink {
public:
    int AddMessage(int, MessageKind, unsigned, const std::string&, bool, bool, bool,
                   const std::string&) override {
        return 0;
    }
};

using FakeHost = FakeViewHost<SilentSink>;

// The first column is the time, so a record has one channel fewer than columns: rows of four
// values get the names C0 to C2.
void Fill(DataFileRecord& record, const std::vector<std::vector<float>>& rows) {
    testrecords::FillRows(record, rows);
    record.timeName = "Time";
    for (int c = 0; c + 1 < record.columnCount; ++c)
        record.channelName[size_t(c)] = "C" + std::to_string(c);
}

constexpr int kPaneWidth = 600; // six pixels a character at the default scale

class AsciiViewTest : public ::testing::Test {
protected:
    // The Qt application must exist before any widget is made. The records are filled but not
    // marked as loaded, so each test chooses its blocks through LoadTime() and LoadDepth().
    void SetUp() override {
        qttest::EnsureQtApplication();
        m_timeView = std::make_unique<CVardexView>(m_host.logs, m_host.view);
        m_depthView = std::make_unique<CVardexDepthView>(m_host.logs, m_host.view);
        m_textPane = std::make_unique<CAsciiView>(m_host.logs, m_host.view);
        m_host.units.mask = UNITS_SECONDS;
        m_textPane->SetHost(&m_host);
        m_textPane->SetViews(m_timeView.get(), m_depthView.get());
        // The posts to the plots are replaced by counters, so a test can tell how many times a
        // paint announced its marks.
        m_textPane->m_postTimeMarks = [this] { ++m_timePosts; };
        m_textPane->m_postDepthMarks = [this] { ++m_depthPosts; };
        m_textPane->resize(kPaneWidth, 120);
        QuietLogSetUp edit(m_host.logs);
        Fill(edit.Time().record, {{0, 1, 2, 3}, {10, 4, 5, 6}, {20, 7, 8, 9}, {30, 10, 11, 12}});
        Fill(edit.Depth().record, {{0, 100, 1}, {10, 110, 2}});
    }
    void LoadTime() {
        QuietLogSetUp edit(m_host.logs);
        edit.Time().loaded = 1;
        edit.Time().channelCount = 3;
    }
    void LoadDepth() {
        QuietLogSetUp edit(m_host.logs);
        edit.Depth().loaded = 1;
    }
    // Grabbing runs a real paint, with its side effects: it chooses the rows, moves the old ones
    // to the previous ones and posts the marks. Call it once for each paint a test means to count.
    QImage Paint() { return m_textPane->grab().toImage(); }
    static bool Blue(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(Qt::blue); }
    static int DarkPixels(const QImage& image, int top, int bottom) {
        int dark = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += image.pixelColor(x, y).lightness() < 128;
        return dark;
    }
    // The expected width comes from the same RowLine() text, so a change of column format does not
    // break the pixel checks; callers multiply by six pixels a character.
    int RowChars(const DataFileRecord& record, const PlotState& axis, int channels, bool depth, int row) {
        return int(textrows::RowLine({&record, &axis, channels, depth}, row, m_host.units, 0).size());
    }

    // The host is declared first and so destroyed last, because the views hold references to its
    // logs and view state. The text pane goes before the two plots it points to.
    FakeHost m_host;
    std::unique_ptr<CVardexView> m_timeView;
    std::unique_ptr<CVardexDepthView> m_depthView;
    std::unique_ptr<CAsciiView> m_textPane;
    int m_timePosts = 0;
    int m_depthPosts = 0;
};

// The records do hold rows here; it is the missing loaded flags that keep the pane empty and leave
// the cursor at its initial 1.0.
TEST_F(AsciiViewTest, NothingLoadedDrawsNothingAndPostsNothing) {
    const QImage image = Paint();
    EXPECT_EQ(DarkPixels(image, 0, image.height()), 0);
    EXPECT_EQ(m_timePosts + m_depthPosts, 0);
    EXPECT_FALSE(m_textPane->HasTimeRow() || m_textPane->HasDepthRow());
    EXPECT_DOUBLE_EQ(m_host.view.CursorTime(), 1.0);
}

TEST_F(AsciiViewTest, OnlyDepthDataStartsTheDepthBlockAtTheLeft) {
    LoadDepth();
    // The depth rows stand at times 0 and 10; 7 is nearer to 10, so the second row is chosen.
    m_host.view.SetCursor(7.0, 1);
    const QImage image = Paint();
    EXPECT_EQ(m_textPane->m_textWidth, 0);
    EXPECT_TRUE(m_textPane->HasDepthRow());
    EXPECT_FALSE(m_textPane->HasTimeRow());
    EXPECT_EQ(m_depthPosts, 1);
    EXPECT_EQ(m_timePosts, 0);
    EXPECT_TRUE(m_depthView->m_showTextMarks);
    EXPECT_FALSE(m_timeView->m_showTextMarks);
    EXPECT_FLOAT_EQ(m_textPane->m_depthRowTime, 10.0f);
    // For a depth record the first value is the depth itself and the channels follow, which is why
    // RowChars() is given two channels below.
    EXPECT_FLOAT_EQ(m_textPane->m_depthRowValues[0], 110.0f);
    EXPECT_FLOAT_EQ(m_textPane->m_depthRowValues[1], 2.0f);
    // The cursor row's highlight starts at x = 10, y = 40.
    EXPECT_TRUE(Blue(image, 10, 41));
    EXPECT_FALSE(Blue(image, 9, 41));
    EXPECT_FALSE(Blue(image, 10, 39));
    // This is the first pixel past the highlight, so the one before it must be blue and this one
    // not.
    const int end = 10 + RowChars(m_host.logs.Depth().record, m_host.logs.DepthAxis(), 2, true, 1) * 6;
    EXPECT_TRUE(Blue(image, end - 1, 41));
    EXPECT_FALSE(Blue(image, end, 41));
}

TEST_F(AsciiViewTest, BothBlocksSideBySideAndThePreviousRowsKept) {
    LoadTime();
    LoadDepth();
    m_host.view.SetCursor(12.0, 1);
    QImage image = Paint();
    EXPECT_EQ(m_timePosts, 1);
    EXPECT_EQ(m_depthPosts, 1);
    EXPECT_TRUE(m_timeView->m_showTextMarks && m_depthView->m_showTextMarks);
    EXPECT_FLOAT_EQ(m_textPane->m_rowTime, 10.0f);
    EXPECT_FLOAT_EQ(m_textPane->m_rowValues[0], 4.0f);
    EXPECT_FLOAT_EQ(m_textPane->m_rowValues[2], 6.0f);
    // The record has three channels, so the slot after them stays zero.
    EXPECT_FLOAT_EQ(m_textPane->m_rowValues[3], 0.0f);
    EXPECT_FLOAT_EQ(m_textPane->m_depthRowTime, 10.0f);
    const int timeChars = RowChars(m_host.logs.Time().record, m_host.logs.TimeAxis(), 3, false, 1);
    EXPECT_EQ(m_textPane->m_textWidth, timeChars * 6);
    // The depth block begins where the time block's text ends, with no gap: at 10 plus
    // m_textWidth.
    const int depthEnd = 10 + m_textPane->m_textWidth +
                         RowChars(m_host.logs.Depth().record, m_host.logs.DepthAxis(), 2, true, 1) * 6;
    EXPECT_TRUE(Blue(image, 10, 41));
    EXPECT_TRUE(Blue(image, 10 + m_textPane->m_textWidth, 41));
    EXPECT_TRUE(Blue(image, depthEnd - 1, 41));
    EXPECT_FALSE(Blue(image, depthEnd, 41));

    // The next paint at a new cursor keeps the rows it replaces; the time
    // data's offset is part of the row time.
    {
        // The inner scope ends the edit before the cursor moves and the pane paints again.
        QuietLogSetUp edit(m_host.logs);
        edit.Time().record.timeOffset = 100.0f;
    }
    // With the offset of 100, cursor 125 is 25 in the record, halfway between rows 20 and 30. The
    // earlier row is taken and shown as 120.
    m_host.view.SetCursor(125.0, 1);
    Paint();
    EXPECT_FLOAT_EQ(m_textPane->m_prevRowTime, 10.0f);
    EXPECT_FLOAT_EQ(m_textPane->m_prevRowValues[0], 4.0f);
    EXPECT_FLOAT_EQ(m_textPane->m_rowTime, 120.0f);
    EXPECT_FLOAT_EQ(m_textPane->m_rowValues[0], 7.0f);
    // The cursor is now past the last depth row, so the row at 10 stays chosen and is both the
    // previous and the current one. The marks are posted again all the same.
    EXPECT_FLOAT_EQ(m_textPane->m_prevDepthRowTime, 10.0f);
    EXPECT_FLOAT_EQ(m_textPane->m_depthRowTime, 10.0f);
    EXPECT_EQ(m_timePosts, 2);
    EXPECT_EQ(m_depthPosts, 2);
}

// The header lines lie above y = 40 and the cursor row starts there. At height 70 nothing may be
// drawn from y = 56 down; at 100 the same strip holds text.
TEST_F(AsciiViewTest, ALowPaneShowsTheHeaderLinesAndTheCursorRowOnly) {
    LoadTime();
    m_textPane->resize(kPaneWidth, 70);
    QImage image = Paint();
    EXPECT_GT(DarkPixels(image, 10, 40), 0);
    EXPECT_EQ(DarkPixels(image, 56, 70), 0);
    m_textPane->resize(kPaneWidth, 100);
    image = Paint();
    EXPECT_GT(DarkPixels(image, 56, 70), 0);
}

TEST_F(AsciiViewTest, TheTimePlotsMarksCommandFeedsACollectingTimeSelector) {
    std::vector<float> fed;
    m_timeView->m_picking.textCursorTime = [&fed](float time) { fed.push_back(time); };
    m_host.view.SetCursor(17.5, 1);
    // Before the pane has drawn there are no marks, and nothing to feed.
    m_timeView->OnTextCursorMarks();
    EXPECT_TRUE(fed.empty());
    LoadTime();
    Paint();
    ASSERT_TRUE(m_timeView->m_showTextMarks);
    m_timeView->OnTextCursorMarks();
    // The selector gets the cursor's own time, 17.5, not the time of a row, which would be 10 or
    // 20.
    EXPECT_EQ(fed, std::vector<float>{17.5f});
}

} // namespace
