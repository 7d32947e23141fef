#include "views/PlotPrint.h"

#include "tests/platform/TempDir.h"
#include "tests/support/QtTestApplication.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <vector>

namespace {

int CountPages(const std::string& pdf) {
    const std::regex page("/Type\\s*/Page(?![s])");
    return static_cast<int>(
        std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

class PlotPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        qttest::EnsureQtApplication();
        m_owned = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_owned->setOutputFormat(QPrinter::PdfFormat);
        m_owned->setOutputFileName(QString::fromStdString(m_folder.File("plot.pdf")));
        m_owned->setPageSize(QPageSize(QPageSize::A4));
        m_owned->setPageOrientation(QPageLayout::Landscape);
    }

    TempDir m_folder;
    std::unique_ptr<QPrinter> m_owned;
};

TEST_F(PlotPrintTest, APlotPrintsOnOnePageInHundredthsOfAMillimetre) {
    QRect area;
    QPointF oneInch;
    const bool printed = plotprint::PrintPage(*m_owned, [&](QPainter& painter, const QRect& a) {
        area = a;
        oneInch = painter.transform().map(QPointF(2540.0, 2540.0));
        painter.drawRect(a);
        painter.drawText(a, Qt::AlignCenter, "plot");
    });
    ASSERT_TRUE(printed);
    EXPECT_EQ(CountPages(ReadBytes(m_folder.File("plot.pdf"))), 1);

    // The printable area in 0.01 mm, 10 mm inside each edge, y downwards.
    const QRectF printable = m_owned->pageLayout().paintRect(QPageLayout::Millimeter);
    EXPECT_EQ(area.left(), 1000);
    EXPECT_EQ(area.top(), 1000);
    EXPECT_NEAR(area.right(), printable.width() * 100 - 1000, 20); // within a device pixel or two
    EXPECT_NEAR(area.bottom(), printable.height() * 100 - 1000, 20);
    EXPECT_GT(area.width(), area.height()); // landscape
    EXPECT_NEAR(oneInch.x(), m_owned->logicalDpiX(), 1e-6);
    EXPECT_NEAR(oneInch.y(), m_owned->logicalDpiY(), 1e-6);
}

TEST_F(PlotPrintTest, APreviewLeavesTheMainTitleAsItWas) {
    QWidget mainWindow;
    mainWindow.setWindowTitle("VARDEX QDX V3.0.3 - Orvan Technologies - [run1.LAS]");
    int pagesPainted = 0;
    // Whatever the preview does to the title meanwhile, it is put back.
    auto paint = [&](QPainter&, const QRect&) {
        ++pagesPainted;
        mainWindow.setWindowTitle("Print Preview");
    };
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    plotprint::RunPrintPreview(
        *m_owned, &mainWindow, paint, [&] { return mainWindow.windowTitle(); },
        [&](const QString& title) { mainWindow.setWindowTitle(title); });
    EXPECT_GE(pagesPainted, 1);
    EXPECT_EQ(mainWindow.windowTitle().toStdString(), "VARDEX QDX V3.0.3 - Orvan Technologies - [run1.LAS]");
}

// The grid on paper: a line of separate dots a printer can show, not a
// pattern of single device dots that merges into a solid line.
TEST_F(PlotPrintTest, TheGridPrintsAsDots) {
    constexpr int kDpi = 600;
    QImage page(2400, 40, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(int(kDpi / 0.0254));
    page.setDotsPerMeterY(int(kDpi / 0.0254));
    {
        QPainter painter(&page);
        painter.scale(kDpi / 2540.0, kDpi / 2540.0); // 0.01 mm as on the page
        painter.setPen(plotprint::GridPen(true));
        painter.drawLine(0, 100, 10000, 100); // 100 mm
    }
    const int y = int(std::lround(100 * kDpi / 2540.0));
    std::vector<int> dots;
    std::vector<int> gaps;
    int run = 0;
    bool inDot = false;
    for (int x = 0; x < int(10000 * kDpi / 2540.0) - 2; ++x) {
        const bool dark = qGray(page.pixel(x, y)) < 128;
        if (dark != inDot && run > 0) {
            (inDot ? dots : gaps).push_back(run);
            run = 0;
        }
        inDot = dark;
        ++run;
    }
    ASSERT_GT(dots.size(), 50u);
    // Dots and gaps of a visible fraction of a millimetre (0.15 mm is 3.5
    // dots at 600 dpi); the first and last runs may be cut.
    const double perMm = kDpi / 25.4;
    for (size_t i = 1; i + 1 < dots.size(); ++i)
        EXPECT_GE(dots[i], 0.15 * perMm) << i;
    for (size_t i = 1; i + 1 < gaps.size(); ++i)
        EXPECT_GE(gaps[i], 0.3 * perMm) << i;
    // On the screen the grid stays a one-pixel dotted line.
    const QPen screen = plotprint::GridPen(false);
    EXPECT_TRUE(screen.isCosmetic());
    EXPECT_EQ(screen.style(), Qt::DotLine);
}

} // namespace
