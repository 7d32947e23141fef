#pragma once

#include "platform/DialogObject.h"

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class Serial;

// "Communication Port": chooses the port the link falls back to when no
// interface box answers. It offers the serial ports found and takes a typed
// device path (a pseudo-terminal of the tool simulator, an adapter the list
// does not show).
class CCOMPortSelectDlg : public DialogObject {
public:
    // onChosen stores the choice in the settings: the COM port number
    // (program parameter 6) and the path, empty when the number names it.
    CCOMPortSelectDlg(Serial& link, std::function<void(int comPort, const std::string& comPath)> onChosen);

    // The serial ports of this computer, in device-name order.
    static std::vector<std::string> FindPorts();
    // The number Windows gave the port: /dev/ttyS0 is COM 1; 0 for any
    // other device.
    static int ComPortNumberOf(const std::string& path);
    // Why a path cannot be the COM port; empty when it can.
    static std::string CheckPortPath(const std::string& path);

    // The ports offered and the one shown, filled when the window opens.
    const std::vector<std::string>& Ports() const { return m_ports; }
    const std::string& Selected() const { return m_selected; }
    void LoadPorts(std::vector<std::string> found);

    // Makes path the link's COM port and stores it; false (after telling the
    // operator why) when it is no terminal device.
    bool Choose(const std::string& path);

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;
    bool StoreControls() override;
    void OnDestroy() override;

private:
    Serial& m_link;
    std::function<void(int, const std::string&)> m_onChosen;
    std::vector<std::string> m_ports;
    std::string m_selected;
    QComboBox* m_portList = nullptr;
};
