/*
 * Shows the entries CMessagesWindow has listed in a grid of time, type and text, above a read-only
 * box with the detail of one entry. BuildWindow makes the widgets and OnInitDialog then fills them
 * from the message lists, so entries listed later are not in the grid. The box and m_detailText,
 * which belongs to CMessagesWindow, are kept in step: a click on a row rewrites that text and
 * reloads the box from it.
 */
#include "app/MessagesWindowDlg.h"

#include "app/MessagesWindow.h"
#include "platform/Grid.h"

#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kColumnWidths[3] = {800, 1200, 4440}; // twips

} // namespace

CMessagesWindowDlg::CMessagesWindowDlg(CMessagesWindow& messages)
    : DialogObject("Messages"), m_messages(messages) {}

void CMessagesWindowDlg::BuildWindow(QDialog& window) {
    m_grid = new CMSFlexGrid(&window);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_detail = new QTextEdit(&window);
    m_detail->setObjectName(QStringLiteral("detail"));
    m_detail->setReadOnly(true);

    // Both buttons only close the window.
    auto* accept = new QPushButton(QStringLiteral("Aceptar"), &window);
    accept->setObjectName(QStringLiteral("accept"));
    accept->setDefault(true);
    auto* exit = new QPushButton(QStringLiteral("Exit"), &window);
    exit->setObjectName(QStringLiteral("exit"));
    // The window is the context object of these connections, so Qt drops the handlers when it is
    // destroyed.
    QObject::connect(accept, &QPushButton::clicked, &window, [this] { OnOK(); });
    QObject::connect(exit, &QPushButton::clicked, &window, [this] { OnCancel(); });
    QObject::connect(m_grid, &CMSFlexGrid::Click, &window, [this] { OnGridClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(accept);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(m_grid, 3);
    layout->addWidget(m_detail, 1);
    layout->addLayout(buttons);
    window.resize(520, 420);
}

bool CMessagesWindowDlg::OnInitDialog() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::SansSerif);
    m_detail->setFont(font);
    // Room for five lines of a message: a two-line error reads without
    // scrolling.
    const int margins = 2 * (m_detail->frameWidth() + int(m_detail->document()->documentMargin()));
    m_detail->setMinimumHeight(5 * QFontMetrics(font).lineSpacing() + margins);

    // The shortest list sets the row count, so one index is valid in all three.
    const size_t entries =
        std::min({m_messages.m_times.size(), m_messages.m_types.size(), m_messages.m_texts.size()});
    m_grid->SetRedraw(false);
    m_grid->SetCols(3);
    // Row 0 holds the titles: three entries make four rows, and entry 0 stands in row 1.
    m_grid->SetRows(static_cast<int>(entries) + 1);
    m_grid->SetFixedRows(1);
    for (int col = 0; col < 3; ++col)
        m_grid->SetColWidth(col, kColumnWidths[col]);
    m_grid->SetTextMatrix(0, 0, "Time");
    m_grid->SetTextMatrix(0, 1, "Type");
    m_grid->SetTextMatrix(0, 2, "Message");
    for (size_t i = 0; i < entries; ++i) {
        const int row = static_cast<int>(i) + 1;
        m_grid->SetTextMatrix(row, 0, m_messages.m_times[i]);
        m_grid->SetTextMatrix(row, 1, m_messages.m_types[i]);
        m_grid->SetTextMatrix(row, 2, m_messages.m_texts[i]);
    }
    // The time and the kind of an entry always show whole.
    m_grid->WidenColumnToText(0);
    m_grid->WidenColumnToText(1);
    // The newest entry first in sight.
    if (entries > 0)
        m_grid->SetTopRow(static_cast<int>(entries));
    m_grid->SetRedraw(true);
    LoadControls();
    return true;
}

void CMessagesWindowDlg::LoadControls() {
    m_detail->setPlainText(QString::fromStdString(m_messages.m_detailText));
}

// This overwrites m_detailText with the text in the box, so a change made to it since the last
// LoadControls is lost.
bool CMessagesWindowDlg::StoreControls() {
    m_messages.m_detailText = m_detail->toPlainText().toStdString();
    return true;
}

void CMessagesWindowDlg::OnGridClick() {
    UpdateData(true);
    const int row = m_grid->GetRow();
    // Row 0 is the title row; the detail then stays as it was.
    if (row < 1)
        return;
    // The lines follow the order CMessagesWindow::List uses, so an error with code 158 starts with
    // "ERROR158", then its time, then its text.
    m_messages.m_detailText = m_grid->GetTextMatrix(row, 1) + "\n" + m_grid->GetTextMatrix(row, 0) + "\n" +
                              m_grid->GetTextMatrix(row, 2) + "\n";
    UpdateData(false);
}

// The window owns both widgets as their Qt parent and deletes them, so only the pointers are
// cleared here.
void CMessagesWindowDlg::OnDestroy() {
    m_grid = nullptr;
    m_detail = nullptr;
}
