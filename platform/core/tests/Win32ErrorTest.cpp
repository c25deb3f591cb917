// The Win32 error that each host errno value becomes.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/core/win32_error.h"

namespace {

// Pairs host errno values with the Win32 error expected for each, and one test passes every pair
// through Win32ErrorFromErrno.
struct ErrnoCase {
    int error;
    DWORD expected;
};

TEST(Win32ErrorFromErrno, AnswersWhatWindowsReportsForEachHostError) {
    // EIO and ECONNRESET have no case of their own in Win32ErrorFromErrno, so their rows check its
    // default answer, ERROR_GEN_FAILURE.
    const ErrnoCase cases[] = {
        {0, ERROR_SUCCESS},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {ELOOP, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EROFS, ERROR_ACCESS_DENIED},
        {EISDIR, ERROR_ACCESS_DENIED},
        {EEXIST, ERROR_ALREADY_EXISTS},
        {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {ENOSPC, ERROR_DISK_FULL},
        {EDQUOT, ERROR_DISK_FULL},
        {EFBIG, ERROR_FILE_TOO_LARGE},
        {EXDEV, ERROR_NOT_SAME_DEVICE},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {EAGAIN, ERROR_NOT_ENOUGH_MEMORY},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
        {EBADF, ERROR_INVALID_HANDLE},
        {ENOEXEC, ERROR_BAD_EXE_FORMAT},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {ESRCH, ERROR_INVALID_PARAMETER},
        {EIO, ERROR_GEN_FAILURE},
        {ECONNRESET, ERROR_GEN_FAILURE},
    };
    for (const ErrnoCase& c : cases) {
        // EXPECT_EQ carries on after a mismatch, so one run reports every wrong row, and the errno
        // in the message tells which row it was.
        EXPECT_EQ(platform::Win32ErrorFromErrno(c.error), c.expected) << "errno " << c.error;
    }
}

} // namespace
