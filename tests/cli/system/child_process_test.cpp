// The child's descriptor 3: a second pipe out of it (the decoder's crops) or
// into it (the encoder's filters), beside its standard streams.
#include <gtest/gtest.h>

#include <string>

#include "app/cli_error.h"
#include "system/child_process.h"

namespace vanisk::test {
namespace {

std::string readToEnd(int descriptor) {
    std::string text;
    char buffer[256];
    for (long got; (got = cli::readFully(descriptor, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

TEST(ChildProcessPipes, DescriptorThreeCarriesASecondStreamEitherWay) {
    {
        // In: what we write on it is what the child reads from it.
        cli::ChildProcess child({"cat", "/dev/fd/3"}, cli::ChildInput::TwoPipes, cli::ChildOutput::Pipe);
        ASSERT_GE(child.secondInputDescriptor(), 0);
        EXPECT_LT(child.secondOutputDescriptor(), 0);
        ASSERT_TRUE(cli::writeFully(child.secondInputDescriptor(), "format=yuv420p", 14));
        child.closeSecondInput();
        EXPECT_EQ(readToEnd(child.outputDescriptor()), "format=yuv420p");
        EXPECT_TRUE(child.wait());
    }
    {
        // Out: what the child writes on it is what we read.
        cli::ChildProcess child({"dd", "of=/dev/fd/3", "status=none"}, cli::ChildInput::Pipe,
                                cli::ChildOutput::TwoPipes);
        ASSERT_GE(child.secondOutputDescriptor(), 0);
        EXPECT_LT(child.secondInputDescriptor(), 0);
        ASSERT_TRUE(cli::writeFully(child.inputDescriptor(), "crop", 4));
        child.closeInput();
        EXPECT_EQ(readToEnd(child.secondOutputDescriptor()), "crop");
        EXPECT_TRUE(child.wait());
    }
    EXPECT_THROW(cli::ChildProcess({"true"}, cli::ChildInput::TwoPipes, cli::ChildOutput::TwoPipes), cli::CliError);
}

}  // namespace
}  // namespace vanisk::test
