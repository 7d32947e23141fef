#include "FailingFolder.h"
#include "WriterCases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace writertest {
namespace {

std::vector<WriterCase>& Registry() {
    static std::vector<WriterCase> cases;
    return cases;
}

// Every file below the folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        files[std::filesystem::relative(it->path(), folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

struct Param {
    size_t index;
    FailingFolder::Kind kind;
};

const char* KindName(FailingFolder::Kind kind) {
    switch (kind) {
    case FailingFolder::Kind::Normal:
        return "NormalFolder";
    case FailingFolder::Kind::Full:
        return "FullDisk";
    case FailingFolder::Kind::ReadOnly:
        return "ReadOnlyFolder";
    }
    return "";
}

std::vector<Param> AllParams() {
    std::vector<Param> params;
    for (size_t i = 0; i < WriterCaseList().size(); ++i)
        for (auto kind :
             {FailingFolder::Kind::Normal, FailingFolder::Kind::Full, FailingFolder::Kind::ReadOnly})
            params.push_back({i, kind});
    return params;
}

class WriterFailureTest : public ::testing::TestWithParam<Param> {};

// Each writer × {normal folder, full disk, read-only folder}: the control
// writes its file and says so; a failure posts an error, says no success,
// leaves no new file and every earlier file as it was.
TEST_P(WriterFailureTest, RefusesWholeOrNothing) {
    const WriterCase& c = WriterCaseList()[GetParam().index];
    const FailingFolder::Kind kind = GetParam().kind;
    FailingFolder folder(kind);
    if (c.seed)
        c.seed(folder.Path());
    const auto before = Snapshot(folder.Path());
    if (!folder.Arm(c.room))
        GTEST_SKIP() << folder.How();
    const WriterOutcome outcome = c.run(folder.Path(), folder.Scratch());
    folder.Disarm();
    const auto after = Snapshot(folder.Path());
    RecordProperty("folder", folder.How());
    SCOPED_TRACE(c.name + " in " + folder.How() + "; said: " + outcome.said);
    if (kind == FailingFolder::Kind::Normal) {
        EXPECT_EQ(outcome.errors, 0);
        EXPECT_TRUE(outcome.successSaid);
        EXPECT_TRUE(after != before) << "no file written";
        return;
    }
    EXPECT_GE(outcome.errors, 1) << "no error posted";
    EXPECT_FALSE(outcome.successSaid);
    std::vector<std::string> added, changed;
    for (const auto& [name, bytes] : after) {
        const auto was = before.find(name);
        if (was == before.end())
            added.push_back(name + " (" + std::to_string(bytes.size()) + " bytes)");
        else if (was->second != bytes)
            changed.push_back(name);
    }
    EXPECT_TRUE(added.empty()) << "left behind: " << ::testing::PrintToString(added);
    EXPECT_TRUE(changed.empty()) << "earlier file changed: " << ::testing::PrintToString(changed);
    EXPECT_EQ(after.size() - added.size(), before.size()) << "an earlier file is gone";
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterFailureTest, ::testing::ValuesIn(AllParams()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             std::string name = WriterCaseList()[info.param.index].name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name + "_" + KindName(info.param.kind);
                         });

} // namespace
} // namespace writertest

int RegisterWriterCase(WriterCase c) {
    writertest::Registry().push_back(std::move(c));
    return int(writertest::Registry().size());
}

const std::vector<WriterCase>& WriterCaseList() {
    return writertest::Registry();
}
