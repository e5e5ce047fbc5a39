/*
 * Fails unless the C-compiled header check in public_headers_c.c returns 1.
 */
#include <gtest/gtest.h>

extern "C" int morvane_public_headers_compile_as_c(void);

TEST(PublicHeaders, CompileAsPlainC) {
    EXPECT_EQ(morvane_public_headers_compile_as_c(), 1);
}
