#pragma once

#include "platform/DialogObject.h"

#include <QDialog>

#include <string>

class CVardexApp;

// The About box: the program's version, its revision and the computation
// library's version.
class CAboutDlg : public DialogObject {
public:
    explicit CAboutDlg(CVardexApp& app);

    // The texts shown, taken from the application object when the box opens.
    std::string m_versionText;
    std::string m_revisionText;
    std::string m_libraryText; // "DLL v1.34"

    void OnOK() override;

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;

private:
    CVardexApp& m_app;
};
