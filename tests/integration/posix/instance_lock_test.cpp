// The single-instance lock between real processes: a second process cannot take it while the
// first holds it, and the lock of a killed holder is free again.
#include "platform/posix/instance_lock.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using tessaly::platform::posix::PosixInstanceLock;

// Each test gets a fresh folder, so the lock path collides neither with another test nor with a
// copy of the program that is running.
class InstanceLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tessaly-lock-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/zephrin.lock";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    /// Runs `body` in a child process and returns its exit code.
    template <typename F> static int InChild(F body)
    {
        // The child leaves through _exit, so it never returns into the test runner or runs its
        // exit handlers. Only the low 8 bits of the result come back.
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(body());
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that died by a signal gives -1, which neither 0 nor 1 from a body can be
        // mistaken for.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string dir_;
    std::string path_;
};

TEST_F(InstanceLockTest, SecondProcessCannotTakeTheLock)
{
    PosixInstanceLock first(path_);
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.acquire()) << "the holder keeps its lock";
    // An expectation that failed in the child would not reach this process, so the answer travels
    // as the exit code: 1 if the lock was taken, 0 if it was refused.
    const int code = InChild([&] {
        PosixInstanceLock second(path_);
        return second.acquire() ? 1 : 0;
    });
    EXPECT_EQ(code, 0) << "the second process took the lock";
}

TEST_F(InstanceLockTest, LockOfAKilledHolderIsFreeAgain)
{
    // The pipe tells the parent when the child has tried the lock; without it the checks below
    // could run first.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        PosixInstanceLock lock(path_);
        const char held = lock.acquire() ? '1' : '0';
        (void)!::write(ready[1], &held, 1);
        // The holder never leaves this scope, so no destructor releases the lock and only the end
        // of the process can.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    // Blocks until the child reports. With the parent's write end closed, a child that dies early
    // gives end of file, not a hang.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(held, '1');

    PosixInstanceLock meanwhile(path_);
    EXPECT_FALSE(meanwhile.acquire()) << "the lock was free while its holder ran";

    ::kill(holder, SIGKILL);
    // The kill is only a request; once waitpid returns, the holder is gone and its descriptors are
    // closed.
    int status = 0;
    ::waitpid(holder, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    PosixInstanceLock next(path_);
    EXPECT_TRUE(next.acquire()) << "a killed copy's lock blocked the next start";
}

TEST_F(InstanceLockTest, DefaultPathLiesInThePrivateRuntimeFolder)
{
    const std::string runtime = dir_ + "/run";
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied before setenv, which may invalidate the pointer from getenv; afterwards `saved` only
    // tells whether the variable was set.
    const std::string restore = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(PosixInstanceLock::DefaultLockPath(), runtime + "/zephrin.lock");

    // A runtime folder that others may enter is not used; the cache folder takes its place.
    ASSERT_EQ(::chmod(runtime.c_str(), 0755), 0);
    ::setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
    EXPECT_EQ(PosixInstanceLock::DefaultLockPath(), dir_ + "/cache/zephrin/zephrin.lock");
    struct stat st
    {};
    // The test never made this folder, so its existence and its 0700 mode are the work of
    // DefaultLockPath.
    ASSERT_EQ(::stat((dir_ + "/cache/zephrin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    if (saved)
        ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_CACHE_HOME");
}

} // namespace
