#pragma once

#include <string>
#include <sys/types.h>

// quvix-sensor-sim on a free port of 192.0.2.2, as a process of its own so
// that a benchmark counts none of its CPU, for as long as this lives. Run
// inside the private network namespace. Used on one thread; owns the process.
class SimulatorProcess
{
public:
    // `logFile`: where the sensor logs its requests and samples (none when
    // empty); `serial`: the serial it reports (the simulator's own when empty).
    explicit SimulatorProcess(int refreshMs, const std::string& logFile = std::string(),
                              const std::string& serial = std::string());
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Ends the simulator and waits for it: it finishes the replies it has
    // begun, so every sample its log names has been sent whole.
    void stop();
    // Distinct base URLs that reach the one simulator.
    std::string baseUrl(int i = 0) const;
    bool running() const { return pid > 0 && !url.empty(); }

private:
    pid_t pid = -1;
    std::string url;
};
