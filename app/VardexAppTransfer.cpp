// The application as the job download sees it: the link, the connected tool
// string and what the tool connection left behind.

#include "app/VardexApp.h"

#include "app/MainFrame.h"
#include "platform/Clock.h"
#include "platform/UiServices.h"
#include "toolmodel/xVORNB.h"
#include "toolmodel/xVORNC.h"
#include "views/AsciiView.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

#include <algorithm>

Clock& CVardexApp::GetClock() {
    return Clock::System();
}

RecordDecoder& CVardexApp::Decoder() {
    if (!m_recordDecoder.m_heading)
        m_recordDecoder.m_heading = [this] {
            // The header image as the download completed it: the job's
            // connection time, delay and subsample.
            auto heading = ToolsRecordDecoder::Heading::FromHeader(m_toolInfoHeader.dalk);
            heading.unitsMask = uint32_t(m_unitsMask);
            heading.tempUnitLabel = m_tempUnitLabel;
            heading.pressureUnitLabel = m_pressureUnitLabel;
            return heading;
        };
    return m_recordDecoder;
}

BinFileHeader& CVardexApp::ToolInfo() {
    // The bytes are what the connection and the calibration preparation
    // wrote: the module map, the head's registers and the calibration part.
    // Until a download completes it the image has no kind yet; it is read as
    // the DALK road's. An image that still does not read keeps the last one.
    std::array<uint8_t, binfile::kHeaderSize> image{};
    std::copy(std::begin(m_toolInfo), std::end(m_toolInfo), image.begin());
    if (image[binfile::kKindOffset] == 0)
        image[binfile::kKindOffset] = binfile::kKindDalk;
    BinFileHeader header;
    if (BinFileHeader::Decode(image, header).Ok())
        m_toolInfoHeader = header;
    return m_toolInfoHeader;
}

std::vector<DalkJobEntry> CVardexApp::DalkDirectory() const {
    std::vector<DalkJobEntry> jobs = DecodeDalkDirectory(std::span<const uint8_t>(m_jobDirectory));
    for (DalkJobEntry& job : jobs) {
        job.time.day = std::max<uint8_t>(job.time.day, 1);
        job.time.month = std::max<uint8_t>(job.time.month, 1);
    }
    return jobs;
}

std::vector<VornMJobEntry> CVardexApp::VornMDirectory() const {
    std::vector<VornMJobEntry> jobs;
    if (!DecodeVornMDirectory(std::span<const uint8_t>(m_jobDirectory), m_jobCount, jobs).Ok())
        jobs.clear();
    return jobs;
}

std::array<uint8_t, 8> CVardexApp::AxisRecordA() const {
    std::array<uint8_t, 8> record{};
    std::copy(std::begin(m_axisRecordA), std::end(m_axisRecordA), record.begin());
    return record;
}

std::array<uint8_t, 8> CVardexApp::AxisRecordB() const {
    std::array<uint8_t, 8> record{};
    std::copy(std::begin(m_axisRecordB), std::end(m_axisRecordB), record.begin());
    return record;
}

std::vector<double> CVardexApp::GyroCalibrationBlock(uint8_t address) const {
    if (address == 0xE0 && m_tools.m_vornB)
        return m_tools.m_vornB->m_calBlock;
    if (address == 0xE3 && m_tools.m_vornC)
        return m_tools.m_vornC->m_calBlock;
    return {};
}

void CVardexApp::ApplyLatitude(float latitude) {
    m_latitude = latitude;
    m_parameters[PARAM_LATITUDE].m_realValue = latitude;
    SaveParameter(PARAM_LATITUDE);
    if (m_tools.m_vornB)
        m_tools.m_vornB->m_latitude = latitude;
    if (m_tools.m_vornC)
        m_tools.m_vornC->m_kestrin.SetLatitud(latitude);
}

void CVardexApp::ShowBox(const std::string& text, const std::string& caption) {
    Ui().ShowMessage(caption, text,
                     caption == "Warning" ? UiServices::Icon::Warning : UiServices::Icon::Information);
}

void CVardexApp::PrepareTools(CTOOLS& tools) {
    tools.SetMessageSink(&m_messages);
    tools.SetDisplayUnits(m_pressureFormat, m_tempFactor, m_tempOffset);
    tools.SetPressureConverter(&m_pressureConverter);
    tools.m_channelFiltersPath = ChannelFiltersPath();
}

// --- The plotted data as the points collection reads them ---

DataFileRecord* CVardexApp::TimeRecord() {
    return m_plotView ? &m_plotView->Record() : nullptr;
}

DataFileRecord* CVardexApp::DepthRecord() {
    return m_depthView ? &m_depthView->m_records[0] : nullptr;
}

int CVardexApp::PressureChannel() const {
    return m_plotView ? m_plotView->m_pressureChannel : -1;
}

int CVardexApp::TemperatureChannel() const {
    return m_plotView ? m_plotView->m_temperatureChannel : -1;
}

bool CVardexApp::TimeDataFromText() const {
    return m_plotView && m_plotView->m_textFormat;
}

int CVardexApp::DepthTrack() const {
    return m_depthView ? m_depthView->m_depthTrack : -1;
}

int CVardexApp::SpeedTrack() const {
    return m_depthView ? m_depthView->m_speedTrack : -1;
}

int CVardexApp::TensionTrack() const {
    return m_depthView ? m_depthView->m_tensionTrack : -1;
}

double CVardexApp::DensityFilterParameter() const {
    return m_parameters[PARAM_DENSITY_FILTER].m_intValue;
}

bool CVardexApp::DensityChannelOn() const {
    return m_parameters[PARAM_DENSITY_CHANNEL_ON].m_intValue != 0;
}

void CVardexApp::PostToTimeView(int command) {
    // Queued on the frame, so that a call still waiting goes with it.
    if (m_mainFrame)
        QMetaObject::invokeMethod(
            m_mainFrame.get(),
            [this, command] {
                if (m_timeViewCommand)
                    m_timeViewCommand(command);
            },
            Qt::QueuedConnection);
}

void CVardexApp::PostToDepthView(int command) {
    // Queued on the frame, so that a call still waiting goes with it.
    if (m_mainFrame)
        QMetaObject::invokeMethod(
            m_mainFrame.get(),
            [this, command] {
                if (m_depthViewCommand)
                    m_depthViewCommand(command);
            },
            Qt::QueuedConnection);
}

void CVardexApp::PostToMainWindow(int command) {
    if (m_mainFrame)
        m_mainFrame->Commands().PostCommand(command);
}

void CVardexApp::RepaintPlots() {
    if (m_mainFrame)
        m_mainFrame->update();
    if (m_plotView)
        m_plotView->update();
    if (m_depthView)
        m_depthView->update();
    // The text pane chooses its rows, and the plots' marks, at its paint: it
    // must repaint too, or it shows the depth data where they were.
    if (m_asciiView)
        m_asciiView->update();
}

std::array<uint8_t, 6> CVardexApp::TimeDataStartParts() const {
    std::array<uint8_t, 6> parts{};
    if (m_plotView)
        std::copy(std::begin(m_plotView->m_startTimeParts), std::end(m_plotView->m_startTimeParts),
                  parts.begin());
    return parts;
}

int CVardexApp::TimeDataRowSkipBytes() const {
    return m_plotView ? m_plotView->m_rowSkipBytes : 0;
}

void CVardexApp::SaveProgramParameter(int index, int value) {
    if (index < 0 || index >= int(std::size(m_parameters)))
        return;
    m_parameters[index].m_intValue = value;
    if (index == PARAM_FIXED_STEP)
        m_mergeStepValue = value;
    SaveParameter(index);
}

bool CVardexApp::WriteSynchronizedDepthFile() {
    return m_depthView && m_depthView->WriteSynchronizedLas(false);
}

void CVardexApp::MarkPlotsZoomed() {
    // A right double-click then returns the depth plot to its full view.
    if (m_depthView)
        m_depthView->m_zoomed = 1;
}
