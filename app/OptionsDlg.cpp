/*
 * Lets the user choose the display units, the inclination convention and the user mode, and puts
 * the choices into effect. Values go from the application's parameters into the choice members and
 * from there into the controls; OK takes them back through the members into the units mask and
 * three saved parameters. A unit is held as the text shown in its list, so building the mask means
 * finding that text in the unit tables again. StoreControls has to run before ApplyChoices, which
 * reads the members and not the controls.
 */
#include "app/OptionsDlg.h"

#include "app/VardexApp.h"
#include "datafiles/PlotState.h"
#include "platform/Numbers.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "toolmodel/UnitTables.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kOptionsCaption = "Message";
const char* const kDip = "DIP: -90/90 degrees";

// Parameter "UserMode" of each item of the list.
constexpr uint8_t kUserModeOfItem[] = {USER_BASIC, USER_NORMAL, USER_ADVANCED};

// The item of a unit row: the time units' names, the depth and density
// units' labels.
const char* ItemOf(const TimeUnit& unit) {
    return unit.name;
}
const char* ItemOf(const DepthUnit& unit) {
    return unit.label;
}
const char* ItemOf(const DensityUnit& unit) {
    return unit.label;
}

// The element type of the table picks the ItemOf overload. BitOf compares through the same
// overloads, so a text put into a list here leads back to its own row.
template <typename Units> std::vector<std::string> ItemsOf(const Units& units) {
    std::vector<std::string> items;
    for (const auto& unit : units)
        items.emplace_back(ItemOf(unit));
    return items;
}

// The mask bit of the unit whose item is `item`; 0 for none.
template <typename Units> int32_t BitOf(const Units& units, const std::string& item) {
    // The first row with the text wins. A text found in no row gives 0, which changes nothing when
    // it is OR-ed into the mask.
    for (const auto& unit : units)
        if (item == ItemOf(unit))
            return unit.bit;
    return 0;
}

void FillCombo(QComboBox* combo, const std::vector<std::string>& items) {
    for (const std::string& item : items)
        combo->addItem(QString::fromStdString(item));
}

void SelectText(QComboBox* combo, const std::string& text) {
    // findText gives -1 for a text that is not in the list, and setCurrentIndex(-1) then leaves
    // the list with no selection. SelectedText turns that state back into "".
    combo->setCurrentIndex(combo->findText(QString::fromStdString(text), Qt::MatchExactly));
}

std::string SelectedText(const QComboBox* combo) {
    return combo->currentIndex() < 0 ? std::string() : combo->currentText().toStdString();
}

} // namespace

COptionsDlg::COptionsDlg(CVardexApp& app) : DialogObject("Program Options"), m_app(app) {}

std::vector<std::string> COptionsDlg::PressureItems() {
    std::vector<std::string> items;
    // Rows with an empty label are left out, so an item's position can differ from its table row:
    // with row 1 empty, row 2 would become item 1. This is why the pressure is carried as text and
    // not as an index.
    for (const char* label : g_pressureUnitLabels)
        if (*label)
            items.emplace_back(label);
    return items;
}

std::vector<std::string> COptionsDlg::TemperatureItems() {
    return std::vector<std::string>(g_temperatureUnitNames.begin(), g_temperatureUnitNames.end());
}

const std::vector<std::string>& COptionsDlg::TimeItems() {
    // Built from the table on the first call and kept for the rest of the run, so the returned
    // reference stays valid. OnAbsoluteTime takes the front item, which needs at least one row in
    // the table.
    static const std::vector<std::string> items = ItemsOf(g_timeUnits);
    return items;
}

const std::vector<std::string>& COptionsDlg::DepthItems() {
    static const std::vector<std::string> items = ItemsOf(g_depthUnits);
    return items;
}

const std::vector<std::string>& COptionsDlg::DensityItems() {
    static const std::vector<std::string> items = ItemsOf(g_densityUnits);
    return items;
}

const std::vector<std::string>& COptionsDlg::InclinationItems() {
    // The position is the stored value: item 0 clears bit 0 of the configuration parameter and
    // item 1 sets it. Reordering the items would swap the two conventions.
    static const std::vector<std::string> items = {"DEVI: 0/180 degrees", kDip};
    return items;
}

const std::vector<std::string>& COptionsDlg::UserModeItems() {
    // Must stay in the order of kUserModeOfItem, which ApplyChoices indexes with the item chosen
    // here.
    static const std::vector<std::string> items = {"Basic", "Normal", "Advanced"};
    return items;
}

void COptionsDlg::LoadFromApplication() {
    m_app.ApplyParameters();
    // The applied units have a unit of every group, the first of the
    // stored mask's.
    const DisplayUnits& units = m_app.units;
    // A negative row means that no unit is known. The text is then "", and BuildUnitsMask adds no
    // pressure bit for it.
    m_pressure = units.pressureRow >= 0 ? g_pressureUnitLabels[size_t(units.pressureRow)] : "";
    m_absoluteTime = units.AbsoluteTime() ? 1 : 0;
    m_temperature = units.temperatureRow >= 0 ? g_temperatureUnitNames[size_t(units.temperatureRow)] : "";
    m_time = ItemOf(units.time);
    m_depth = ItemOf(units.depth);
    m_density = ItemOf(units.density);

    // The survey dialogs take bit 0 of "Vorn Configuration" as their
    // inclination convention when the parameters are applied.
    m_inclination = (m_app.context.m_parameters[PARAM_VORN_CONFIGURATION].m_intValue & 1) ? 1 : 0;
    // A mode that is neither advanced nor normal is shown as item 0.
    m_userModeItem = m_app.context.m_userMode == USER_ADVANCED ? 2
                     : m_app.context.m_userMode == USER_NORMAL ? 1
                                                               : 0;

    m_app.m_messages.LogMessage(0, kOptionDialog);
}

int32_t COptionsDlg::BuildUnitsMask() const {
    // Starts from 0 and not from the stored mask, so bits that no control stands for are dropped.
    int32_t mask = DisplayUnits::WithAbsoluteTime(0, m_absoluteTime != 0);
    for (int row = 0; row < kPressureUnitCount; ++row) {
        // The test for an empty label keeps an empty m_pressure (no selection) from matching an
        // unused row and picking up its flag.
        if (*g_pressureUnitLabels[row] && m_pressure == g_pressureUnitLabels[row]) {
            mask |= g_pressureUnitFlags[row];
            break;
        }
    }
    for (int row = 0; row < kTemperatureUnitCount; ++row) {
        if (m_temperature == g_temperatureUnitNames[row]) {
            mask |= g_temperatureUnitFlags[row];
            break;
        }
    }
    mask |= BitOf(g_timeUnits, m_time);
    mask |= BitOf(g_depthUnits, m_depth);
    mask |= BitOf(g_densityUnits, m_density);
    return mask;
}

void COptionsDlg::ApplyChoices() {
    CVardexApp& app = m_app;
    const int32_t mask = BuildUnitsMask();

    ProgramParameter& configuration = app.context.m_parameters[PARAM_VORN_CONFIGURATION];
    // Replaces bit 0 and keeps the others, which do not belong to this dialog. A stored 6 becomes
    // 7 with DIP chosen, and a stored 7 becomes 6 with DEVI.
    configuration.m_intValue = (configuration.m_intValue & ~1) | (m_inclination == 1 ? 1 : 0);
    app.context.SaveParameter(PARAM_VORN_CONFIGURATION);
    app.ApplySurveyOptions();

    app.ApplyUnits(mask);
    // The mask is stored as built from the choices; nothing is read back from the applied units.
    app.context.m_parameters[PARAM_UNITS].m_intValue = mask;
    app.context.SaveParameter(PARAM_UNITS);

    // m_userModeItem is a public member and can hold any number; one outside 0 to 2 falls back to
    // item 0, so the array is not read past its end.
    const int item = m_userModeItem >= 0 && m_userModeItem <= 2 ? m_userModeItem : 0;
    // ApplyUserModeLock has the last word on the mode. Its result is what is used and saved, and
    // it may differ from the item chosen.
    app.context.m_userMode = app.ApplyUserModeLock(kUserModeOfItem[item]);
    app.context.m_parameters[PARAM_USER_MODE].m_intValue = app.context.m_userMode;
    app.context.SaveParameter(PARAM_USER_MODE);

    app.m_messages.LogMessage(0, kBlankText, numbers::Format("Units: %i", mask), kOptionsCaption);
}

void COptionsDlg::OnAbsoluteTime() {
    // Brings the members up to date first, so that m_absoluteTime is the state after the click.
    StoreControls();
    // Clearing the box does not bring back the earlier time unit; the list is enabled again with
    // the first item still selected.
    if (m_absoluteTime)
        m_time = TimeItems().front();
    if (HasWindow()) {
        SelectText(m_timeCombo, m_time);
        m_timeCombo->setEnabled(m_absoluteTime == 0);
    }
}

void COptionsDlg::OnFilterDefinitionFile() {
    const std::string path = m_app.context.ChannelFiltersPath();
    // A missing file is reported and created before the path is opened, so both cases end in the
    // same call below.
    if (!textfile::Exists(path)) {
        m_app.m_messages.PostWarning(613, kFilterFileNotFound);
        m_app.CreateChannelFiltersFile();
    }
    Ui().OpenFileForUser(path);
}

void COptionsDlg::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    auto* form = new QFormLayout();
    auto combo = [&window](const std::vector<std::string>& items, const char* name) {
        auto* box = new QComboBox(&window);
        box->setObjectName(name);
        FillCombo(box, items);
        return box;
    };
    // The object names identify the boxes to code that looks widgets up by name; they are not
    // shown to the user.
    m_pressureCombo = combo(PressureItems(), "pressure");
    m_temperatureCombo = combo(TemperatureItems(), "temperature");
    m_timeCombo = combo(TimeItems(), "time");
    m_depthCombo = combo(DepthItems(), "depth");
    m_densityCombo = combo(DensityItems(), "density");
    m_inclinationCombo = combo(InclinationItems(), "inclination");
    m_userModeCombo = combo(UserModeItems(), "userMode");
    m_absoluteCheck = new QCheckBox("Absolute", &window);
    m_absoluteTimeCheck = new QCheckBox("Absolute", &window);
    m_absoluteCheck->setObjectName("absolute");
    m_absoluteTimeCheck->setObjectName("absoluteTime");

    auto withCheck = [](QComboBox* box, QCheckBox* check) {
        // The row is created without a parent and gets one when form->addRow takes it in.
        auto* row = new QHBoxLayout();
        row->addWidget(box, 1);
        row->addWidget(check);
        return row;
    };
    form->addRow("Pressure", withCheck(m_pressureCombo, m_absoluteCheck));
    form->addRow("Temperature", m_temperatureCombo);
    form->addRow("Time", withCheck(m_timeCombo, m_absoluteTimeCheck));
    form->addRow("Depth", m_depthCombo);
    form->addRow("Density", m_densityCombo);
    form->addRow("Inclination", m_inclinationCombo);
    form->addRow("User Mode", m_userModeCombo);
    layout->addLayout(form);

    auto* filters = new QPushButton("Filter Definition File", &window);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // this one instead of OK.
    filters->setAutoDefault(false);
    layout->addWidget(filters);
    layout->addWidget(NewOkCancelButtons(window));

    // clicked is sent for user clicks and not for setChecked, so LoadControls can set the box
    // without running OnAbsoluteTime.
    QObject::connect(m_absoluteTimeCheck, &QCheckBox::clicked, &window, [this] { OnAbsoluteTime(); });
    QObject::connect(filters, &QPushButton::clicked, &window, [this] { OnFilterDefinitionFile(); });
}

bool COptionsDlg::OnInitDialog() {
    LoadFromApplication();
    LoadControls();
    return true;
}

void COptionsDlg::LoadControls() {
    // Without a window the control pointers are not usable. The members then hold the choices by
    // themselves.
    if (!HasWindow())
        return;
    SelectText(m_pressureCombo, m_pressure);
    SelectText(m_temperatureCombo, m_temperature);
    SelectText(m_timeCombo, m_time);
    SelectText(m_depthCombo, m_depth);
    SelectText(m_densityCombo, m_density);
    m_inclinationCombo->setCurrentIndex(m_inclination == 1 ? 1 : 0);
    m_userModeCombo->setCurrentIndex(m_userModeItem >= 0 && m_userModeItem <= 2 ? m_userModeItem : 0);
    m_absoluteCheck->setChecked(m_absolute != 0);
    m_absoluteTimeCheck->setChecked(m_absoluteTime != 0);
    // Keeps the rule of OnAbsoluteTime when the dialog opens: the time unit cannot be changed
    // while absolute time is on.
    m_timeCombo->setEnabled(m_absoluteTime == 0);
}

bool COptionsDlg::StoreControls() {
    if (!HasWindow())
        return true;
    // The reverse of LoadControls. A list with no selection gives "", which adds no unit bit to
    // the mask.
    m_pressure = SelectedText(m_pressureCombo);
    m_temperature = SelectedText(m_temperatureCombo);
    m_time = SelectedText(m_timeCombo);
    m_depth = SelectedText(m_depthCombo);
    m_density = SelectedText(m_densityCombo);
    m_inclination = m_inclinationCombo->currentIndex() == 1 ? 1 : 0;
    // An index of -1, no selection, becomes item 0.
    m_userModeItem = std::max(m_userModeCombo->currentIndex(), 0);
    m_absolute = m_absoluteCheck->isChecked() ? 1 : 0;
    m_absoluteTime = m_absoluteTimeCheck->isChecked() ? 1 : 0;
    return true;
}

void COptionsDlg::OnOK() {
    // Without a window this leaves the members as they are, so choices set directly in them are
    // applied by the next call.
    StoreControls();
    ApplyChoices();
    EndDialog(IdOk);
}

int RunOptionsDialog(CVardexApp& app, bool dataCollectionOpen, bool plotViewFree, QWidget* parent) {
    // The checks run in this order, so with both conditions present only the message about the
    // data collection is shown.
    if (dataCollectionOpen) {
        app.m_messages.ShowMessage(118, kClosePointsCollection, "", kOptionsCaption);
        return 0;
    }
    if (!plotViewFree) {
        app.m_messages.ShowMessage(411, kCloseIntervalSelection, "", kOptionsCaption);
        return 0;
    }
    // A new object for each run: m_absolute, which LoadFromApplication does not set, starts at 0
    // again each time.
    COptionsDlg dialog(app);
    return dialog.DoModal(parent);
}
