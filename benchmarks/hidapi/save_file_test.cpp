// The saved copy of hidapi_side_by_side's figures: a failing write or close
// is reported, and a file the save made is not left behind half written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "save_file.h"

namespace morvane::bench {
namespace {

void some_figures(std::FILE *out) {
    std::fprintf(out, "Highest paced rate without loss\n");
}

TEST(SaveFile, ReportsAWriteThatFailsOnlyAtTheClose) {
    // Writes into the full device are buffered and fail when flushed.
    EXPECT_EQ(save_file("/dev/full", some_figures), "No space left on device");
}

TEST(SaveFile, WritesTheFigures) {
    char folder[] = "/tmp/save-file-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/figures.txt";
    EXPECT_EQ(save_refusal(file), "");
    EXPECT_EQ(save_file(file, some_figures), "");
    char text[64] = {};
    std::FILE *in = std::fopen(file.c_str(), "r");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, in), 32u);
    std::fclose(in);
    EXPECT_STREQ(text, "Highest paced rate without loss\n");
    unlink(file.c_str());
    rmdir(folder);
}

}  // namespace
}  // namespace morvane::bench
