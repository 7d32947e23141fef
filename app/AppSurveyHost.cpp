/*
 * Gives the survey processing the application's documents, views, units and context by reference,
 * and asks the user its questions through modal dialogs. The questions sit behind a separate
 * prompts object, created at the first request unless one was set beforehand, and kept for later
 * calls. Some questions can be declined, which comes back as an empty optional or false; the
 * azimuth choice and the initial azimuth repeat until they are accepted.
 */
#include "app/AppSurveyHost.h"

#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "datafiles/SyncDepthFile.h"
#include "platform/SingleValueInput.h"
#include "prompts/AcimutDesambiguacion.h"
#include "prompts/RotorPosAB.h"
#include "prompts/SetLatitude.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

LogDocument& CAppSurveyHost::Document() {
    return m_app.logs;
}

void CAppSurveyHost::WriteSynchronizedLas(bool quiet) {
    // The quiet flag is passed on to the writer, whose result is not reported to the caller.
    SaveSynchronizedDepthFile(m_app.logs, quiet, m_app.units, m_app.context, m_app.m_messages);
}

ViewState& CAppSurveyHost::View() {
    return m_app.view;
}

CAppSurveyHost::CAppSurveyHost(CVardexApp& app) : m_app(app) {}

// Defined here, not in the header, though the default behaviour is enough: the prompts object is
// released through its owning pointer.
CAppSurveyHost::~CAppSurveyHost() = default;

MessageSink& CAppSurveyHost::Messages() {
    return m_app.m_messages;
}

ProgramContext& CAppSurveyHost::Context() {
    return m_app.context;
}

const DisplayUnits& CAppSurveyHost::Units() const {
    return m_app.units;
}

CTime CAppSurveyHost::Now() const {
    return CTime::GetCurrentTime();
}

bool CAppSurveyHost::PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                                      const std::string& documentName) {
    return m_app.PrintReportToPdf(textPath, pdfPath, documentName);
}

// ---------------------------------------------------------------------------
// The survey's questions

namespace {

// Builds a new dialog for each numeric question, so no entry or limit carries over from the one
// before.
class AppSurveyPrompts : public SurveyPrompts {
public:
    explicit AppSurveyPrompts(MessageSink& messages) : m_messages(messages) {}

    void ChooseAzimuth(AcimutDesambiguacion& dialog) override {
        // Cancel is no answer: the choice is asked again.
        while (dialog.DoModal() != DialogObject::IdOk) {
        }
    }
    // An empty result means the user declined, which keeps it distinct from a real answer of 0
    // degrees.
    std::optional<double> AskReferenceAzimuth(const std::string& caption) override {
        SingleValueInput input(m_messages);
        Degrees(input, caption);
        if (input.DoModal() != DialogObject::IdOk)
            return std::nullopt;
        return input.m_valueReal;
    }
    double AskInitialAzimuth(const std::string& caption) override {
        SingleValueInput input(m_messages);
        Degrees(input, caption);
        // The caller gets a plain number with no way to say "no answer", so cancelling is turned
        // off and the loop also repeats after any other way of closing.
        input.m_allowCancel = false;
        while (input.DoModal() != DialogObject::IdOk) {
        }
        return input.m_valueReal;
    }
    std::optional<float> AskLatitude(float latitude) override {
        CSetLatitude dialog(m_messages);
        // The current latitude is put in the dialog as the starting value, and the caller's copy
        // is not changed by the edit.
        dialog.m_fLatitude = latitude;
        if (dialog.DoModal() != DialogObject::IdOk)
            return std::nullopt;
        return dialog.m_fLatitude;
    }
    bool AskRotorPositions(int& posA, int& posB) override {
        CRotorPosAB dialog(m_messages);
        dialog.m_nPosA = posA;
        dialog.m_nPosB = posB;
        if (dialog.DoModal() != DialogObject::IdOk)
            return false;
        // The positions are written back only after OK, and both together, so a cancelled dialog
        // leaves the caller's pair as it was.
        posA = dialog.m_nPosA;
        posB = dialog.m_nPosB;
        return true;
    }

private:
    // Shared by both azimuth questions so that they accept the same range, with limits of 0 and
    // 360 degrees.
    static void Degrees(SingleValueInput& input, const std::string& caption) {
        input.m_caption = caption;
        input.m_mode = SingleValueInput::ModeReal;
        input.m_minimum = 0.0;
        input.m_maximum = 360.0;
    }

    MessageSink& m_messages;
};

} // namespace

SurveyPrompts& CAppSurveyHost::Prompts() {
    // Prompts given through SetPrompts are kept. If null was set, the real dialogs are created
    // again at the next call.
    if (!m_prompts)
        m_prompts = std::make_unique<AppSurveyPrompts>(m_app.m_messages);
    return *m_prompts;
}
