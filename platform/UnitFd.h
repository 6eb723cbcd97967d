#pragma once
// A file descriptor that closes itself; movable, not copyable. Whole
// reads and writes on a descriptor.
#include <QtGlobal>
#include <unistd.h>

// Writes all size bytes, going on after interruptions and short writes.
// False with errno set when a write fails.
bool FdWriteAll(int fd, const void *data, qsizetype size);
// Reads exactly size bytes. False with errno set when a read fails, or with
// errno 0 when the file ends first.
bool FdReadAll(int fd, void *data, qsizetype size);

class TFd
{
public:
    explicit TFd(int fd = -1) : FFd(fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    TFd(TFd &&o) noexcept : FFd(o.FFd) { o.FFd = -1; }
    TFd &operator=(TFd &&o) noexcept
    {
        if (this != &o) {
            if (FFd >= 0)
                ::close(FFd);
            FFd = o.FFd;
            o.FFd = -1;
        }
        return *this;
    }
    int Get() const { return FFd; }
    // Gives the descriptor up without closing it.
    int Release()
    {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }
    // Closes now; the close's own error (a late write failure) in errno.
    bool Close() { return ::close(Release()) == 0; }

private:
    int FFd;
};
