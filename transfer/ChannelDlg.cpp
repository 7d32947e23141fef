/*
 * Keeps an OFF and an ON list of channel names as plain vectors and lets a window edit them
 * through moves. FillLists builds both from the offered channels, the earlier choice and the
 * session file; Commit writes the result back to the last two. The window is a view: each move
 * first stores its selections, then changes the vectors, then reloads both widgets. The list logic
 * works without a window, because LoadControls and StoreControls do nothing when there is none.
 */
#include "transfer/ChannelDlg.h"

#include "platform/TaggedSections.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

namespace {

// The casts to unsigned char are needed because tolower is undefined for negative char values,
// which non-ASCII letters can produce.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Removes the first entry equal to text without regard to case.
bool EraseFirstLike(std::vector<std::string>& list, const std::string& text) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const std::string& entry) { return SameIgnoringCase(entry, text); });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// An invalid selection, including -1, changes nothing. With entry 2 of four selected, that entry
// goes to the end of the other list and the selection becomes 1; entry 0 leaves the selection at
// 0, and emptying the list gives -1.
void MoveOne(std::vector<std::string>& from, int& selection, std::vector<std::string>& to) {
    if (selection < 0 || selection >= int(from.size()))
        return;
    to.push_back(from[size_t(selection)]);
    from.erase(from.begin() + selection);
    selection = from.empty() ? -1 : std::max(selection - 1, 0);
}

// The receiving list's selection needs no change, since entries are added behind it and its index
// still names the same entry.
void MoveEvery(std::vector<std::string>& from, int& selection, std::vector<std::string>& to) {
    to.insert(to.end(), from.begin(), from.end());
    from.clear();
    selection = -1;
}

} // namespace

CChannelDlg::CChannelDlg() : DialogObject("Channel Selection") {}

std::string CChannelDlg::WithoutBlanks(const std::string& name) {
    std::string out;
    for (char c : name)
        if (c != ' ')
            out += c;
    return out;
}

void CChannelDlg::FillLists() {
    m_offList.clear();
    m_onList.clear();
    m_offSelection = m_onSelection = -1;
    for (const Channel& channel : m_channels)
        if (channel.flagText.find('1') != std::string::npos)
            m_offList.push_back(channel.longName);

    // Names chosen earlier go ON even when the current string does not offer them. Each one
    // removes a single OFF entry, so of two channels with the same long name one stays OFF.
    for (const std::string& name : m_selectedChannels) {
        m_onList.push_back(name);
        EraseFirstLike(m_offList, name);
    }

    std::vector<std::string> section;
    // Without a readable section the lists stand as built from the earlier choice.
    if (tagged::ReadSection(m_sessionPath, kStartTag, kEndTag, section) != tagged::SectionRead)
        return;
    // The session holds names without blanks, so OFF entries are stripped before comparing. This
    // comparison respects case, unlike the one above, and moves every OFF entry that matches.
    for (const std::string& name : section) {
        for (size_t i = 0; i < m_offList.size();) {
            if (WithoutBlanks(m_offList[i]) != name) {
                ++i;
                continue;
            }
            m_onList.push_back(m_offList[i]);
            // The index stays where it is after an erase, because the next entry has moved into
            // this place.
            m_offList.erase(m_offList.begin() + std::ptrdiff_t(i));
        }
    }
}

void CChannelDlg::MoveSelectedOn() {
    MoveOne(m_offList, m_offSelection, m_onList);
}

void CChannelDlg::MoveSelectedOff() {
    MoveOne(m_onList, m_onSelection, m_offList);
}

void CChannelDlg::MoveAllOn() {
    MoveEvery(m_offList, m_offSelection, m_onList);
}

void CChannelDlg::MoveAllOff() {
    MoveEvery(m_onList, m_onSelection, m_offList);
}

bool CChannelDlg::Commit() {
    m_selectedChannels = m_onList;

    // The section is read again and edited rather than replaced, which is how names belonging to
    // other tool strings survive. If it cannot be read, the update starts from an empty one.
    std::vector<std::string> section;
    if (tagged::ReadSection(m_sessionPath, kStartTag, kEndTag, section) != tagged::SectionRead)
        section.clear();
    // OFF names are removed before ON names are added. If the same name is in both lists, it
    // therefore ends up in the section.
    for (const std::string& entry : m_offList)
        std::erase(section, WithoutBlanks(entry));
    for (const std::string& entry : m_onList) {
        const std::string name = WithoutBlanks(entry);
        // Names already present keep their position and are not added a second time.
        if (std::find(section.begin(), section.end(), name) == section.end())
            section.push_back(name);
    }
    return tagged::SaveSessionSection(m_sessionPath, kStartTag, kEndTag, section) == 0;
}

void CChannelDlg::OnOK() {
    // Brings the window's state in before committing. The result of Commit is not used, so the
    // dialog closes with OK even when the session file could not be written.
    StoreControls();
    Commit();
    EndDialog(IdOk);
}

void CChannelDlg::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new QGridLayout();
    m_offWidget = new QListWidget(&window);
    m_offWidget->setObjectName("offList");
    m_onWidget = new QListWidget(&window);
    m_onWidget->setObjectName("onList");
    grid->addWidget(new QLabel("OFF Channels", &window), 0, 0);
    grid->addWidget(new QLabel("    ON Channels", &window), 0, 2);
    grid->addWidget(m_offWidget, 1, 0);
    grid->addWidget(m_onWidget, 1, 2);

    auto* moves = new QVBoxLayout();
    // Makes one move button. The click handler captures the member pointer by value because it
    // runs long after this function has returned, and using the window as context ends the
    // connection when the window is destroyed.
    auto button = [&](const char* text, const char* name, void (CChannelDlg::*move)()) {
        auto* b = new QPushButton(text, &window);
        b->setObjectName(name);
        // Keeps Enter from triggering a move button through Qt's auto-default behaviour.
        b->setAutoDefault(false);
        moves->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, &window, [this, move] {
            StoreControls();
            (this->*move)();
            LoadControls();
        });
    };
    button(">", "moveOn", &CChannelDlg::MoveSelectedOn);
    button("<", "moveOff", &CChannelDlg::MoveSelectedOff);
    button(">>", "moveAllOn", &CChannelDlg::MoveAllOn);
    button("<<", "moveAllOff", &CChannelDlg::MoveAllOff);
    grid->addLayout(moves, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(NewOkCancelButtons(window));

    // A double-click moves the entry clicked, as ">" or "<" would.
    QObject::connect(m_offWidget, &QListWidget::itemDoubleClicked, &window, [this](QListWidgetItem* item) {
        StoreControls();
        // Must follow StoreControls, which overwrites both selections with what the widgets
        // report.
        m_offSelection = m_offWidget->row(item);
        MoveSelectedOn();
        LoadControls();
    });
    QObject::connect(m_onWidget, &QListWidget::itemDoubleClicked, &window, [this](QListWidgetItem* item) {
        StoreControls();
        m_onSelection = m_onWidget->row(item);
        MoveSelectedOff();
        LoadControls();
    });
}

bool CChannelDlg::OnInitDialog() {
    // The vectors must be filled before LoadControls copies them into the widgets.
    FillLists();
    LoadControls();
    return true;
}

void CChannelDlg::LoadControls() {
    if (!HasWindow())
        return;
    auto fill = [](QListWidget* widget, const std::vector<std::string>& entries, int selection) {
        widget->clear();
        for (const std::string& entry : entries)
            widget->addItem(QString::fromStdString(entry));
        // Has to come after the items are added, as clearing the widget drops its current row; -1
        // leaves no row current.
        widget->setCurrentRow(selection);
    };
    fill(m_offWidget, m_offList, m_offSelection);
    fill(m_onWidget, m_onList, m_onSelection);
}

bool CChannelDlg::StoreControls() {
    if (!HasWindow())
        return true;
    // The lists only change through the moves; the window holds the
    // selections.
    auto selected = [](QListWidget* widget) {
        const QListWidgetItem* item = widget->currentItem();
        // Qt can have a current item that is not selected; that counts as no selection, so ">" and
        // "<" then move nothing.
        return item && item->isSelected() ? widget->currentRow() : -1;
    };
    m_offSelection = selected(m_offWidget);
    m_onSelection = selected(m_onWidget);
    return true;
}
