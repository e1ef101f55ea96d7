/*
 * Starts children in the caller's process group and turns their wait status into one number, the
 * way a shell does: a child ended by signal 9 gives 137. One function spawns a program, the other
 * forks the caller once per job, and both reap what they started before answering.
 */
#include "platform/ChildInGroup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int RunChildInGroup(const std::vector<std::string>& argv, std::string* error)
{
    if (argv.empty() || argv[0].empty()) {
        if (error)
            *error = "no program named";
        return -1;
    }
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string& argument : argv)
        pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    pid_t child = -1;
    const int started = posix_spawnp(&child, pointers[0], nullptr, nullptr, pointers.data(), environ);
    if (started != 0) {
        if (error)
            *error = std::string("cannot start ") + argv[0] + ": " + std::strerror(started);
        return -1;
    }
    int status = 0;
    // A signal handled here may interrupt the wait; only other errors end it, else the child would
    // stay unreaped.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            if (error)
                *error = std::string("cannot wait for ") + argv[0] + ": " + std::strerror(errno);
            return -1;
        }
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

int RunForkedInGroup(const std::vector<std::function<int()>>& jobs)
{
    std::vector<pid_t> children;
    for (const std::function<int()>& job : jobs) {
        const pid_t child = fork();
        if (child == 0) {
            int status = 1;
            try {
                status = job ? job() : 1;
            } catch (...) {
            }
            std::fflush(nullptr);
            // _exit skips the exit handlers and static destructors copied from the parent, so
            // stdio is flushed by hand first.
            _exit(status & 0xFF);
        }
        children.push_back(child);
    }
    int answer = 0;
    for (const pid_t child : children) {
        int status = -1;
        int raw = 0;
        pid_t waited = -1;
        // A failed fork left -1 here, which waitpid would take as "any child" and so steal another
        // job's status.
        if (child > 0) {
            while ((waited = waitpid(child, &raw, 0)) < 0 && errno == EINTR) {}
        }
        if (waited == child)
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
        // Statuses 0, 3, 139 answer 3.
        if (answer == 0 && status != 0)
            answer = status;
    }
    return answer;
}
