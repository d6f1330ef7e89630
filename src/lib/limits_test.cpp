#include "lib/limits.hpp"

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace tarnwick::limits {
namespace {

TEST(DescriptorLimit, TheSoftLimitIsRaisedToTheHardOne) {
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  if (before.rlim_max == RLIM_INFINITY || before.rlim_max <= 256) GTEST_SKIP() << "needs a finite hard limit above 256";
  // As a desktop session starts a program: a soft limit below the hard one.
  struct rlimit lowered = before;
  lowered.rlim_cur = 256;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  ASSERT_EQ(descriptor_limit(), 256u);

  EXPECT_EQ(raise_descriptor_limit(), before.rlim_max);
  EXPECT_EQ(descriptor_limit(), before.rlim_max);
  EXPECT_EQ(raise_descriptor_limit(), before.rlim_max);  // already there
  ::setrlimit(RLIMIT_NOFILE, &before);
}

}  // namespace
}  // namespace tarnwick::limits
