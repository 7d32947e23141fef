/*
 * Lets the operator pick a module command and type its argument, and composes both into frame
 * bytes. The logic works on the public members; StoreControls copies the widgets into them and
 * LoadControls copies them back, and both do nothing without a window. Entries have to be added
 * before the dialog opens, because OnInitDialog decodes a stored frame against them and then fills
 * the list. OnOK closes the dialog only when ComposeCommand succeeds.
 */
#include "toolmodel/CommandWindow.h"

#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {} // namespace

CCommandWindow::CCommandWindow(MessageSink& messages)
    : DialogObject("Program String Command"), m_messages(messages) {}

CCommandWindow::~CCommandWindow() = default;

bool CCommandWindow::AddEntry(ToolType type, uint8_t command, const std::string& name,
                              const std::string& help) {
    if (m_entryCount >= kMaxEntries)
        return false;
    m_entryToolType[m_entryCount] = type;
    m_entryCommand[m_entryCount] = command;
    m_entryNames[m_entryCount] = name;
    m_entryHelp[m_entryCount] = help;
    ++m_entryCount;
    return true;
}

int CCommandWindow::EntryCount() const {
    return std::min<int>(m_entryCount, kMaxEntries);
}

// A set m_dalk serves as the sign that the module objects have been made.
xTOOL* CCommandWindow::Module(int type) const {
    return type >= 0 && type < kCommandToolTypes && m_tools.m_dalk != nullptr
               ? m_tools.m_toolByType[size_t(type)]
               : nullptr;
}

int CCommandWindow::FindEntry(int type, uint8_t command) const {
    for (int i = 0; i < EntryCount(); ++i)
        if (m_entryToolType[size_t(i)] == type && m_entryCommand[size_t(i)] == command)
            return i;
    return -1;
}

void CCommandWindow::CreateModules() {
    m_tools.CreateTools();
}

void CCommandWindow::InitCommand() {
    CreateModules();

    // Entry 0 is selected before the stored frame is examined, so each early return below leaves a
    // defined selection and help text.
    m_selected = 0;
    m_argumentHelp = EntryCount() > 0 ? m_entryHelp[0] : std::string();
    if (m_frameBytes[0] == 0)
        return;

    // The first type on that address owns the command; the VORN-M takes no
    // string commands, so only the types with a command table are asked.
    int type = -1;
    // The type < 0 condition ends the search at the first match.
    for (int t = 0; t < kCommandToolTypes && type < 0; ++t)
        if (g_toolAddresses[size_t(t)] == m_frameBytes[1])
            type = t;
    if (type < 0) {
        ShowUnknownCommand();
        return;
    }
    // Preset to the unknown marker, so a decoder that leaves it alone counts as not having
    // recognised the frame.
    uint8_t command = kUnknownReply;
    const std::string argument = Module(type)->DecodeReply(m_frameBytes, &command);
    // The marker itself is never looked up, so it cannot match an entry by its number.
    const int entry = command == kUnknownReply ? -1 : FindEntry(type, command);
    if (entry < 0) {
        ShowUnknownCommand();
        return;
    }
    m_argumentText = argument;
    m_selected = entry;
    m_argumentHelp = m_entryHelp[size_t(entry)];
}

// The stored command stays as it is until the operator composes another or
// chooses "No Command"; the bytes tell him what it is.
void CCommandWindow::ShowUnknownCommand() {
    // Byte 0 counts the bytes after it, so a value of 3 shows 4 bytes. The minimum keeps a larger
    // count from running past the frame.
    const size_t count = std::min<size_t>(size_t(m_frameBytes[0]) + 1, m_frameBytes.size());
    std::string text = LoadString(kUnknownStoredCommand);
    for (size_t i = 0; i < count; ++i)
        text += numbers::Format(" %02X", m_frameBytes[i]);
    m_argumentHelp = text;
}

void CCommandWindow::OnSelChangeCommand() {
    // Stored first, or LoadControls would put back the old selection and drop the argument typed
    // so far.
    StoreControls();
    m_argumentHelp = m_selected >= 0 && m_selected < EntryCount() ? m_entryHelp[size_t(m_selected)] : "";
    LoadControls();
}

bool CCommandWindow::ComposeCommand() {
    const int entry = m_selected;
    // No selection (-1) and an index past the list clear the command just as entry 0 does.
    if (entry <= 0 || entry >= EntryCount()) {
        m_frameBytes.fill(0);
        m_frameLength = 0;
        return true;
    }
    // Lets the command be composed even when InitCommand has not run.
    if (m_tools.m_dalk == nullptr)
        CreateModules();

    // Encoded into a local frame, so a refused argument leaves the stored command and its length
    // unchanged.
    std::array<uint8_t, kCommandFrameSize> frame{};
    xTOOL* module = Module(m_entryToolType[size_t(entry)]);
    const uint8_t length =
        module ? module->EncodeCommand(m_entryCommand[size_t(entry)], m_argumentText, frame.data())
               : kBadCommand;
    if (length == kBadCommand || length > frame.size()) {
        m_messages.ShowMessage(0, kIncorrectArguments, "", "Error");
        return false;
    }
    m_frameLength = length;
    // Cleared first, so a command shorter than the previous one leaves none of its bytes behind.
    m_frameBytes.fill(0);
    std::copy_n(frame.begin(), length, m_frameBytes.begin());
    return true;
}

void CCommandWindow::OnOK() {
    StoreControls();
    if (ComposeCommand())
        EndDialog(IdOk);
}

void CCommandWindow::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    m_commandCombo = new QComboBox(&window);
    m_commandCombo->setObjectName("command");
    m_helpLabel = new QLabel(&window);
    m_helpLabel->setObjectName("help");
    m_helpLabel->setMinimumHeight(m_helpLabel->fontMetrics().height() * 5);
    m_helpLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_argumentEdit = new QLineEdit(&window);
    m_argumentEdit->setObjectName("argument");
    layout->addWidget(m_commandCombo);
    layout->addWidget(m_helpLabel);
    layout->addWidget(m_argumentEdit);
    layout->addWidget(NewOkCancelButtons(window));
    // The activated signal comes only from the user's choice, so setCurrentIndex in LoadControls
    // does not call the handler again.
    QObject::connect(m_commandCombo, &QComboBox::activated, &window, [this] { OnSelChangeCommand(); });
}

bool CCommandWindow::OnInitDialog() {
    InitCommand();
    for (int i = 0; i < EntryCount(); ++i)
        m_commandCombo->addItem(QString::fromStdString(m_entryNames[size_t(i)]));
    // Comes after the list is filled, since an index can only be set on items that exist.
    LoadControls();
    return true;
}

void CCommandWindow::LoadControls() {
    if (!HasWindow())
        return;
    m_commandCombo->setCurrentIndex(m_selected < m_commandCombo->count() ? m_selected : -1);
    m_helpLabel->setText(QString::fromStdString(m_argumentHelp));
    m_argumentEdit->setText(QString::fromStdString(m_argumentText));
}

bool CCommandWindow::StoreControls() {
    if (!HasWindow())
        return true;
    m_selected = m_commandCombo->currentIndex();
    m_argumentText = m_argumentEdit->text().toStdString();
    return true;
}
