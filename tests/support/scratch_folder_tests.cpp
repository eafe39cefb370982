// ScratchFolder, the tests' scratch folder: it goes with all it holds when
// the test that made it ends, however the test ends.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "support/run.hpp"

namespace {

namespace fs = std::filesystem;

// A file, a folder in a folder, and a folder whose rights were all taken
// with a file in it, as a test of an unreadable file leaves them.
void fill(const std::string& folder) {
    std::ofstream(folder + "/file.txt") << "some bytes";
    fs::create_directories(folder + "/inner/deeper");
    std::ofstream(folder + "/inner/deeper/file.bin") << "more";
    fs::create_directory(folder + "/locked");
    std::ofstream(folder + "/locked/kept.txt") << "locked in";
    ASSERT_EQ(chmod((folder + "/locked").c_str(), 0), 0);
}

TEST(ScratchFolder, GoesWithAllItHoldsAtTheEndOfItsScope) {
    std::string path;
    {
        const ScratchFolder scratch("scratch-test");
        path = scratch.path();
        ASSERT_TRUE(fs::is_directory(path));
        ASSERT_TRUE(fs::is_empty(path));
        fill(path);
    }
    EXPECT_FALSE(fs::exists(path)) << path;
}

TEST(ScratchFolder, MovedItIsRemovedOnceByItsNewOwner) {
    std::string path;
    {
        ScratchFolder first("scratch-test");
        path = first.path();
        {
            const ScratchFolder second(std::move(first));
            EXPECT_EQ(second.path(), path);
            EXPECT_EQ(first.path(), "");
        }
        EXPECT_FALSE(fs::exists(path)) << "the new owner left it";
        // A folder of the same name made again is not the moved-from one's to remove.
        fs::create_directory(path);
    }
    EXPECT_TRUE(fs::exists(path)) << "the moved-from folder removed what was not its own";
    fs::remove_all(path);
}

std::string failed_in;  // the folder of the test that fails below

void fail_after_making_a_folder() {
    const ScratchFolder scratch("scratch-test");
    failed_in = scratch.path();
    fill(failed_in);
    ASSERT_TRUE(false) << "a failure on purpose";
}

TEST(ScratchFolder, GoesWhenAFailedAssertionEndsTheTest) {
    EXPECT_FATAL_FAILURE(fail_after_making_a_folder(), "a failure on purpose");
    ASSERT_NE(failed_in, "");
    EXPECT_FALSE(fs::exists(failed_in)) << failed_in;
}

TEST(ScratchFolder, GoesWhenAnExceptionPasses) {
    std::string path;
    try {
        const ScratchFolder scratch("scratch-test");
        path = scratch.path();
        fill(path);
        throw std::runtime_error("thrown on purpose");
    } catch (const std::runtime_error&) {}
    ASSERT_NE(path, "");
    EXPECT_FALSE(fs::exists(path)) << path;
}

}  // namespace
