/*
 * Offers the serial devices Qt finds in an editable list and makes the one picked or typed the
 * link's port. OnInitDialog fills the port list and the selection before the base class takes its
 * turn; LoadControls copies both into the combo box, and StoreControls hands its text to Choose.
 * Choose checks the path before it touches the link, so a refused entry leaves the port as it was.
 */
#include "link/COMPortSelectDlg.h"

#include "link/Serial.h"
#include "platform/UiServices.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSerialPortInfo>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace {

const char* const kCaption = "Communication Port";

} // namespace

CCOMPortSelectDlg::CCOMPortSelectDlg(Serial& link,
                                     std::function<void(int comPort, const std::string& comPath)> onChosen)
    : DialogObject(kCaption), m_link(link), m_onChosen(std::move(onChosen)) {}

std::vector<std::string> CCOMPortSelectDlg::FindPorts() {
    std::vector<std::string> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.push_back(info.systemLocation().toStdString());
    // Sorting comes first because std::unique drops a duplicate only when it stands next to its
    // twin.
    std::sort(ports.begin(), ports.end(), Serial::DeviceNameLess);
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

// Zero can stand for "no number" because the lowest port already gives 1; /dev/ttyS12 gives 13.
// The length test allows at most three digits, which keeps n far from overflow.
int CCOMPortSelectDlg::ComPortNumberOf(const std::string& path) {
    const std::string prefix = "/dev/ttyS";
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
        path.size() > prefix.size() + 3)
        return 0;
    int n = 0;
    for (size_t i = prefix.size(); i < path.size(); ++i) {
        // The cast matters: std::isdigit is undefined for a negative char, which a typed non-ASCII
        // byte can be.
        if (!std::isdigit(static_cast<unsigned char>(path[i])))
            return 0;
        n = n * 10 + (path[i] - '0');
    }
    return n + 1;
}

std::string CCOMPortSelectDlg::CheckPortPath(const std::string& path) {
    if (path.empty())
        return "Select a port or type the path of its device.";
    if (path[0] != '/')
        return "\"" + path + "\" is not a device path; type it in full, as /dev/ttyUSB0.";
    // stat follows symbolic links, so a link that leads to a character device passes as well.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return "There is no device " + path + ".";
    if (!S_ISCHR(st.st_mode))
        return path + " is not a serial port.";
    return {};
}

void CCOMPortSelectDlg::LoadPorts(std::vector<std::string> found) {
    m_ports = std::move(found);
    m_selected = m_link.ComPortPath();
    // The port in use stays on offer even when it is not found now.
    if (std::find(m_ports.begin(), m_ports.end(), m_selected) == m_ports.end()) {
        m_ports.push_back(m_selected);
        std::sort(m_ports.begin(), m_ports.end(), Serial::DeviceNameLess);
    }
}

bool CCOMPortSelectDlg::Choose(const std::string& typed) {
    const std::string path = Serial::Trimmed(typed);
    const std::string problem = CheckPortPath(path);
    if (!problem.empty()) {
        Ui().ShowMessage(kCaption, problem, UiServices::Icon::Warning);
        return false;
    }
    // A numbered port clears the path, since a path left behind would still name the earlier
    // device. For other devices the path is set and the number keeps its old value.
    if (int number = ComPortNumberOf(path)) {
        m_link.m_comPort = number;
        m_link.m_comPath.clear();
    } else {
        m_link.m_comPath = path;
    }
    m_selected = path;
    if (m_onChosen)
        m_onChosen(m_link.m_comPort, m_link.m_comPath);
    return true;
}

void CCOMPortSelectDlg::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Select COM port"), &window));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("COM"), &window));
    m_portList = new QComboBox(&window);
    m_portList->setObjectName(QStringLiteral("portList"));
    m_portList->setEditable(true);
    // Typed text stays in the edit field and does not join the offered ports when Enter is
    // pressed.
    m_portList->setInsertPolicy(QComboBox::NoInsert);
    m_portList->setMinimumContentsLength(24);
    row->addWidget(m_portList, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    layout->addWidget(buttons);
}

bool CCOMPortSelectDlg::OnInitDialog() {
    LoadPorts(FindPorts());
    return DialogObject::OnInitDialog();
}

void CCOMPortSelectDlg::LoadControls() {
    if (!m_portList)
        return;
    m_portList->clear();
    for (const std::string& port : m_ports)
        m_portList->addItem(QString::fromStdString(port));
    // Setting the index rewrites the edit field, and findText gives -1 for no match, so the
    // selected path is written last.
    m_portList->setCurrentIndex(m_portList->findText(QString::fromStdString(m_selected)));
    m_portList->setEditText(QString::fromStdString(m_selected));
}

bool CCOMPortSelectDlg::StoreControls() {
    return m_portList && Choose(m_portList->currentText().toStdString());
}

void CCOMPortSelectDlg::OnDestroy() {
    // The combo box is a child of the window and dies with it; LoadControls and StoreControls test
    // for this null.
    m_portList = nullptr;
}
