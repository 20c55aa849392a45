/*
 * Checks that ombrel_syscall hands a kernel result back unchanged and reports a failure as the
 * negated errno, such as -EBADF.
 */
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/compiled_support.hpp"

namespace {

TEST(RuntimeSyscall, passes_results_through_and_failures_as_negative_errno) {
  EXPECT_EQ(ombrel_syscall(SYS_getpid, 0, 0, 0, 0, 0, 0), ::getpid());
  EXPECT_EQ(ombrel_syscall(SYS_close, -1, 0, 0, 0, 0, 0), -EBADF);
  EXPECT_EQ(ombrel_syscall(100000, 0, 0, 0, 0, 0, 0), -ENOSYS);
}

}  // namespace
