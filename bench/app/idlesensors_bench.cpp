// CPU of the idle program with ten network sensors: the sensor handler with
// its timers, each sensor's acquisition loop with its passive scan, and the
// network library, polling ten simulated sensors (processes of their own,
// over HTTP in the private network namespace) while nothing records and no
// view shows their values. Measured as the process's CPU time per second
// of wall time over a fixed span.
// - Floor, measured in the same run: the network library alone with ten
//   connections to the same sensors, open and polling for the same span,
//   nobody reading.
// Target: the program's share of a core as close to the floor's as can be,
// i.e. idle sensors cost nothing beyond the library's own polling.
// Run inside the private network namespace:
//   bash scripts/isolate.sh build/normal/bench/idlesensors_bench

#include "bench/support/offscreenapplication.h"
#include "bench/support/ratioreporter.h"
#include "bench/support/simulatorprocess.h"
#include "platform/threadhandover.h"
#include "sensors/rememberednetworksensors.h"
#include "sensors/sensorhandler.h"
#include "sensors/sensorlibraries.h"
#include "web_dll/quvixwebapi.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr int sensorCount = 10;
constexpr int reportRateMs = 100;
constexpr auto span = std::chrono::milliseconds(2500);
// Long enough for the connections' first settings exchanges and for the
// loops' first rests.
constexpr auto settling = std::chrono::milliseconds(1200);

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Serves the GUI thread's events for `duration`.
void runEventLoopFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(duration.count()), &loop, &QEventLoop::quit);
    loop.exec();
}

// The process's CPU over `span`, in percent of one core, while `wait` lets
// the span pass.
template <typename Wait> double cpuPercentOver(Wait wait)
{
    const double cpuStart = processCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    wait(span);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return 100.0 * (processCpuSeconds() - cpuStart) / wall;
}

std::string serialOf(int i)
{
    char serial[24];
    std::snprintf(serial, sizeof serial, "QXIDLE%04d", i + 1);
    return serial;
}

// The library alone: ten connections, nobody reading. Called directly, the
// library is one the process links, which the handler's load then finds.
double libraryFloorPercent(const std::vector<std::unique_ptr<SimulatorProcess>>& sensors)
{
    std::vector<int> handles;
    for (const auto& sensor : sensors)
        handles.push_back(quvixWebOpen(sensor->baseUrl().c_str()));
    std::this_thread::sleep_for(settling);
    const double percent = cpuPercentOver([](auto duration) { std::this_thread::sleep_for(duration); });
    for (int handle : handles)
        if (handle >= 0)
            quvixClose(handle);
    return percent;
}

// The program: the remembered sensors opened by the handler, each run by
// its loop, the GUI thread serving the handler's timers.
double idleProgramPercent(benchmark::State& state,
                          const std::vector<std::unique_ptr<SimulatorProcess>>& sensors)
{
    for (size_t i = 0; i < sensors.size(); ++i)
        RememberedNetworkSensors::remember(QString::fromStdString(serialOf(static_cast<int>(i))),
                                           QString::fromStdString(sensors[i]->baseUrl()));
    SensorHandler* handler = SensorHandler::getInstance();
    handler->connectRememberedSensors();
    const QDeadlineTimer deadline(30000);
    while (handler->sensors().size() < sensorCount && !deadline.hasExpired())
        runEventLoopFor(std::chrono::milliseconds(20));
    if (handler->sensors().size() < sensorCount) {
        state.SkipWithError("the handler did not connect every sensor");
        return 0.0;
    }
    runEventLoopFor(settling);
    const double percent = cpuPercentOver(runEventLoopFor);
    // Before the sensors go: lost sensors would only be reported lost.
    handler->stopSensors();
    return percent;
}

void idleProgramAgainstLibraryFloor(benchmark::State& state)
{
    if (qgetenv("NETLAB") != "1") {
        state.SkipWithError("run inside the private network namespace (scripts/isolate.sh)");
        return;
    }
    if (!loadWebSensorLibrary()) {
        state.SkipWithError("the network sensor library is not built");
        return;
    }
    std::vector<std::unique_ptr<SimulatorProcess>> sensors;
    for (int i = 0; i < sensorCount; ++i) {
        sensors.push_back(std::make_unique<SimulatorProcess>(reportRateMs, std::string(), serialOf(i)));
        if (!sensors.back()->running()) {
            state.SkipWithError("simulator did not start");
            return;
        }
    }
    double floor = 0.0;
    double program = 0.0;
    for (auto _ : state) {
        floor = libraryFloorPercent(sensors);
        program = idleProgramPercent(state, sensors);
    }
    state.counters["program_percent_of_core"] = program;
    state.counters["floor_percent_of_core"] = floor;
    state.counters["ratio"] = floor > 0.0 ? program / floor : 0.0;
}
BENCHMARK(idleProgramAgainstLibraryFloor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Remembered sensors and every other setting in a folder of this run's
    // own; no USB sensor is presented.
    QTemporaryDir settingsFolder;
    qputenv("XDG_CONFIG_HOME", settingsFolder.path().toLocal8Bit());
    const QString noUsbSensors = settingsFolder.filePath(QStringLiteral("quvix3-sim.conf"));
    QFile(noUsbSensors).open(QIODevice::WriteOnly);
    qputenv("QUVIX3_SIM_CONFIG", noUsbSensors.toLocal8Bit());
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    const OffscreenApplication app(argc, argv);
    ThreadHandOver::installQtHooks();
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Quvix"));
    RatioReporter reporter;
    reporter.run(argc, argv);
    const auto program = reporter.counter("idleProgramAgainstLibraryFloor", "program_percent_of_core");
    const auto floor = reporter.counter("idleProgramAgainstLibraryFloor", "floor_percent_of_core");
    if (program && floor && *floor > 0.0)
        std::printf("idle, %d sensors: program %.2f %% of a core, library alone %.2f %%, ratio %.2f\n",
                    sensorCount, *program, *floor, *program / *floor);
    return 0;
}
