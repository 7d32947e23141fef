// A VORN-C or VORN-M survey log (chosen when the target is built) read by
// the survey: the header, then for an accepted one the samples, the settings
// and the statistics and time texts over what was loaded.
#include "FuzzFile.h"

#include "datafiles/DataFileRecord.h"
#include "datafiles/LogDocument.h"
#include "datafiles/PlotState.h"
#include "platform/MessageSink.h"
#include "prompts/AcimutDesambiguacion.h"
#include "survey/SurveyHost.h"
#include "survey/SurveyPrompts.h"
#include "survey/VornSurvey.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/UnitTables.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

class QuietSink : public MessageSink {
public:
    int AddMessage(int, MessageKind, unsigned, const std::string&, bool, bool, bool,
                   const std::string&) override {
        return 0;
    }
};

// Every question answered with the first choice or declined.
class Prompts : public SurveyPrompts {
public:
    void ChooseAzimuth(AcimutDesambiguacion& dialog) override { dialog.m_dResult = dialog.m_dAzimuth1; }
    std::optional<double> AskReferenceAzimuth(const std::string&) override { return std::nullopt; }
    double AskInitialAzimuth(const std::string&) override { return 0.0; }
    std::optional<float> AskLatitude(float) override { return std::nullopt; }
    bool AskRotorPositions(int&, int&) override { return false; }
};

class Host : public SurveyHost {
public:
    MessageSink& Messages() override { return sink; }
    ProgramContext& Context() override { return context; }
    const DisplayUnits& Units() const override { return units; }
    bool PrintReportToPdf(const std::string&, const std::string&, const std::string&) override {
        return false;
    }
    LogDocument& Document() override { return logs; }
    void WriteSynchronizedLas(bool) override {}
    ViewState& View() override { return view; }
    SurveyPrompts& Prompts() override { return prompts; }
    CTime Now() const override { return CTime(); }

    // Every input starts from the same settings, whatever the last one
    // stored.
    void ResetSettings() {
        for (ProgramParameter& p : context.m_parameters) {
            p.m_intValue = 3;
            p.m_realValue = 1.5;
        }
        context.m_userMode = USER_NORMAL;
        context.m_muleShoeAngle = 1.0f;
        context.m_muleShoeDate = "1-1-21";
    }

    ProgramContext context;

    QuietSink sink;
    class Prompts prompts;
    LogDocument logs;
    ViewState view{logs, units};
    DisplayUnits units = [] {
        DisplayUnits shown;
        shown.mask = UNITS_SECONDS;
        shown.tempLabel = "degC";
        return shown;
    }();
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Host host;
    static const std::unique_ptr<VornSurvey> survey = std::make_unique<VornSurvey>(VARDEX_FUZZ_KIND, host);
    survey->m_strBinPath = FuzzFile::Write(data, size);
    host.ResetSettings();
    // Every input's header and blocks are read and checked. Making the tool
    // objects afresh, as the survey does for each log, costs far more than
    // the reading: one accepted log in 64 takes that whole road, the others
    // go on in the tool objects of the last one.
    static uint64_t accepted = 0;
    VornLogHeader header;
    std::string message;
    if (ReadVornLogHeader(survey->m_strBinPath, VARDEX_FUZZ_KIND, header, message) != VornLogError::None)
        return 0;
    if (accepted++ % 64 == 0 ? survey->ReadBinHeader() != 0 : survey->ApplyHeader(header) != 0)
        return 0;
    survey->LoadBinSamples();
    survey->OnInitDialog(CTime(1700000000));
    survey->ShowHeaderInfo();
    const DataFileRecord& r = host.logs.Time().record;
    if (r.rowCount < 0 || r.matrix.size() != size_t(r.rowCount) * size_t(r.columnCount) ||
        survey->Kestrin().m_sampleCount != r.rowCount)
        std::abort();
    int index = 0;
    survey->FindSampleIndex(survey->m_search.timeMax, &index);
    if (r.rowCount > 0 && (index < 0 || index >= r.rowCount))
        std::abort();
    survey->ChannelNoise(1, survey->m_search.timeMin, survey->m_search.timeMax);
    GridTextSeconds(GridTimeText(survey->m_search.timeMax, survey->TimeForm()), survey->TimeForm());
    return 0;
}
