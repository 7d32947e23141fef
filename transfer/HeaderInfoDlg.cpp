/*
 * Lets the operator edit the job header, pick its dates, and save it to or load it from a text
 * file. m_header holds the data and the window's fields are a view of it: StoreControls copies the
 * fields in, LoadControls copies them out. A command that uses or redraws typed text must
 * therefore fetch the fields first. Units, folders, messages and the gauge serial come from the
 * host.
 */
#include "transfer/HeaderInfoDlg.h"

#include "datafiles/JobHeader.h"
#include "datafiles/LogDocument.h"
#include "platform/InputFile.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "platform/ProposedPath.h"
#include "platform/TextEncoding.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "prompts/DatePickerDlg.h"
#include "res/StringIds.h"
#include "toolmodel/ProgramContext.h"
#include "transfer/JobHeaderHost.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

namespace {

// kCodeNotOpened serves three cases: a file that cannot be read, one that cannot be written, and a
// text its code page cannot hold.
constexpr int kCodeSaved = 608;
constexpr int kCodeNotOpened = 609;
constexpr int kCodeLoaded = 610;
const char* const kFilter = "TXT ASCII files (*.txt)";
const char* const kDefaultExtension = "TXT";

// Whatever follows the last dot of the file name counts, so "run.1_HDR" has the extension ".1_HDR"
// and gets no other added.
bool HasExtension(const std::string& path) {
    return std::filesystem::path(path).has_extension();
}

} // namespace

CHeaderInfoDlg::CHeaderInfoDlg(JobHeader& header, JobHeaderHost& host)
    : DialogObject("Header Information"), m_header(header), m_host(host) {}

// An empty serial stays empty; one that is filled, and not from a header file, takes the host's
// number without decimals. Both times start at now whatever the date texts say, so a picker opens
// at now until a date has been chosen in it.
void CHeaderInfoDlg::PrepareOpening(const CTime& now) {
    // A serial a header file gave stays as it came: the number holds only the
    // first file's, and a text such as "SN-4711" has none.
    if (!m_header.m_gaugeSerial.empty() && !m_header.m_gaugeSerialLoaded)
        m_header.m_gaugeSerial = numbers::Format("%.0f", m_host.GaugeSerialNumber());
    m_depthUnit = m_host.Units().depthLabel;
    m_startTime = now;
    m_endTime = now;
}

// Day, month name, two-digit year and 24-hour time: 5 March 2024 at 14:07 gives "05-Mar-24, 14:07"
// with English month names.
std::string CHeaderInfoDlg::DateText(const CTime& time) {
    return time.Format("%d-%b-%y") + time.Format(", %H:%M");
}

void CHeaderInfoDlg::OnPickStartDate() {
    PickDate(m_startTime, m_header.m_startDateText);
}

void CHeaderInfoDlg::OnPickEndDate() {
    PickDate(m_endTime, m_header.m_endDateText);
}

void CHeaderInfoDlg::PickDate(CTime& time, std::string& text) {
    // Fetches what was typed before the picker opens. The refresh at the end rewrites every field
    // from the header and would otherwise throw away unsaved typing.
    UpdateData(true);
    CDatePickerDlg picker;
    picker.m_initialDate = time;
    picker.m_offerFileDates = 0;
    // A runner that has been set takes the place of the picker's own DoModal, and its result is
    // judged the same way.
    const int result = m_runModal ? m_runModal(picker) : picker.DoModal(Window());
    // After a cancel the date and its text stay as they were, though the typing fetched above
    // remains in the header.
    if (result != IdOk)
        return;
    // Both are set together: the text is what the header keeps, the time is where the next picking
    // starts.
    time = picker.Chosen();
    text = DateText(time);
    UpdateData(false);
}

// Only asks for a path and opens nothing itself; an empty result means the operator cancelled. For
// the stem "job7" it proposes "job7_HDR" in the output folder.
std::string CHeaderInfoDlg::OpenHeaderFile(bool forReading) {
    const std::string folder = m_host.Context().OutputFolder();
    const std::string name = m_host.Document().Time().stem + "_HDR";
    const std::string proposed = proposedpath::Join(folder, name);
    std::string path = forReading ? Ui().GetOpenFileName("Open", proposed, kFilter)
                                  : Ui().GetSaveFileName("Save As", proposed, kFilter, kDefaultExtension);
    if (path.empty())
        return {};
    // The extension the operator left out, as the save dialog adds it; an
    // existing file of the very name typed is opened as it is.
    if (forReading && !HasExtension(path) && !textfile::Exists(path))
        path += std::string(".") + kDefaultExtension;
    // When reading, a typed "job7_HDR" comes back as "job7_HDR.TXT" unless a file with the bare
    // name exists.
    return path;
}

void CHeaderInfoDlg::OnSaveHeader() {
    const std::string path = OpenHeaderFile(false);
    if (path.empty())
        return;
    // The fields are fetched only once a path is chosen, but before FileText, which writes the
    // header's members and not the fields.
    UpdateData(true);
    // A file of the Windows program stays in its code page: a character it
    // has no byte for is refused, never changed to fit or written in
    // another code page beside the file's own.
    std::string text;
    size_t badLine = 0;
    if (!m_header.FileText(m_host.Units().depthLabel, text, &badLine)) {
        // badLine is the index FileText gave for the value it refused. The values are built with
        // the same depth label so that the index points at that value.
        const jobheader::Values values = m_header.FileValues(m_host.Units().depthLabel);
        m_host.Messages().PostError(kCodeNotOpened, kHeaderNotInCodePage,
                                    "\"" + textencoding::FirstNotInWindows1252(values[badLine]) + "\" (" +
                                        jobheader::LineName(badLine) + "): " + path);
        // Leaving before the output file is opened keeps an existing file of that name untouched.
        return;
    }
    OutputFile out;
    // Each step runs only if the one before it succeeded; any failure discards the output before
    // it is reported.
    if (!out.Open(path) || !out.Write(text) || !out.Finish()) {
        out.Discard();
        m_host.Messages().PostError(kCodeNotOpened, kCouldNotOpenFile, ": " + path + ": " + out.Failure());
        return;
    }
    // The folder is remembered only after Finish succeeded, so a failed save does not move the
    // next proposal.
    m_host.Context().SetOutputFolder(proposedpath::FolderOf(path));
    m_host.Messages().LogAndShowMessage(kCodeSaved, kBlankText,
                                        "The Header data have been saved successfully.", "Message");
}

void CHeaderInfoDlg::OnLoadHeader() {
    const std::string path = OpenHeaderFile(true);
    if (path.empty())
        return;
    std::string failure;
    // Unlike saving, loading does not fetch the fields first: typing not yet stored is overwritten
    // by the refresh below.
    const JobHeader::LoadResult result =
        m_header.LoadFile(path, m_host.Units().depthLabel, m_host.GaugeSerialNumber(), &failure);
    if (result == JobHeader::LoadResult::NotOpened) {
        m_host.Messages().PostError(kCodeNotOpened, kCouldNotOpenFile, inputfile::Said(path, failure));
        return;
    }
    // The folder is taken over once the file could be opened, whether or not its content was then
    // loaded.
    m_host.Context().SetOutputFolder(proposedpath::FolderOf(path));
    // For any other result the fields are not refreshed and no success message appears.
    if (result != JobHeader::LoadResult::Loaded)
        return;
    UpdateData(false);
    m_host.Messages().LogAndShowMessage(kCodeLoaded, kBlankText,
                                        "The Header data have been loaded successfully.", "Message");
}

// --- Window ---

bool CHeaderInfoDlg::OnInitDialog() {
    // Must come before the fields are filled, because it sets the serial and the depth unit they
    // show.
    PrepareOpening(CTime::GetCurrentTime());
    UpdateData(false);
    return true;
}

// Builds the fields in screen order. The widgets must all exist before LoadControls or
// StoreControls runs, as both use them without a null check once there is a window.
void CHeaderInfoDlg::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    auto* group = new QGroupBox("General Job Information", &window);
    auto* grid = new QGridLayout(group);
    int row = 0;
    // Adds one captioned row and moves the shared row counter on, so the order of the calls is the
    // order on screen. It returns the caption too, for rows that have to be hidden as a whole.
    const auto addField = [&](const char* label, const char* name, QWidget* beside = nullptr) {
        auto* caption = new QLabel(label, group);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(name);
        // QLineEdit applies this limit to text that is set as well as to text that is typed.
        edit->setMaxLength(int(jobheader::kMaxFieldLength));
        caption->setBuddy(edit);
        grid->addWidget(caption, row, 0);
        grid->addWidget(edit, row, 1);
        if (beside)
            grid->addWidget(beside, row, 2);
        ++row;
        return std::make_pair(caption, edit);
    };
    const auto pickButton = [&](const char* name) {
        auto* button = new QPushButton("...", group);
        button->setObjectName(name);
        // Keeps Enter in a field from pressing this button, as QDialog would do with an
        // auto-default one.
        button->setAutoDefault(false);
        return button;
    };

    QPushButton* pickStart = pickButton("pickStartDate");
    QPushButton* pickEnd = pickButton("pickEndDate");
    m_startDateEdit = addField("Job Starting Date:", "startDate", pickStart).second;
    m_endDateEdit = addField("Job Ending Date:", "endDate", pickEnd).second;
    m_clientEdit = addField("Client:", "client").second;
    m_fieldEdit = addField("Field Name:", "field").second;
    m_wellEdit = addField("Well Name:", "well").second;
    m_jobDescriptionEdit = addField("Job Description:", "jobDescription").second;
    // The depth and the gauge serial are kept and saved, but not shown.
    m_depthUnitLabel = new QLabel(group);
    m_depthUnitLabel->setObjectName("depthUnit");
    const auto depth = addField("Memory Depth:", "depth", m_depthUnitLabel);
    m_depthEdit = depth.second;
    const auto gauge = addField("Gauge Serial #: ", "gaugeSerial");
    m_gaugeSerialEdit = gauge.second;
    // The hidden edits still take part in loading and storing, which is how depth and serial
    // survive a round trip through the window. The casts give the braced list the single element
    // type it needs.
    for (QWidget* hidden : {static_cast<QWidget*>(depth.first), static_cast<QWidget*>(m_depthEdit),
                            static_cast<QWidget*>(m_depthUnitLabel), static_cast<QWidget*>(gauge.first),
                            static_cast<QWidget*>(m_gaugeSerialEdit)})
        hidden->setVisible(false);
    m_testOperatorEdit = addField("Test Operator:", "testOperator").second;
    m_commentsEdit = addField("Comments:", "comments").second;
    // The second comment line has no caption, so it is made without addField and has to set its
    // length limit and advance the row itself.
    m_comments2Edit = new QLineEdit(group);
    m_comments2Edit->setObjectName("comments2");
    m_comments2Edit->setMaxLength(int(jobheader::kMaxFieldLength));
    grid->addWidget(m_comments2Edit, row++, 1);
    m_showHeaderCheck = new QCheckBox("Show Header", group);
    m_showHeaderCheck->setObjectName("showHeader");
    grid->addWidget(m_showHeaderCheck, row++, 1);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    auto* load = new QPushButton("&Load Header", &window);
    load->setObjectName("loadHeader");
    auto* save = new QPushButton("&Save Header", &window);
    save->setObjectName("saveHeader");
    for (QPushButton* button : {load, save}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    buttons->addWidget(NewOkCancelButtons(window));
    layout->addLayout(buttons);

    // The window is the context object of these connections, so they end with it and the captured
    // this is not called through a window that is gone.
    QObject::connect(pickStart, &QPushButton::clicked, &window, [this] { OnPickStartDate(); });
    QObject::connect(pickEnd, &QPushButton::clicked, &window, [this] { OnPickEndDate(); });
    QObject::connect(load, &QPushButton::clicked, &window, [this] { OnLoadHeader(); });
    QObject::connect(save, &QPushButton::clicked, &window, [this] { OnSaveHeader(); });
}

// Does nothing without a window, so the commands above can also run on the header alone.
void CHeaderInfoDlg::LoadControls() {
    if (!HasWindow())
        return;
    const auto set = [](QLineEdit* edit, const std::string& text) {
        edit->setText(QString::fromStdString(text));
    };
    set(m_startDateEdit, m_header.m_startDateText);
    set(m_endDateEdit, m_header.m_endDateText);
    set(m_clientEdit, m_header.m_client);
    set(m_depthEdit, m_header.m_depth);
    set(m_fieldEdit, m_header.m_field);
    set(m_gaugeSerialEdit, m_header.m_gaugeSerial);
    set(m_wellEdit, m_header.m_well);
    set(m_jobDescriptionEdit, m_header.m_jobDescription);
    set(m_testOperatorEdit, m_header.m_testOperator);
    set(m_commentsEdit, m_header.m_comments);
    set(m_comments2Edit, m_header.m_comments2);
    m_showHeaderCheck->setChecked(m_header.m_showHeader != 0);
    m_depthUnitLabel->setText(QString::fromStdString(m_depthUnit));
}

// No text is refused here, so the result is true in both branches. The texts arrive as UTF-8, and
// whether they fit the file's code page is found out only on saving.
bool CHeaderInfoDlg::StoreControls() {
    if (!HasWindow())
        return true;
    const auto get = [](QLineEdit* edit) { return edit->text().toStdString(); };
    // This list must match the one in LoadControls: a field missing here would lose its typing at
    // the next refresh.
    m_header.m_startDateText = get(m_startDateEdit);
    m_header.m_endDateText = get(m_endDateEdit);
    m_header.m_client = get(m_clientEdit);
    m_header.m_depth = get(m_depthEdit);
    m_header.m_field = get(m_fieldEdit);
    m_header.m_gaugeSerial = get(m_gaugeSerialEdit);
    m_header.m_well = get(m_wellEdit);
    m_header.m_jobDescription = get(m_jobDescriptionEdit);
    m_header.m_testOperator = get(m_testOperatorEdit);
    m_header.m_comments = get(m_commentsEdit);
    m_header.m_comments2 = get(m_comments2Edit);
    // Stores 1 or 0, while loading shows any nonzero value as checked; a 2 would come back as 1.
    m_header.m_showHeader = m_showHeaderCheck->isChecked() ? 1 : 0;
    return true;
}
