// One output file's life: opened without emptying, emptied as the show
// starts, removed on a failed run only when this run made it and only when it
// is a plain file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/outputs/output_file.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(OutputFile, AFileThatWasThereIsKeptUntilTheShowStartsAndNeverRemoved) {
    const testing_support::ScratchDir dir("output-file");
    const fs::path p = dir.path() / "kept";
    std::ofstream(p) << "before";
    {
        host::OutputFile f(p.string());
        ASSERT_TRUE(f.open());
        EXPECT_FALSE(f.created());
        EXPECT_TRUE(f.plain());
        EXPECT_EQ(contents(p), "before") << "opening empties nothing";
        f.discard();
    }
    EXPECT_EQ(contents(p), "before") << "a failed run leaves the file as it was";
    host::OutputFile f(p.string());
    ASSERT_TRUE(f.open());
    EXPECT_EQ(f.begin(), 0);
    EXPECT_EQ(contents(p), "") << "the show's start empties it";
    std::fputs("after", f.stream());
    EXPECT_EQ(f.begin(), 0);  // once only
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(contents(p), "after");
}

TEST(OutputFile, AFileThisRunMadeGoesWhenTheShowNeverStarts) {
    const testing_support::ScratchDir dir("output-file");
    const fs::path p = dir.path() / "made";
    host::OutputFile f(p.string());
    ASSERT_TRUE(f.open());
    EXPECT_TRUE(f.created());
    EXPECT_TRUE(fs::exists(p));
    f.discard();
    EXPECT_FALSE(fs::exists(p));
    EXPECT_FALSE(f.isOpen());
}

// A device is never emptied nor removed; a link to a file that is not there
// yet makes the file, and a failed run removes neither the link nor what it
// points to (only a plain file at the path itself is removed).
TEST(OutputFile, DevicesAndLinksAreLeftAlone) {
    const testing_support::ScratchDir dir("output-file");
    {
        host::OutputFile f("/dev/null");
        ASSERT_TRUE(f.open());
        EXPECT_FALSE(f.plain());
        EXPECT_EQ(f.begin(), 0);
        f.discard();
        EXPECT_TRUE(fs::exists("/dev/null"));
    }
    const fs::path link = dir.path() / "link", target = dir.path() / "target";
    fs::create_symlink(target, link);
    host::OutputFile f(link.string());
    ASSERT_TRUE(f.open());
    EXPECT_TRUE(f.created());
    f.discard();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(target));
}

TEST(OutputFile, AFileThatCannotBeOpenedSaysWhy) {
    const testing_support::ScratchDir dir("output-file");
    host::OutputFile f((dir.path() / "no" / "such" / "folder").string());
    errno = 0;
    EXPECT_FALSE(f.open());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.close(), 0);
}

}  // namespace
