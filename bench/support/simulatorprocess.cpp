/*
 * Starts the sensor simulator as a child process with its standard output on a pipe, and learns
 * its URL from the first line it prints, which must read "listening " followed by the URL. If the
 * pipe, the spawn or that line fails, pid or url stays empty and running() is false. stop() ends
 * and reaps the child, and the destructor calls it. baseUrl() builds many URLs that reach the same
 * simulator.
 */
#include "bench/support/simulatorprocess.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

SimulatorProcess::SimulatorProcess(int refreshMs, const std::string& logFile, const std::string& serial)
{
    int out[2];
    if (pipe(out) != 0)
        return;
    const std::string program = std::string(QUVIX_BIN_DIR) + "/quvix-sensor-sim";
    const std::string refresh = std::to_string(refreshMs);
    std::vector<const char*> args{program.c_str(), "--address",     "192.0.2.2", "--port", "0",
                                  "--refresh",     refresh.c_str(), "--drift",   "0"};
    if (!logFile.empty()) {
        args.push_back("--log");
        args.push_back(logFile.c_str());
    }
    if (!serial.empty()) {
        args.push_back("--serial");
        args.push_back(serial.c_str());
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child keeps only the write end, duplicated onto its standard output.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char**>(args.data()), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[256] = {};
    // Blocks until the simulator prints its first line. Only a line that begins with "listening "
    // sets url.
    if (lines && std::fgets(line, sizeof line, lines) && std::strncmp(line, "listening ", 10) == 0) {
        url = line + 10;
        while (!url.empty() && (url.back() == '\n' || url.back() == '\r'))
            url.pop_back();
    }
    if (lines)
        std::fclose(lines);
}

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

void SimulatorProcess::stop()
{
    // Setting pid to -1 afterwards makes a second call do nothing, so the destructor after an
    // explicit stop() sends no signal.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

std::string SimulatorProcess::baseUrl(int i) const
{
    return url.empty() ? url : "http://c" + std::to_string(i) + "@" + url.substr(7);
}
