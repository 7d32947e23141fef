/*
 * Runs ProgramContext both over a settings file and without one. Values saved through one context
 * are read back through a second context that opens the same file, which calls Load and then
 * ApplyParameters before its members are checked. StoredContext joins the store, a message sink
 * and the context, so that a test can also see whether a save posted any message.
 */
#include "toolmodel/ProgramContext.h"

#include "platform/MessageSink.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps just the extra text of each message and answers 0 to everything, so an empty list means
// nothing was posted.
class CountingSink : public MessageSink {
public:
    int AddMessage(int, MessageKind, unsigned, const std::string& extraText, bool, bool, bool,
                   const std::string&) override {
        texts.push_back(extraText);
        return 0;
    }
    std::vector<std::string> texts;
};

// A context over a settings file in a fresh folder.
struct StoredContext {
    // The attached function captures this, so a StoredContext must stay where it was built; a copy
    // or move would leave the context reaching into the old object. Members are destroyed in
    // reverse order, so the context goes first, while its store and sink still exist.
    explicit StoredContext(const std::string& iniPath) : store(std::make_unique<SettingsStore>(iniPath)) {
        context.AttachStore([this]() -> SettingsStore& { return *store; }, sink);
    }
    std::unique_ptr<SettingsStore> store;
    CountingSink sink;
    ProgramContext context;
};

TEST(ProgramContext, FoldersAreKeptWithoutTheirTrailingSlash) {
    const struct {
        // The root folder is the exception: taking the slash off "/" would leave no path at all,
        // so it is kept as given.
        const char* given;
        const char* kept;
    } cases[] = {{"/data/jobs/", "/data/jobs"}, {"/data/jobs", "/data/jobs"}, {"/", "/"}, {"", ""}};
    for (const auto& c : cases) {
        ProgramContext context;
        context.SetOutputFolder(c.given);
        context.SetCalibrationsFolder(c.given);
        context.SetLastUserFolder(c.given);
        EXPECT_EQ(context.OutputFolder(), c.kept) << c.given;
        EXPECT_EQ(context.CalibrationsFolder(), c.kept) << c.given;
        EXPECT_EQ(context.LastUserFolder(), c.kept) << c.given;
    }
}

TEST(ProgramContext, SavedValuesAreWhatTheNextRunLoads) {
    TempDir dir;
    // The default program folder is made on first use: it is made here.
    programfolder::SetPathForTesting(dir.File("program"));
    {
        // The inner scope destroys the first context and its store before the file is opened
        // again. The second context therefore shares no memory with the first, and what it holds
        // must have come from settings.ini.
        StoredContext first(dir.File("settings.ini"));
        first.context.Load();
        first.context.SaveParameterInt(PARAM_FIXED_STEP, 7);
        // The merge's working copy follows its parameter at once.
        EXPECT_EQ(first.context.m_mergeStepValue, 7);
        first.context.SaveParameterReal(PARAM_LATITUDE, -34.5);
        first.context.SaveParameterText(PARAM_MULE_SHOE_DATE, "03-03-25");
        first.context.SetDepthFileType(2);
        EXPECT_TRUE(first.context.SetLastUserFolder("/data/jobs/"));
        EXPECT_TRUE(first.context.SaveComPort(3, "/dev/pts/4"));
        // Out of the table: nothing is read or stored.
        first.context.SaveParameterInt(kProgramParameterCount, 1);
        // kProgramParameterCount is the first index past the table, so the read gives 0 and not
        // the 1 passed to the save just before.
        EXPECT_EQ(first.context.ParameterInt(kProgramParameterCount), 0);
        EXPECT_FALSE(first.context.SaveParameter(-1));
        // Refused indices are silent: neither the one past the end nor -1 posts a message.
        EXPECT_TRUE(first.sink.texts.empty());
    }
    StoredContext next(dir.File("settings.ini"));
    next.context.Load();
    next.context.ApplyParameters();
    EXPECT_EQ(next.context.m_mergeStepValue, 7);
    EXPECT_FLOAT_EQ(next.context.m_latitude, -34.5f);
    EXPECT_EQ(next.context.m_muleShoeDate, "03-03-25");
    EXPECT_EQ(next.context.m_depthFileType, 2);
    EXPECT_EQ(next.context.LastUserFolder(), "/data/jobs");
    EXPECT_EQ(next.context.ParameterInt(PARAM_COM_PORT), 3);
    EXPECT_EQ(next.context.StoredComPath(), "/dev/pts/4");
    EXPECT_EQ(next.context.ChannelFiltersPath(), dir.File("program") + "/ChannelFilters.txt");
    programfolder::SetPathForTesting("");
}

TEST(ProgramContext, WithoutAStoreValuesLiveForTheRun) {
    ProgramContext context;
    context.SaveParameterReal(PARAM_LONGITUDE, 2.25);
    // With no store attached, saving still reports success for an index inside the table; the 2.25
    // read back below comes from memory.
    EXPECT_TRUE(context.SaveParameter(PARAM_LONGITUDE));
    EXPECT_TRUE(context.SaveAllParameters());
    EXPECT_DOUBLE_EQ(context.ParameterReal(PARAM_LONGITUDE), 2.25);
    EXPECT_EQ(context.StoredComPath(), "");
}

} // namespace
