/*
 * Loops ::write and ::read until the whole count is transferred, moving the pointer on by what
 * each call handled; a size of zero or less succeeds without any system call.
 */
#include "platform/UnitFd.h"

#include <algorithm>
#include <cerrno>

bool FdWriteAll(int fd, const void *data, qsizetype size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        // At most 1 GiB a call: larger counts are cut short by the system anyway.
        const ssize_t n = ::write(fd, p, static_cast<size_t>(std::min<qsizetype>(size, qsizetype(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write that takes nothing sets no errno, and repeating it could loop for ever, so EIO
        // is supplied as the reason.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        size -= n;
    }
    return true;
}

bool FdReadAll(int fd, void *data, qsizetype size)
{
    char *p = static_cast<char *>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, static_cast<size_t>(std::min<qsizetype>(size, qsizetype(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // errno may still hold an earlier call's value, so it is cleared to tell an early end from
        // a failed read.
        if (n == 0) {
            errno = 0;
            return false;
        }
        p += n;
        size -= n;
    }
    return true;
}
