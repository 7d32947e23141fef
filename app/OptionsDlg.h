#pragma once

#include "platform/DialogObject.h"

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class CVardexApp;
class QCheckBox;
class QComboBox;
class QWidget;

// Program Options (View/Configuration): display units, the inclination
// convention of the survey tools and the user mode. The choices are members;
// OK turns them into the units mask and the parameters "Units", "UserMode"
// and "Vorn Configuration", saved at once.
class COptionsDlg : public DialogObject {
public:
    explicit COptionsDlg(CVardexApp& app);

    // Items of the drop-down lists, in order.
    static std::vector<std::string> PressureItems();
    static std::vector<std::string> TemperatureItems();
    static const std::vector<std::string>& TimeItems();
    static const std::vector<std::string>& DepthItems();
    static const std::vector<std::string>& DensityItems();
    static const std::vector<std::string>& InclinationItems();
    static const std::vector<std::string>& UserModeItems();

    // The text chosen in each list ("" when none is chosen).
    std::string m_pressure;
    std::string m_temperature;
    std::string m_time;
    std::string m_depth;
    std::string m_density;
    int m_inclination = 0;  // 0 DEVI, 1 DIP
    int m_userModeItem = 0; // 0 Basic, 1 Normal, 2 Advanced
    // The "Absolute" box beside the pressure: kept, but it means nothing.
    int m_absolute = 0;
    // Absolute time display (units-mask bit 0x8); forces seconds.
    int m_absoluteTime = 0;

    // The choices as the stored settings give them (the first steps of
    // opening the dialog; the application's parameters are applied first).
    void LoadFromApplication();
    // The units mask of the choices; only what the dialog shows survives.
    int32_t BuildUnitsMask() const;
    // OK: the choices into the units, the parameters (saved) and the user
    // mode; axis steps chosen again and the windows repainted.
    void ApplyChoices();

    // The "Absolute" time box was clicked.
    void OnAbsoluteTime();
    // Shows ChannelFilters.txt, writing the default one first when missing.
    void OnFilterDefinitionFile();

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;
    bool StoreControls() override;
    void OnOK() override;

private:
    CVardexApp& m_app;
    QComboBox* m_pressureCombo = nullptr;
    QComboBox* m_temperatureCombo = nullptr;
    QComboBox* m_timeCombo = nullptr;
    QComboBox* m_depthCombo = nullptr;
    QComboBox* m_densityCombo = nullptr;
    QComboBox* m_inclinationCombo = nullptr;
    QComboBox* m_userModeCombo = nullptr;
    QCheckBox* m_absoluteCheck = nullptr;
    QCheckBox* m_absoluteTimeCheck = nullptr;
};

// View/Configuration: runs the dialog unless the data collection window is
// open or a survey processing dialog holds the plot view (then says which
// window to close instead). Returns the dialog's result, or 0 when it did not
// open.
int RunOptionsDialog(CVardexApp& app, bool dataCollectionOpen, bool plotViewFree, QWidget* parent = nullptr);
