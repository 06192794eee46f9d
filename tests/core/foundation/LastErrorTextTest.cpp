/*
 * Checks that the text for the current errno is the system's own message and that asking for it
 * leaves errno unchanged.
 */
#include "core/foundation/LastErrorText.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>

namespace {

TEST(LastErrorTextTest, DescribesErrnoAndLeavesItAlone) {
    errno = ENOENT;
    EXPECT_EQ(GetLastErrorText(), "No such file or directory");
    EXPECT_EQ(errno, ENOENT);
}

TEST(LastErrorTextTest, DescribesTheFailureOfASystemCall) {
    ASSERT_EQ(open("/", O_WRONLY), -1);
    EXPECT_EQ(GetLastErrorText(), "Is a directory");
}

}  // namespace
