// The multishot reports of one synthetic survey, compared byte for byte with
// the reports kept in tests/survey/golden/, checked by Validate File and
// printed through the program's PDF printer.
//
// After a deliberate change to a report, write the kept reports anew and
// review the difference before committing it:
//   VARDEX_UPDATE_GOLDEN=1 ./survey_tests --gtest_filter='*MultishotGolden*'
// The numbers come from the computation library in double precision; the
// kept reports are those of the sanitizer build that ./test.sh runs.
// VARDEX_SCREENSHOT_DIR=<folder> keeps a copy of every printed PDF there for
// a look.

#include <gtest/gtest.h>

#include "SurveyFixture.h"
#include "SyntheticSurvey.h"
#include "tests/support/PdfText.h"
#include "tests/support/Screenshots.h"
#include "toolmodel/UnitTables.h"

#include "app/ValidateFile.h"
#include "app/VardexApp.h"
#include "platform/ScriptedUiServices.h"
#include "tests/datafiles/BinFileGenerator.h"
#include "tests/platform/TempDir.h"
#include "tests/support/QtTestApplication.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using T = VornStationTable;

fs::path GoldenFolder() {
    return fs::path(__FILE__).parent_path() / "golden";
}

bool UpdatingGolden() {
    const char* v = std::getenv("VARDEX_UPDATE_GOLDEN");
    return v && *v && std::string(v) != "0";
}

// The application object, for its PDF printer and Validate File.
CVardexApp& App() {
    qttest::EnsureQtApplication();
    static auto* app = new CVardexApp;
    return *app;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The one synthetic survey of every kept report: ten stations from 100 m,
// the plan's depths typed into the table; the fourth station without its B
// interval, the sixth without its A interval (one position each) and the
// eighth marked REF.
constexpr int kStations = 10;

void ShapeTable(SurveyFixture& f, const synthsurvey::SurveyPlan& plan) {
    ASSERT_EQ(f.table.StationCount(), kStations);
    for (int k = 0; k < kStations; ++k) {
        const std::string md = numbers::Format("%0.2f", plan.stations[size_t(k)].md);
        f.table.SetText(2 + 2 * k, T::kColDepth, md);
        f.table.SetText(3 + 2 * k, T::kColDepth, md);
    }
    for (const int row : {2 + 2 * 3 + 1, 2 + 2 * 5}) {
        f.table.SetText(row, T::kColStart, {});
        f.table.SetText(row, T::kColEnd, {});
    }
    f.host.prompts.referenceAzimuth = 123.456;
    f.survey->AskReferenceAzimuth(2 + 2 * 7 + 1, 1);
    ASSERT_TRUE(f.table.IsRefStation(7));
}

struct GoldenSurvey : SurveyFixture {
    explicit GoldenSurvey(VornKind kind) : SurveyFixture(kind) {
        SetSearchDefaults();
        const synthsurvey::SyntheticSurvey s = synthsurvey::MakeSurvey(synthsurvey::DefaultPlan(kStations));
        if (kind == VornKind::VornM)
            LoadLog(folder.File("survey.BIN"), vornlog::Write(synthsurvey::VornMLog(s)));
        else
            LoadLog(folder.File("vornc.BIN"), vornlog::Write(synthsurvey::VornCLog(s)));
        ShapeTable(*this, s.plan);
        survey->m_strWellName = "W1";
        defaults.units = uint32_t(host.units.mask);
        defaults.options = survey->m_options;
    }
    bingen::TempFolder folder;
    struct {
        uint32_t units = 0;
        uint32_t options = 0;
    } defaults;
};

GoldenSurvey& Survey(VornKind kind) {
    // Loaded once per tool for the whole program: a log takes a while.
    static auto* m = new GoldenSurvey(VornKind::VornM);
    static auto* c = new GoldenSurvey(VornKind::VornC);
    return kind == VornKind::VornM ? *m : *c;
}

// One kept report: the tool and the switches it is written with.
struct GoldenCase {
    const char* name;
    VornKind kind = VornKind::VornM;
    bool complete = false;
    bool raw = false;
    bool onlyDifferential = false;
    bool basicUser = false;
    bool dip = false;
    bool feet = false;
    bool hms = false;
    bool csv = false;
    bool herGtotal = false;
    bool averageNorm = false;
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<GoldenCase> Cases() {
    const auto vornM = [](const char* name) {
        GoldenCase c;
        c.name = name;
        return c;
    };
    const auto earthRate = [](const char* name, bool csv, bool herGtotal, bool averageNorm) {
        GoldenCase c;
        c.name = name;
        c.kind = VornKind::VornC;
        c.raw = true;
        c.csv = csv;
        c.herGtotal = herGtotal;
        c.averageNorm = averageNorm;
        return c;
    };
    std::vector<GoldenCase> cases{vornM("normal"), vornM("complete"), vornM("only_differential"),
                                  vornM("basic_user"), vornM("raw_sensor")};
    cases[1].complete = cases[1].dip = cases[1].feet = cases[1].hms = true;
    cases[2].onlyDifferential = true;
    cases[3].basicUser = true;
    cases[4].raw = true;
    cases.push_back(earthRate("earth_rate_text", false, false, false));
    cases.push_back(earthRate("earth_rate_text_her", false, true, false));
    cases.push_back(earthRate("earth_rate_text_norm", false, false, true));
    cases.push_back(earthRate("earth_rate_text_her_norm", false, true, true));
    cases.push_back(earthRate("earth_rate_csv", true, false, false));
    cases.push_back(earthRate("earth_rate_csv_her_norm", true, true, true));
    return cases;
}

// What one run of the command left: the report as it went to the printer
// (a Basic user's text is deleted after printing) and the PDF.
struct Printed {
    std::string text;
    std::string textPath;
    std::string pdfPath;
    bool pdfWritten = false;
};

Printed RunCase(const GoldenCase& c, TempDir& dir) {
    GoldenSurvey& f = Survey(c.kind);
    VornSurvey& s = *f.survey;
    s.m_opt.completeReport = c.complete;
    s.m_opt.rawValues = c.raw;
    s.m_opt.onlyDifferential = c.onlyDifferential;
    s.m_options = c.dip ? (f.defaults.options | VORN_OPT_DIP_ANGLES) : f.defaults.options;
    f.host.units =
        DisplayUnits::FromMask(int32_t(c.feet ? (f.defaults.units | UNITS_FEET) : f.defaults.units));
    // The box turns the table's times into clock texts and back.
    if (c.hms)
        f.table.OnTimeFormat(true);
    s.m_opt.csvFile = c.csv;
    s.m_opt.herGtotal = c.herGtotal;
    s.m_opt.averageNorm = c.averageNorm;
    f.host.basicUser = c.basicUser;
    f.host.dataFolder = dir.Path();
    // As just after loading: no azimuth chosen yet, so that every report
    // stands on its own whatever ran before it.
    CKestrin& k = s.Kestrin();
    k.m_azimuthAmbiguous = false;
    k.m_useReferenceAzimuth = false;

    Printed printed;
    f.host.printer = [&printed](const std::string& textPath, const std::string& pdfPath,
                                const std::string& documentName) {
        printed.text = ReadBytes(textPath);
        printed.textPath = textPath;
        printed.pdfPath = pdfPath;
        printed.pdfWritten = App().PrintReportToPdf(textPath, pdfPath, documentName);
        return printed.pdfWritten;
    };
    ScopedScriptedUi ui;
    if (!c.basicUser)
        ui.QueuePath(dir.File(std::string(c.name) + ".pdf"));
    s.OnMultishotSurvey();
    f.host.printer = nullptr;
    f.host.basicUser = false;
    if (c.hms)
        f.table.OnTimeFormat(false);
    return printed;
}

// The report against its kept copy; the first line that differs named.
void ExpectGolden(const std::string& name, const std::string& report) {
    const fs::path golden = GoldenFolder() / (name + ".txt");
    if (UpdatingGolden()) {
        fs::create_directories(golden.parent_path());
        WriteBytes(golden.string(), report);
        return;
    }
    const std::string kept = ReadBytes(golden.string());
    ASSERT_FALSE(kept.empty()) << golden << " is missing; VARDEX_UPDATE_GOLDEN=1 writes it";
    if (kept == report)
        return;
    const std::vector<std::string> a = Lines(kept), b = Lines(report);
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    ADD_FAILURE() << name << " differs from " << golden << " at line " << i + 1
                  << ":\n  kept:    " << (i < a.size() ? a[i] : "<end>")
                  << "\n  written: " << (i < b.size() ? b[i] : "<end>")
                  << (i == a.size() && i == b.size() ? "\n  (line ends differ)" : "");
}

class MultishotGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(MultishotGolden, ReportMatchesItsKeptCopyValidatesAndPrints) {
    const GoldenCase& c = GetParam();
    TempDir dir;
    const Printed printed = RunCase(c, dir);
    ASSERT_FALSE(printed.text.empty()) << "no report printed";
    EXPECT_NE(printed.text.find("\r\n"), std::string::npos);
    ExpectGolden(c.name, printed.text);

    // Validate File on the report as written; a Basic user's text is gone
    // by now, so its printed copy is checked.
    std::string checked = printed.textPath;
    if (c.basicUser) {
        EXPECT_FALSE(fs::exists(printed.textPath));
        checked = dir.File("basic_copy.txt");
        WriteBytes(checked, printed.text);
    }
    {
        ScopedScriptedUi ui;
        ui.QueuePath(checked);
        EXPECT_EQ(RunValidateFile(App()), verification::Validation::Valid);
    }

    ASSERT_TRUE(printed.pdfWritten);
    screenshots::KeepFile(printed.pdfPath, std::string(c.name) + ".pdf");
    const std::string pdf = pdftext::Read(printed.pdfPath);
    if (pdf.empty())
        GTEST_SKIP() << "pdftotext is not available";
    // No placeholder or overflow mark reached the paper, and the "#" lines
    // of the text (verification, station definitions) stayed out of it.
    for (const std::string& line : Lines(pdf)) {
        const size_t first = line.find_first_not_of(" \t\f");
        if (first == std::string::npos)
            continue;
        const size_t last = line.find_last_not_of(" \t\f");
        EXPECT_NE(line.substr(first, last - first + 1).find_first_not_of('#'), std::string::npos) << line;
    }
    // Every printed line is on the paper whole, nothing cut at the right
    // margin, the raw sensor table's long lines too (blanks compared as one,
    // as the text extraction lays them out).
    const auto words = [](const std::string& line) {
        std::istringstream in(line);
        std::string out, w;
        while (in >> w)
            out += (out.empty() ? "" : " ") + w;
        return out;
    };
    std::set<std::string> onPaper;
    for (const std::string& line : Lines(pdf))
        onPaper.insert(words(line));
    for (const std::string& line : Lines(printed.text)) {
        if (line.empty() || line[0] == '#' || words(line).empty())
            continue;
        EXPECT_TRUE(onPaper.count(words(line))) << "not on the paper whole: " << line;
    }
    EXPECT_EQ(pdf.find("Verification"), std::string::npos);
    EXPECT_EQ(pdf.find("Station Definitions"), std::string::npos);
    EXPECT_NE(pdf.find("Northseeking Gyroscopic Survey Report"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Reports, MultishotGolden, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
