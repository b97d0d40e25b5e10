#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vanisk {
namespace {

// The Linux host runs the filter linked into it; --plugin belongs to vanisk.exe.
TEST(PluginOption, IsRefusedByTheLinkedHostWithAClearError) {
    const test::CommandResult result = test::runVanisk({"--plugin", "Vanisk05.vdf", "config"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("--plugin Vanisk05.vdf"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1);  // one line
}

TEST(PluginOption, WithoutAFileNameIsAUsageError) {
    const test::CommandResult result = test::runVanisk({"config", "--plugin"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("--plugin: needs a file name"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace vanisk
