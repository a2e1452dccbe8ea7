#include "baselines.h"

#include "childprocess.h"
#include "unixfd.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    while (done < size) {
        const ssize_t n = ::read(fd.Get(), buffer.data() + done, size - done);
        if (n <= 0)
            throw std::runtime_error("cannot read " + path);
        done += static_cast<std::size_t>(n);
    }
    long long lines = 0;
    const char* p = buffer.data();
    const char* end = p + size;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr) {
        ++lines;
        ++p;
    }
    return lines;
}

long long WcLineCount(const std::string& path)
{
    const std::string printed = RunChild({"wc", "-l", path}).out;
    if (printed.empty())
        throw std::runtime_error("wc -l printed nothing for " + path);
    return std::strtoll(printed.c_str(), nullptr, 10);
}
