#include "views/PlotPrint.h"

#include "tests/platform/TempDir.h"
#include "tests/support/QtTestApplication.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <regex>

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

} // namespace
