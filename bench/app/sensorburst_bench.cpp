// The GUI thread's time for twenty simulated USB sensors lost at once and
// twenty back at once, in the main window (offscreen, 1366 x 768), through
// the real sensor handler and the real tabs:
// - lost: with each acquisition tab showing a sensor of its own, every
//   sensor is detached and its loop ends, so that all twenty departures
//   wait for the GUI thread together; timed until every tab's list is
//   empty and every tile grey;
// - back: every sensor is attached again and the handler polls twenty
//   times in one turn, taking one sensor each; timed until every tab lists
//   them all and every tile is bright again.
// Each is timed on the GUI thread's own processor clock, and so is the
// longest single turn of the event loop (the longest the window stood).
// - Floor: the same list and tile updates done once: three lists emptied
//   or filled with twenty names, twenty tiles put out or built anew in a
//   row, in a shown window of the same size, laid out and painted.
// Targets: the longest turn well under 100 ms; the time a small multiple
// of the floor's.
//
// The window starts network discovery: run it inside the private network
// namespace (bash scripts/isolate.sh build/normal/bin/sensorburst_bench).

#include "app/mainwindow.h"
#include "app/recordingkeepawake.h"
#include "app/tabs/overviewtab.h"
#include "app/tabs/pulsetrendscantab.h"
#include "app/tabs/quvixdisplaywidget.h"
#include "app/tabs/timeresolvedscantab.h"
#include "app/tabs/timetrendscantab.h"
#include "bench/support/offscreenapplication.h"
#include "bench/support/ratioreporter.h"
#include "sensors/quvixsensor.h"
#include "sensors/sensorhandler.h"
#include "sensors/usbsimcontrol.h"
#include "support/fakesensor.h"
#include "ui_scantab.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int sensorCount = 20;
constexpr int windowWidth = 1366;
constexpr int windowHeight = 768;
constexpr int waitLimitMs = 60000;

QByteArray serialOf(int i)
{
    return QByteArray("BURST-") + QByteArray::number(100 + i);
}

QByteArray standInConfiguration()
{
    QByteArray text;
    for (int i = 0; i < sensorCount; ++i)
        text += "[sensor]\nserial = " + serialOf(i) + "\nfrequency = 13560000 2 50 0\n" +
                "frequency = 27120000 1 50 10\n";
    return text;
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// Turns the event loop until `done`, timing the GUI thread's processor time
// in all and in its longest single turn (milliseconds): what the window
// itself spent, whatever else the machine runs.
struct Turns {
    double seconds = 0.0;
    double longestMs = 0.0;
};

Turns turnUntil(const std::function<bool()>& done, const std::function<void()>& first = {})
{
    Turns turns;
    const double start = threadSeconds();
    double turnStart = start;
    const auto endTurn = [&] {
        const double now = threadSeconds();
        turns.longestMs = std::max(turns.longestMs, (now - turnStart) * 1e3);
        turnStart = now;
    };
    if (first)
        first();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    endTurn();
    QElapsedTimer limit;
    limit.start();
    while (!done() && !limit.hasExpired(waitLimitMs)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        endTurn();
    }
    // The paint of what the last turn changed.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    endTurn();
    turns.seconds = threadSeconds() - start;
    return turns;
}

// Lets the event loop do what it has been given: layouts, paints, the
// monitoring updates of running sensors.
void settle()
{
    QTest::qWait(300);
}

class Window
{
public:
    Window()
    {
        m_window = std::make_unique<MainWindow>(nullptr, std::make_unique<RecordingKeepAwake>());
        m_window->resize(windowWidth, windowHeight);
        m_window->show();
    }
    ~Window() { m_window.reset(); }

    QList<scanTab*> tabs() const
    {
        return {m_window->timeTrend(), m_window->pulseTrend(), m_window->timeResolved()};
    }

    bool showsAll(int count) const
    {
        for (scanTab* tab : tabs())
            if (tab->form().sensorList->count() != count)
                return false;
        int bright = 0;
        for (const quvixDisplayWidget* tile : m_window->overview()->tiles())
            bright += tile->isAvailable() ? 1 : 0;
        return bright == count && SensorHandler::getInstance()->sensors().size() == count;
    }

    // Each tab shows a sensor of its own, as a user would have it.
    void chooseSensors()
    {
        int i = 0;
        for (scanTab* tab : tabs()) {
            QComboBox& list = *tab->form().sensorList;
            list.setCurrentIndex(list.findText(QString::fromLatin1(serialOf(i++))));
        }
    }

private:
    std::unique_ptr<MainWindow> m_window;
};

UsbSimControl* control = nullptr;
Window* window = nullptr;

void pollForEveryArrival()
{
    for (int i = 0; i < sensorCount; ++i)
        QMetaObject::invokeMethod(SensorHandler::getInstance(), "TimeoutCallback", Qt::DirectConnection);
}

void setAttached(int attached)
{
    for (int i = 0; i < sensorCount; ++i)
        control->setAttached(serialOf(i).constData(), attached);
}

// Every sensor object is back on this thread: its loop has ended, and its
// departure waits for this thread's next turn.
void awaitLoopsEnded()
{
    QElapsedTimer limit;
    limit.start();
    for (QuvixSensor* sensor : SensorHandler::getInstance()->sensors())
        while (sensor->thread() != QThread::currentThread() && !limit.hasExpired(waitLimitMs))
            QThread::msleep(1);
}

// The median of the iterations' longest turns: one iteration whose thread
// the machine held up says little of the window.
void reportTurns(benchmark::State& state, std::vector<double> longest)
{
    std::sort(longest.begin(), longest.end());
    state.counters["longest_turn_ms"] = longest[longest.size() / 2];
}

void windowLosesAll(benchmark::State& state)
{
    std::vector<double> longest;
    for (auto _ : state) {
        setAttached(1);
        turnUntil([] { return window->showsAll(sensorCount); }, pollForEveryArrival);
        window->chooseSensors();
        settle();
        setAttached(0);
        awaitLoopsEnded();
        const Turns turns = turnUntil([] { return window->showsAll(0); });
        state.SetIterationTime(turns.seconds);
        longest.push_back(turns.longestMs);
    }
    reportTurns(state, longest);
}

void windowGetsAllBack(benchmark::State& state)
{
    std::vector<double> longest;
    for (auto _ : state) {
        setAttached(0);
        awaitLoopsEnded();
        turnUntil([] { return window->showsAll(0); });
        setAttached(1);
        const Turns turns = turnUntil([] { return window->showsAll(sensorCount); }, pollForEveryArrival);
        state.SetIterationTime(turns.seconds);
        longest.push_back(turns.longestMs);
    }
    reportTurns(state, longest);
}

// The floor: the lists and tiles a burst ends with, set once.
class PlainRow
{
public:
    PlainRow()
    {
        m_window.resize(windowWidth, windowHeight);
        auto* column = new QVBoxLayout(&m_window);
        auto* row = new QHBoxLayout();
        column->addLayout(row);
        m_row = row;
        for (int i = 0; i < 3; ++i) {
            m_lists.push_back(new QComboBox(&m_window));
            column->addWidget(m_lists.back());
        }
        column->addStretch(1);
        for (int i = 0; i < sensorCount; ++i) {
            m_sensors.push_back(
                std::make_unique<FakeSensor>(QVector<double>{13.56, 27.12}, QVector<int>{2, 1}));
            m_sensors.back()->setSerialNumber(QString::fromLatin1(serialOf(i)));
        }
        m_window.show();
    }

    void lose()
    {
        for (QComboBox* list : m_lists)
            list->clear();
        for (quvixDisplayWidget* tile : m_tiles)
            tile->sensorDisconnected();
    }

    void getBack()
    {
        qDeleteAll(m_tiles);
        m_tiles.clear();
        for (auto& sensor : m_sensors) {
            auto* tile = new quvixDisplayWidget(sensor.get());
            m_row->insertWidget(0, tile, 0, Qt::AlignLeft);
            m_tiles.push_back(tile);
        }
        for (QComboBox* list : m_lists)
            for (auto& sensor : m_sensors)
                list->addItem(sensor->displayName(), QVariant::fromValue<QuvixSensor*>(sensor.get()));
    }

private:
    QWidget m_window;
    QHBoxLayout* m_row = nullptr;
    std::vector<QComboBox*> m_lists;
    std::vector<std::unique_ptr<FakeSensor>> m_sensors;
    std::vector<quvixDisplayWidget*> m_tiles;
};

void floorLosesAll(benchmark::State& state)
{
    PlainRow row;
    for (auto _ : state) {
        row.getBack();
        settle();
        const Turns turns = turnUntil([] { return true; }, [&] { row.lose(); });
        state.SetIterationTime(turns.seconds);
    }
}

void floorGetsAllBack(benchmark::State& state)
{
    PlainRow row;
    for (auto _ : state) {
        row.lose();
        settle();
        const Turns turns = turnUntil([] { return true; }, [&] { row.getBack(); });
        state.SetIterationTime(turns.seconds);
    }
}

BENCHMARK(floorLosesAll)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(floorGetsAllBack)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(windowLosesAll)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(windowGetsAllBack)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void printRatio(const RatioReporter& reporter, const char* what, const char* tab, const char* floor)
{
    const double tabNs = reporter.nanoseconds(tab);
    const double floorNs = reporter.nanoseconds(floor);
    const std::optional<double> longest = reporter.counter(tab, "longest_turn_ms");
    if (tabNs > 0.0 && floorNs > 0.0)
        std::printf("%s: window %.1f ms, floor %.1f ms, ratio %.1f, longest turn %.1f ms\n", what,
                    tabNs / 1e6, floorNs / 1e6, tabNs / floorNs, longest.value_or(0.0));
}

} // namespace

int main(int argc, char** argv)
{
    // The window keeps its settings: in a folder of this run's own.
    QTemporaryDir settingsFolder;
    qputenv("XDG_CONFIG_HOME", settingsFolder.path().toLocal8Bit());
    const OffscreenApplication app(argc, argv);
    UsbSimControl standIn;
    if (!standIn.isComplete() || standIn.configure(standInConfiguration().constData()) != sensorCount) {
        std::fprintf(stderr, "the stand-in USB driver is not beside this program\n");
        return 1;
    }
    control = &standIn;
    // The handler takes one sensor per poll: the burst is made by polling.
    setAttached(0);
    auto shown = std::make_unique<Window>();
    window = shown.get();
    RatioReporter reporter;
    reporter.run(argc, argv);
    printRatio(reporter, "20 sensors lost at once", "windowLosesAll", "floorLosesAll");
    printRatio(reporter, "20 sensors back at once", "windowGetsAllBack", "floorGetsAllBack");
    setAttached(0);
    awaitLoopsEnded();
    settle();
    shown.reset();
    return 0;
}
