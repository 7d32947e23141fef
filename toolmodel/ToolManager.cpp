/*
 * Keeps the defined tool string in three forms and carries it between them: m_toolNames for the
 * owners, m_stringList for editing, and m_structHead with the catalogue's data for the sketch.
 * SetToolString goes from names to nodes, FillLists from nodes to entries, RebuildStructures from
 * edited entries back to nodes, and ConfirmString from entries to names. The handlers that move,
 * add or remove an entry first copy the selected rows into the selection members, then call the
 * operation that works on them; an edit ends in Edited, which rebuilds the nodes and refreshes the
 * window.
 */
#include "toolmodel/ToolManager.h"

#include <QCursor>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cctype>

#include "platform/InputFile.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/SingleValueInput.h"
#include "platform/TaggedSections.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "toolmodel/ProgramFile.h"

namespace {

constexpr unsigned kCatalogueMissingText = 137;
constexpr unsigned kFileNotOpenedText = 135;
constexpr unsigned kNotProgramFileText = 141;
// The scroll bar counts in thousandths of the overflow, so its range stays the same whatever the
// length of the string.
constexpr int kThumbRange = 1000;
constexpr size_t kFirstLineLength = 239;

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // The casts are needed because tolower is undefined for negative char values other
               // than EOF.
               return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
           });
}

bool LessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower((unsigned char)x) < std::tolower((unsigned char)y);
    });
}

// The list must already be in LessNoCase order for the search to work. A text equal to one in the
// list goes behind it; duplicates are kept.
void InsertSorted(std::vector<std::string>& list, const std::string& text) {
    list.insert(std::upper_bound(list.begin(), list.end(), text, LessNoCase), text);
}

// Dialog units of the template to pixels (8-point shell font).
QRect Units(int x, int y, int w, int h) {
    return DialogUnits(x, y, w, h);
}

} // namespace

CToolManager::CToolManager(MessageSink& messages, std::string programFolder, std::string outputFolder)
    : DialogObject("ToolString Manager"), m_cataloguePath(programFolder + "/ToolList.txt"),
      m_outputFolder(std::move(outputFolder)), m_messages(messages) {
    // The sketch reads the list through this pointer. It stays good because the list is a member:
    // assigning to it or clearing it changes the contents, not the address.
    m_sketch.m_structHeadRef = &m_structHead;
}

void CToolManager::PostCatalogueMissing(int code) {
    m_messages.PostError(code, kCatalogueMissingText, inputfile::Said(m_cataloguePath, m_catalogueFailure),
                         "Message");
}

const ToolCatalogue* CToolManager::Catalogue(int failureCode) {
    if (!m_catalogueHeld) {
        m_catalogue = ToolCatalogue::Load(m_cataloguePath, &m_catalogueFailure);
        // While the window is open a failed read is held too: later calls post the error again
        // without touching the file. Outside the window the flag stays false, so the next call
        // replaces m_catalogue, and a pointer returned earlier must not be used after it.
        m_catalogueHeld = m_windowOpen;
    }
    if (!m_catalogue) {
        PostCatalogueMissing(failureCode);
        return nullptr;
    }
    return &*m_catalogue;
}

// ---------------------------------------------------------------------------
// The structure list

void CToolManager::SetToolString(const std::vector<std::string>& namesAndSerials) {
    m_structHead.clear();
    m_toolNames.clear();
    // Steps over the serials. An odd count leaves the last name without one, and the bound check
    // below then keeps the code its node got from the catalogue.
    for (size_t i = 0; i < namesAndSerials.size(); i += 2)
        m_toolNames.push_back(namesAndSerials[i]);
    ReadToolStructures();
    // Each serial goes to the node of its own name; a name the catalogue
    // lacks takes its serial with it.
    for (ToolStructNode& node : m_structHead) {
        // For A, 5, B, 7 with no block for A, the only node is B with entryIndex 1, so its serial
        // is read at 1 * 2 + 1 = 3, which is the 7.
        const size_t at = size_t(node.entryIndex) * 2 + 1;
        if (node.entryIndex >= 0 && at < namesAndSerials.size())
            node.SetSerial(uint32_t(numbers::ParseLong(namesAndSerials[at], nullptr, 0)));
    }
}

// The old nodes go first, so a missing catalogue leaves an empty string and not the previous one.
// The catalogue is asked for before the names are checked, so its absence is posted even when
// there are no names. A result of 1 does not mean that every name found a block.
int CToolManager::ReadToolStructures() {
    m_structHead.clear();
    const ToolCatalogue* catalogue = Catalogue(618);
    if (!catalogue)
        return 0;
    if (m_toolNames.empty())
        return 0;
    m_structHead = catalogue->FirstBlocksContaining(m_toolNames);
    m_sketch.m_scrollOffset = 0;
    return 1;
}

bool CToolManager::HasToolAddress(int address) const {
    if (address == 255)
        address = 251;
    // Only the low 8 bits of a node's address are compared; the bits above them do not prevent a
    // match.
    return std::any_of(m_structHead.begin(), m_structHead.end(),
                       [&](const ToolStructNode& node) { return int(node.address & 0xFF) == address; });
}

// Looks the entries up by exact tag, unlike ReadToolStructures, which accepts a tag that contains
// the name. An entry without a block stays in m_stringList but gets no node. The nodes are made
// anew, so anything set on the old ones, such as the offsets from ConfirmString, is lost.
void CToolManager::RebuildStructures() {
    const ToolCatalogue* catalogue = Catalogue(617);
    m_structHead.clear();
    if (m_stringList.empty() || !catalogue)
        return;
    std::vector<std::string> names;
    for (const StringEntry& entry : m_stringList)
        names.push_back(entry.text);
    m_structHead = catalogue->BlocksByTag(names);
    // The serial goes above the six kind bits: serial 5 on a catalogue code of 3 gives 5 * 64 + 3
    // = 323. entryIndex leads to the right entry even when an earlier one has no node or a tag
    // gave two.
    for (ToolStructNode& node : m_structHead)
        node.code |= uint32_t(m_stringList[size_t(node.entryIndex)].serial) << ToolStructNode::kSerialShift;
    m_sketch.m_scrollOffset = 0;
}

std::vector<std::string> CToolManager::ToolStringEntries() const {
    std::vector<std::string> entries;
    for (size_t i = 0; i < m_toolNames.size(); ++i) {
        // Matched by entryIndex and not by position, since after ReadToolStructures a name without
        // a block has no node and the later nodes move up.
        const auto node = std::find_if(m_structHead.begin(), m_structHead.end(),
                                       [&](const ToolStructNode& n) { return n.entryIndex == int(i); });
        entries.push_back(m_toolNames[i]);
        entries.push_back(numbers::Format("%i", node == m_structHead.end() ? 0 : int(node->Serial())));
    }
    return entries;
}

void CToolManager::FillLists() {
    m_stringList.clear();
    m_availableList.clear();
    m_accessoryList.clear();
    // The old row numbers mean nothing in the refilled lists, so no selection survives.
    m_stringSelection = m_availableSelection = m_accessorySelection = -1;
    const ToolCatalogue* catalogue = Catalogue(616);
    // The entries come from the nodes and are filled even without a catalogue. In that case the
    // tool and accessory lists stay empty and the channel lists keep their former contents.
    for (const ToolStructNode& node : m_structHead)
        m_stringList.push_back({node.name, int(node.Serial())});
    if (!catalogue)
        return;
    for (const std::string& tool : catalogue->m_tools) {
        // A prefix is enough, because an entry named by its tag can be longer than the tool's
        // name: an entry "ABC" keeps the tool "ab" out of the available list.
        const bool inString =
            std::any_of(m_stringList.begin(), m_stringList.end(),
                        [&](const StringEntry& e) { return StartsWithNoCase(e.text, tool); });
        if (!inString)
            InsertSorted(m_availableList, tool);
    }
    for (const std::string& accessory : catalogue->m_accessories)
        InsertSorted(m_accessoryList, accessory);
    m_channelNames = catalogue->m_channelNames;
    m_channelOffsets = catalogue->m_channelOffsets;
}

// ---------------------------------------------------------------------------
// Editing

void CToolManager::MoveIn() {
    if (m_availableSelection < 0 || m_availableSelection >= int(m_availableList.size()))
        return;
    // The new entry goes to the lower end with serial 0. The text is copied before the erase below
    // removes its source, and taking the tool off the list keeps it from being added twice.
    m_stringList.push_back({m_availableList[size_t(m_availableSelection)], 0});
    m_availableList.erase(m_availableList.begin() + m_availableSelection);
    m_availableSelection = -1;
    Edited();
}

// The accessory is copied and stays in its list, so it can be added again. Only its selection is
// dropped, so another one needs a new choice.
void CToolManager::AddAccessory(bool onTop) {
    if (m_accessorySelection < 0 || m_accessorySelection >= int(m_accessoryList.size()))
        return;
    const StringEntry entry{m_accessoryList[size_t(m_accessorySelection)], 0};
    m_stringList.insert(onTop ? m_stringList.begin() : m_stringList.end(), entry);
    m_accessorySelection = -1;
    Edited();
}

void CToolManager::MoveOut() {
    if (m_stringSelection < 0 || m_stringSelection >= int(m_stringList.size()))
        return;
    // The head stays in every string.
    const std::string text = m_stringList[size_t(m_stringSelection)].text;
    if (Contains(text, "DALK"))
        return;
    m_stringList.erase(m_stringList.begin() + m_stringSelection);
    m_stringSelection = -1;
    // An accessory never left its own list (it may be added many times):
    // it is no tool to offer among the tools.
    const bool accessory =
        std::find(m_accessoryList.begin(), m_accessoryList.end(), text) != m_accessoryList.end();
    // Entries that begin with "**" are not offered as tools either, even when the accessory list
    // lacks them.
    if (!accessory && text.rfind("**", 0) != 0)
        InsertSorted(m_availableList, text);
    Edited();
}

// True means that a section with entries was read and has replaced the string, even if the
// catalogue then had no block for some of the names. A missing, unreadable or empty section leaves
// everything as it was.
bool CToolManager::LoadSessionString(const std::string& sessionPath) {
    std::vector<std::string> session;
    if (tagged::ReadSection(sessionPath, programfile::kToolStringStart, programfile::kToolStringEnd,
                            session) != tagged::SectionRead ||
        session.empty())
        return false;
    SetToolString(session);
    return true;
}

bool CToolManager::SaveSessionString(const std::string& sessionPath) const {
    return tagged::SaveSessionSection(sessionPath, programfile::kToolStringStart, programfile::kToolStringEnd,
                                      ToolStringEntries()) == 0;
}

void CToolManager::MoveUp() {
    const int s = m_stringSelection;
    if (s <= 0 || s >= int(m_stringList.size()))
        return;
    // Only a "*" entry may stand above the head.
    if (!Contains(m_stringList[size_t(s) - 1].text, "DALK") || Contains(m_stringList[size_t(s)].text, "*")) {
        std::swap(m_stringList[size_t(s)], m_stringList[size_t(s) - 1]);
        m_stringSelection = s - 1;
    }
    Edited();
}

void CToolManager::MoveDown() {
    const int s = m_stringSelection;
    if (s < 0 || s + 1 >= int(m_stringList.size()))
        return;
    // The mirror of MoveUp: the head sinks only below an entry with a "*", while any other entry
    // may move down freely.
    if (!Contains(m_stringList[size_t(s)].text, "DALK") || Contains(m_stringList[size_t(s) + 1].text, "*")) {
        std::swap(m_stringList[size_t(s)], m_stringList[size_t(s) + 1]);
        m_stringSelection = s + 1;
    }
    Edited();
}

void CToolManager::SetSerialNumber(int serial) {
    if (m_stringSelection >= 0 && m_stringSelection < int(m_stringList.size()))
        m_stringList[size_t(m_stringSelection)].serial = serial;
    Edited();
}

// The offsets are running remainders of the total length. Lengths of 100, 200 and 50 from the top
// give a total of 350 and offsets of 250, 50 and 0. The names come from the entries and not from
// the nodes, so an entry without a block is kept in m_toolNames.
void CToolManager::ConfirmString() {
    float total = 0.0f;
    for (const ToolStructNode& node : m_structHead)
        total += node.length;
    for (ToolStructNode& node : m_structHead) {
        total -= node.length;
        node.bottomOffset = total;
    }
    m_toolNames.clear();
    for (const StringEntry& entry : m_stringList)
        m_toolNames.push_back(entry.text);
}

bool CToolManager::LoadFromPrg(const std::string& path) {
    TextFileReader file;
    std::string line;
    if (!file.Open(path, tagged::kMaxFileBytes)) {
        m_messages.PostError(619, kFileNotOpenedText, inputfile::Said(path, file.Failure()), "Message");
        return false;
    }
    file.ReadLine(line);
    file.Close();
    // The marker must begin and end within the first 239 characters of the first line. Nothing has
    // been changed up to here, so a refused file leaves the current string alone.
    if (line.substr(0, kFirstLineLength).find("DALK Configuration File") == std::string::npos) {
        m_messages.PostError(620, kNotProgramFileText, {}, "Message");
        return false;
    }
    std::vector<std::string> entries;
    // ReadSection opens the file by its path itself, which is why the reader above is already
    // closed. A file without the section keeps the current string and still counts as loaded,
    // while a section read without entries empties it.
    if (tagged::ReadSection(path, "&STARTTS", "&ENDTS", entries) == tagged::SectionRead)
        SetToolString(entries);
    FillLists();
    return true;
}

// ---------------------------------------------------------------------------
// Scrolling the sketch

void CToolManager::OnVScroll(ScrollEvent event, int position) {
    int& offset = m_sketch.m_scrollOffset;
    switch (event) {
    case ScrollLineUp:
        offset -= 10;
        break;
    case ScrollLineDown:
        offset += 10;
        break;
    case ScrollPageUp:
        offset -= 100;
        break;
    case ScrollPageDown:
        offset += 100;
        break;
    case ScrollThumbTrack:
        // The thumb's thousandths become pixels of the overflow: position 500 with a range of 300
        // gives 150. The product is taken in 64 bits so that it cannot overflow an int.
        offset =
            m_sketch.m_scrollRange > 0 ? int(int64_t(position) * m_sketch.m_scrollRange / kThumbRange) : 0;
        break;
    case ScrollTop:
        offset = 0;
        break;
    default:
        break;
    }
    ShowSketch();
}

void CToolManager::OnMouseWheel(int delta) {
    // Only the sign of delta counts, so a fast turn reported as one large delta still moves 20
    // pixels.
    m_sketch.m_scrollOffset += delta >= 0 ? -20 : 20;
    ShowSketch();
}

int CToolManager::ThumbPosition() const {
    // The range is the one the last paint left; at 0 everything fits, and the division below must
    // not be reached. Otherwise offset 150 of 300 gives 500.
    if (m_sketch.m_scrollRange <= 0)
        return 0;
    return int(std::clamp<int64_t>(int64_t(m_sketch.m_scrollOffset) * kThumbRange / m_sketch.m_scrollRange, 0,
                                   kThumbRange));
}

// ---------------------------------------------------------------------------
// The window

void CToolManager::BuildWindow(QDialog& window) {
    window.setFixedSize(Units(0, 0, 403, 273).size());
    m_sketchWidget = new CTSViewerWidget(m_sketch, &window);
    m_sketchWidget->setGeometry(Units(14, 7, 160, 257));
    m_sketchWidget->setObjectName("sketch");
    m_sketchWidget->m_onWheel = [this](int delta) { OnMouseWheel(delta); };
    m_scrollBar = new QScrollBar(Qt::Vertical, &window);
    m_scrollBar->setGeometry(Units(175, 7, 14, 258));
    m_scrollBar->setRange(0, kThumbRange);
    QObject::connect(m_scrollBar, &QScrollBar::actionTriggered, [this](int action) {
        // Indexed by Qt's SliderAction values, from SliderNoAction at 0 to SliderMove at 7, so the
        // order must not be changed. The slider position has already moved when the signal comes
        // but the value has not, so the position that ShowSketch sets is the one that stands.
        const ScrollEvent events[] = {ScrollEnd,    ScrollLineDown, ScrollLineUp, ScrollPageDown,
                                      ScrollPageUp, ScrollTop,      ScrollBottom, ScrollThumbTrack};
        OnVScroll(action >= 0 && action < 8 ? events[action] : ScrollEnd, m_scrollBar->sliderPosition());
    });

    const auto list = [&](const char* name, QRect where) {
        auto* box = new QListWidget(&window);
        box->setObjectName(name);
        box->setGeometry(where);
        return box;
    };
    m_stringBox = list("stringList", Units(196, 26, 80, 108));
    m_availableBox = list("availableList", Units(316, 25, 80, 108));
    m_accessoryBox = list("accessoryList", Units(197, 153, 80, 108));
    (new QLabel("Defined ToolString:", &window))->setGeometry(Units(203, 16, 62, 8));
    (new QLabel("Available Tools:", &window))->setGeometry(Units(329, 15, 51, 8));
    (new QLabel("Accesories:", &window))->setGeometry(Units(205, 143, 38, 8));
    QObject::connect(m_stringBox, &QListWidget::itemDoubleClicked, [this] { OnStringListDblClk(); });
    QObject::connect(m_availableBox, &QListWidget::itemDoubleClicked, [this] { OnMoveIn(); });
    QObject::connect(m_accessoryBox, &QListWidget::itemDoubleClicked, [this] { OnAdd(); });

    const auto button = [&](const char* text, QRect where, void (CToolManager::*handler)()) {
        auto* b = new QPushButton(text, &window);
        b->setGeometry(where);
        // Otherwise Enter could press one of these buttons, as a dialog's auto-default buttons do,
        // instead of reaching OnOK.
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, [this, handler] { (this->*handler)(); });
    };
    button("<<", Units(279, 44, 32, 13), &CToolManager::OnMoveIn);
    button(">>", Units(279, 63, 32, 13), &CToolManager::OnMoveOut);
    button("Up", Units(279, 82, 32, 13), &CToolManager::OnUp);
    button("Down", Units(279, 102, 32, 13), &CToolManager::OnDown);
    button("Add on TOP", Units(282, 154, 55, 17), &CToolManager::OnAddOnTop);
    button("Add", Units(282, 172, 55, 16), &CToolManager::OnAdd);
    button("OK", Units(328, 229, 68, 37), &CToolManager::OnOkButton);
    button("Load from\nPRG File", Units(283, 237, 41, 25), &CToolManager::OnLoadFromPrg);
}

bool CToolManager::OnInitDialog() {
    // Must come before FillLists, whose call to Catalogue holds the catalogue only when the window
    // counts as open. Clearing the held flag forces a fresh read at each opening.
    m_windowOpen = true;
    m_catalogueHeld = false;
    FillLists();
    ShowLists();
    return true;
}

void CToolManager::OnDestroy() {
    m_windowOpen = false;
    m_catalogueHeld = false;
    // Frees the window's catalogue; with both flags false, the next call reads the file again.
    m_catalogue.reset();
}

void CToolManager::OnOK() {
    OnOkButton();
}

void CToolManager::TakeSelections() {
    // Before any window has been built, the selections set by the caller stand.
    if (!m_stringBox)
        return;
    const auto selected = [](QListWidget* box) {
        // A list can have a current row with nothing selected, so currentRow alone would name a
        // row the operator did not choose.
        return box->selectedItems().isEmpty() ? -1 : box->currentRow();
    };
    m_stringSelection = selected(m_stringBox);
    m_availableSelection = selected(m_availableBox);
    m_accessorySelection = selected(m_accessoryBox);
}

void CToolManager::ShowLists() {
    if (!m_stringBox)
        return;
    const auto fill = [](QListWidget* box, const std::vector<std::string>& texts, int selection) {
        box->clear();
        for (const std::string& text : texts)
            box->addItem(QString::fromStdString(text));
        // Clearing the box dropped its selection, so it is set again from the member; -1 or a row
        // beyond the end selects nothing.
        if (selection >= 0 && selection < box->count())
            box->setCurrentRow(selection);
    };
    std::vector<std::string> entries;
    for (const StringEntry& entry : m_stringList)
        entries.push_back(entry.text);
    fill(m_stringBox, entries, m_stringSelection);
    fill(m_availableBox, m_availableList, m_availableSelection);
    fill(m_accessoryBox, m_accessoryList, m_accessorySelection);
    ShowSketch();
}

void CToolManager::ShowSketch() {
    if (!m_sketchWidget)
        return;
    m_sketchWidget->update();
    // Without the blocker, setting the position would come back through actionTriggered as a thumb
    // move and round the offset: 20 of 300 gives thumb 66, and 66 turns back into 19.
    const QSignalBlocker quiet(m_scrollBar);
    m_scrollBar->setSliderPosition(ThumbPosition());
}

void CToolManager::Edited() {
    // The rebuild comes first because it can reset the scroll offset, from which ShowLists then
    // places the thumb.
    RebuildStructures();
    ShowLists();
}

void CToolManager::OnUp() {
    // The editing operations look only at the selection members, so the rows chosen in the window
    // must be fetched before each of them.
    TakeSelections();
    MoveUp();
}

void CToolManager::OnDown() {
    TakeSelections();
    MoveDown();
}

void CToolManager::OnMoveIn() {
    TakeSelections();
    MoveIn();
}

void CToolManager::OnMoveOut() {
    TakeSelections();
    MoveOut();
}

void CToolManager::OnRemoveTool() {
    OnMoveOut();
}

void CToolManager::OnAddOnTop() {
    TakeSelections();
    AddAccessory(true);
}

void CToolManager::OnAdd() {
    TakeSelections();
    AddAccessory(false);
}

void CToolManager::OnOkButton() {
    // Must precede EndDialog, so that the offsets and m_toolNames are ready when the owner goes on
    // after the dialog.
    ConfirmString();
    EndDialog(IdOk);
}

void CToolManager::OnSerialNumber() {
    TakeSelections();
    if (m_stringSelection < 0 || m_stringSelection >= int(m_stringList.size()))
        return;
    SingleValueInput input(m_messages);
    input.m_caption = "Input Serial Number";
    input.m_mode = SingleValueInput::ModeInteger;
    input.m_minimum = 0.0;
    // The largest serial fits easily above the kind bits: 999 * 64 + 63 = 63999.
    input.m_maximum = 999.0;
    input.m_allowCancel = true;
    input.m_valueInt = m_stringList[size_t(m_stringSelection)].serial;
    if (input.DoModal(Window()) == IdOk)
        SetSerialNumber(input.m_valueInt);
    else
        Edited();
}

void CToolManager::OnLoadFromPrg() {
    const std::string path = Ui().GetOpenFileName("Open", m_outputFolder, "Vardex QDX Program File (*.prg)");
    // An empty path means that no file was chosen and ends quietly. LoadFromPrg posts its own
    // errors and refills the lists, so only the display is left to do.
    if (!path.empty() && LoadFromPrg(path))
        ShowLists();
}

void CToolManager::OnStringListDblClk() {
    QMenu menu(Window());
    QObject::connect(menu.addAction("&Remove Tool"), &QAction::triggered, [this] { OnRemoveTool(); });
    QObject::connect(menu.addAction("&Serial Number"), &QAction::triggered, [this] { OnSerialNumber(); });
    // exec returns only after the menu has closed, so the local menu outlives the chosen action.
    // Both actions fetch the selection again and so act on the row selected in the list.
    menu.exec(QCursor::pos());
}
