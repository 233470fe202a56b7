// Child processes through posix_spawnp: no shell, standard input from /dev/null,
// none of our other files handed on.
#include "host/linux/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

// The process environment, handed unchanged to every child.
extern char** environ;

namespace mirvo::host {

namespace {

// The pointers borrow from argv's strings, so argv must outlive the returned vector. The trailing
// null ends the list, as the spawn call requires.
std::vector<char*> argument_vector(const std::vector<std::string>& argv) {
    std::vector<char*> result;
    for (const std::string& argument : argv) result.push_back(const_cast<char*>(argument.c_str()));
    result.push_back(nullptr);
    return result;
}

// `output_fd` becomes the child's standard output (-1: ours).
pid_t spawn(const std::vector<std::string>& argv, int output_fd, std::string& error) {
    if (argv.empty() || argv[0].empty()) {
        error = "no program named";
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input becomes /dev/null, so a child that reads its input gets end of file instead
    // of sharing ours.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Duplicating onto descriptor 1 gives the child a copy without close-on-exec, even when
    // output_fd has that flag.
    if (output_fd >= 0) posix_spawn_file_actions_adddup2(&actions, output_fd, 1);
    // Files the engine holds open (the log, resources) stay ours.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> arguments = argument_vector(argv);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0] when it holds no slash. It reports failure by
    // returning an error number rather than setting errno.
    const int result = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        error = result == ENOENT ? argv[0] + " is not installed"
                                 : "cannot start " + argv[0] + ": " + std::strerror(result);
        return -1;
    }
    return pid;
}

// Retries waitpid when a signal interrupts it. Gives the exit code after a normal exit, and -1
// after death by a signal or a failed wait.
int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Names holding a slash are refused rather than searched. Example: PATH "/usr/bin::/bin" tries
// /usr/bin/name, ./name and /bin/name, in that order. Because the loop runs while start <= size, a
// trailing colon also counts: "a:" tries a, then '.'.
std::string find_on_path(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return {};
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty entry means the working folder.
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        // Needs a regular file that this process may execute, so directories with the execute bit
        // are skipped.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

pid_t start_detached(const std::vector<std::string>& argv, std::string& error) {
    const pid_t pid = spawn(argv, -1, error);
    // The detached thread reaps the child. pid is captured by value because the thread outlives
    // this call.
    if (pid > 0) std::thread([pid] { wait_for(pid); }).detach();
    return pid;
}

ChildResult run_to_end(const std::vector<std::string>& argv) {
    ChildResult result;
    int fds[2];
    // O_CLOEXEC keeps both ends out of children that other threads spawn; the spawn's file actions
    // hand the write end on as standard output.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        result.error = std::string("no pipe: ") + std::strerror(errno);
        return result;
    }
    const pid_t pid = spawn(argv, fds[1], result.error);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return result;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fds[0], buffer, sizeof buffer);
        if (count > 0) {
            result.output.append(buffer, static_cast<size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    // The child is waited for only after its output is drained, so a child that fills the pipe is
    // not stuck against a parent that is waiting.
    result.exit_status = wait_for(pid);
    return result;
}

}  // namespace mirvo::host
