/*
 * Counts a file's line feeds in two ways, in this process and through a child `wc`, so that other
 * figures for that file can be set against both. Both functions open the file anew and throw
 * std::runtime_error when they get no count; just the caller's buffer outlasts a call.
 */
#include "baselines.h"

#include "unixfd.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

long long MemchrLineCount(const std::string& path, std::vector<char>& buffer)
{
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0)
        throw std::runtime_error("cannot open " + path);
    const auto size = static_cast<std::size_t>(st.st_size);
    if (buffer.size() < size)
        buffer.resize(size);
    std::size_t done = 0;
    // read may return less than asked, so the pieces add up until `size` is reached.
    while (done < size) {
        const ssize_t n = ::read(fd.Get(), buffer.data() + done, size - done);
        if (n <= 0)
            throw std::runtime_error("cannot read " + path);
        done += static_cast<std::size_t>(n);
    }
    long long lines = 0;
    const char* p = buffer.data();
    const char* end = p + size;
    // The search resumes just past each hit: "a\nb\n" hits at 1 and 3, then searches 0 bytes, so
    // the count is 2.
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr) {
        ++lines;
        ++p;
    }
    return lines;
}

long long WcLineCount(const std::string& path)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    TFd readEnd(out[0]);
    TFd writeEnd(out[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
    char wc[] = "wc";
    char lines[] = "-l";
    std::string file = path;
    char* argv[] = {wc, lines, file.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "wc", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // Must precede the read loop: with this copy open, read would wait instead of returning 0 once
    // wc ends.
    writeEnd.Close();
    if (spawned != 0)
        throw std::runtime_error("cannot run wc");

    std::string printed;
    char chunk[256];
    ssize_t n;
    while ((n = ::read(readEnd.Get(), chunk, sizeof chunk)) > 0)
        printed.append(chunk, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || printed.empty())
        throw std::runtime_error("wc -l failed on " + path);
    // strtoll stops at the blank before the path: "2970001 big.txt" gives 2970001.
    return std::strtoll(printed.c_str(), nullptr, 10);
}
