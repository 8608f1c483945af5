#include "core/util/DescriptorLimit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace kestrine {
namespace {

// The soft limit is lowered here and given back at the end; the hard one is left alone, since an
// unprivileged process could not raise it again.
TEST(DescriptorLimit, RaisesALoweredSoftLimitToTheHardOne) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max == RLIM_INFINITY || saved.rlim_max <= 256)
        GTEST_SKIP() << "the hard limit leaves no room below it to lower the soft one";
    rlimit lowered = saved;
    lowered.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    EXPECT_TRUE(DescriptorLimit::raiseSoftToHard().ok());
    rlimit raised{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &raised), 0);
    EXPECT_EQ(raised.rlim_cur, saved.rlim_max);
    EXPECT_EQ(raised.rlim_max, saved.rlim_max);
    EXPECT_TRUE(DescriptorLimit::raiseSoftToHard().ok()) << "already as high as it goes";

    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
}

}  // namespace
}  // namespace kestrine
