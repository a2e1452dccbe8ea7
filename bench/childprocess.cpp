/*
 * Runs a program to its end while collecting its standard output through a pipe, and reads or
 * resets this process's own memory figures under /proc/self. RunChild drains the pipe before it
 * waits for the child, because a child facing a full pipe would block and never end. The collected
 * output can then go to ChildFigures, which reads it as pairs of name and value.
 */
#include "childprocess.h"

#include "unixfd.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

class TSpawnActions {
public:
    TSpawnActions() { posix_spawn_file_actions_init(&m_actions); }
    ~TSpawnActions() { posix_spawn_file_actions_destroy(&m_actions); }
    TSpawnActions(const TSpawnActions&) = delete;
    TSpawnActions& operator=(const TSpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

} // namespace

TChildRun RunChild(const std::vector<std::string>& argv)
{
    if (argv.empty())
        throw std::runtime_error("no program to run");
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the dup2 action gives it a copy on
    // standard output without that flag.
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    TFd readEnd(out[0]);
    TFd writeEnd(out[1]);

    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (std::string& arg : args)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    TSpawnActions actions;
    posix_spawn_file_actions_adddup2(actions.Get(), writeEnd.Get(), STDOUT_FILENO);
    TChildRun run;
    pid_t pid = 0;
    run.started = std::chrono::steady_clock::now();
    const int spawned = posix_spawnp(&pid, args[0].c_str(), actions.Get(), nullptr, pointers.data(), environ);
    // The parent's copy has to go first: while it is open, the read loop below never sees the end
    // of the output.
    writeEnd.Close();
    if (spawned != 0)
        throw std::runtime_error("cannot run " + argv[0]);

    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(readEnd.Get(), chunk, sizeof chunk);
        if (n > 0)
            run.out.append(chunk, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + " " + (argv.size() > 1 ? argv[1] : std::string()) + " failed");
    return run;
}

std::map<std::string, double> ChildFigures(const std::string& out)
{
    std::map<std::string, double> figures;
    std::istringstream lines(out);
    std::string name;
    double value = 0;
    while (lines >> name >> value)
        figures[name] = value;
    return figures;
}

double StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon makes the whole name match, so that a field whose name merely begins with `field`
    // is passed over.
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return std::stod(line.substr(key.size())) * 1024.0; // given in kB
    }
    throw std::runtime_error(std::string("no ") + field + " in /proc/self/status");
}

void ResetPeakResidentSize()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // Flushed here, so that a refusal by the kernel shows before the function returns.
    if (!clear.flush())
        throw std::runtime_error("cannot reset the peak resident size");
}
