/*
 * Fills a small dialog with three version texts and a maker line. BuildWindow creates empty labels
 * carrying the object names "version", "revision" and "library"; OnInitDialog copies the texts
 * from the application into members and writes them into the labels it finds by those names. The
 * labels therefore have to exist before OnInitDialog runs, and the names in both methods must
 * match.
 */
#include "app/AboutDlg.h"

#include "app/VardexApp.h"
#include "kestrin/Kestrin.h"
#include "platform/Numbers.h"
#include "platform/ProgramIdentity.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(CVardexApp& app) : DialogObject("About Vardex"), m_app(app) {}

bool CAboutDlg::OnInitDialog() {
    m_versionText = m_app.context.m_versionText;
    m_revisionText = m_app.titles.m_revisionText;
    // Two decimals are kept, so a library version of 1.34 reads "DLL v1.34" and 2 reads "DLL
    // v2.00".
    m_libraryText = numbers::Format("DLL v%0.2f", static_cast<double>(m_app.titles.m_libraryVersion));
    const auto set = [this](const char* name, const std::string& text) {
        // A name without a matching label is passed over silently, so a misspelt name shows up
        // only as an empty line.
        if (auto* label = Window()->findChild<QLabel*>(name))
            label->setText(QString::fromStdString(text));
    };
    set("version", m_versionText);
    set("revision", m_revisionText);
    set("library", m_libraryText);
    return true;
}

void CAboutDlg::OnOK() {
    // The library's own check that it is loaded; its answer is not needed.
    (void)fnKestrin();
    EndDialog(IdOk);
}

void CAboutDlg::BuildWindow(QDialog& window) {
    auto* layout = new QHBoxLayout(&window);
    auto* picture = new QLabel(&window);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        picture->setPixmap(icon.pixmap(32, 32));
    layout->addWidget(picture, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout();
    for (const char* name : {"version", "revision", "library"}) {
        auto* label = new QLabel(&window);
        label->setObjectName(name);
        texts->addWidget(label);
    }
    texts->addWidget(new QLabel(identity::kMaker, &window));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &window);
    // The button goes through OnOK rather than closing the window directly, so the library call
    // there runs before the dialog ends.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, [this] { OnOK(); });
    texts->addWidget(buttons);
    layout->addLayout(texts);
}
