/*
 * Owns at most one descriptor, with -1 standing for none; a move passes it on through Take, which
 * leaves the source nothing to close.
 */
#pragma once

#include <unistd.h>

// A file descriptor closed by its destructor.
class TFd {
public:
    explicit TFd(int fd = -1) : m_fd(fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    TFd(TFd&& other) noexcept : m_fd(other.Take()) {}
    TFd& operator=(TFd&& other) noexcept
    {
        // Moving onto itself would otherwise close the descriptor and keep -1.
        if (this != &other) {
            Close();
            m_fd = other.Take();
        }
        return *this;
    }
    int Get() const { return m_fd; }
    int Take()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};
