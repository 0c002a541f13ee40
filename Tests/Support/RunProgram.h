#pragma once
// Runs a program as a child process (no shell) and collects what it writes, for the suites that
// drive a real executable end to end.

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Vl::Tests {

struct ProgramRun {
    int status = -1;      // exit code, or 128 + signal number when the program was killed
    std::string output;   // standard output and standard error together
};

// Runs `program` with the arguments; with a non-empty `directory` the child changes to it first
// (exit code 126 when it cannot). An exec failure gives exit code 127.
inline ProgramRun RunProgram(const std::string& program, std::vector<std::string> arguments,
                             const std::string& directory = {})
{
    arguments.insert(arguments.begin(), program);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return {};
    }
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        if (!directory.empty() && chdir(directory.c_str()) != 0) {
            _exit(126);
        }
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    ProgramRun result;
    char buffer[4096];
    for (ssize_t count; (count = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        result.output.append(buffer, size_t(count));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace Vl::Tests
