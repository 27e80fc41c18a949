/*
 * Captures standard output around DebugPrintf calls to pin the newline it adds and its length
 * limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "log/DebugPrintf.h"

TEST(DebugPrintf, WritesOneLineWithNewline) {
    testing::internal::CaptureStdout();
    DebugPrintf("ApplicationImpl::openDisplay(%s): Using %s display type.", "GDI", "GDI");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ApplicationImpl::openDisplay(GDI): Using GDI display type.\n");
}

TEST(DebugPrintf, CutsAt1023Characters) {
    std::string longText(3000, 'x');
    testing::internal::CaptureStdout();
    // The limit applies to the expanded text, not the short format.
    DebugPrintf("%s", longText.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    // Of 3000 characters 1023 stay, and the newline still follows: 1024.
    EXPECT_EQ(out.size(), 1024u);
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(out.substr(0, 1023), longText.substr(0, 1023));
}
