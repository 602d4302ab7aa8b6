// The configuration tool's sensor worker on a thread of its own, against
// simulated sensors: it opens, writes and closes the sensor there, refuses
// work meant for a sensor it dropped, says when a plugged-in sensor does not
// answer, and a stop waits for the send it is making.

#include "platform/namedmutex.h"
#include "platform/pause.h"
#include "platform/threadhandover.h"
#include "sensorworker.h"
#include "simulatedsensors.h"
#include "usb_comm_device.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QThread>

#include <optional>

namespace {

// What the worker said, as the thread that made the fixture received it.
struct Heard {
    // Generation of the last open; a send is addressed to an open by passing this number.
    std::optional<quint64> opened;
    // The copy of the record that came with the open; tests edit it and send it back.
    Sensor record;
    QString openedSerial;
    int dropped = 0;
    QStringList silent; // "<serial> stopped" or "<serial> silent"
    std::optional<SensorWorker::SendResult> sent;
};

// SensorWorker lives on its own thread. Its signals reach lambdas whose context object, receiver,
// belongs to the test thread, so they queue there and run only while QTest::qWaitFor spins the
// event loop; heard is changed only then.
class SensorWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousHook = Pause::setHook([](int) {});
        worker = new SensorWorker;
        worker->moveToThread(&thread);
        // Queued to this thread: the test reads what it heard without locks.
        QObject::connect(worker, &SensorWorker::sensorOpened, &receiver,
                         [this](quint64 generation, const QString& serial, const Sensor& record) {
                             heard.opened = generation;
                             heard.openedSerial = serial;
                             heard.record = record;
                         });
        QObject::connect(worker, &SensorWorker::sensorDropped, &receiver, [this] { ++heard.dropped; });
        QObject::connect(worker, &SensorWorker::sensorSilent, &receiver,
                         [this](const QString& serial, bool stopped) {
                             heard.silent << serial + (stopped ? " stopped" : " silent");
                         });
        QObject::connect(worker, &SensorWorker::sendFinished, &receiver,
                         [this](quint64, const SensorWorker::SendResult& result) { heard.sent = result; });
        // The worker starts its work only once the thread runs, so each test plugs its sensors
        // before thread.start().
        QObject::connect(&thread, &QThread::started, worker, &SensorWorker::start);
    }
    void TearDown() override
    {
        // The thread is stopped before the worker is deleted, so the delete happens on this thread
        // while nothing runs in the worker.
        stop();
        delete worker;
        Pause::setHook(previousHook);
    }

    // Plugs sensor "a" as QX1 with the demo preset. std::map::insert keeps keys that are already
    // present, so extra settings can add keys but cannot override serial, type or preset.
    void plug(const SimulatedSensors::Settings& extra = {})
    {
        SimulatedSensors::Settings settings{{"serial", "QX1"}, {"type", "Renu V5.16"}, {"preset", "demo"}};
        settings.insert(extra.begin(), extra.end());
        sensors.addSensor("a", settings);
    }

    void stop()
    {
        // Stopping twice is harmless: a test may call stop and TearDown then calls it again.
        if (!thread.isRunning())
            return;
        // The worker's stop runs on its own thread while this call waits for it; only after that
        // is the thread's event loop told to quit, and then awaited.
        ThreadHandOver::callBlocking(worker, [this] { worker->stop(); });
        thread.quit();
        ThreadHandOver::wait(&thread);
    }

    void send(quint64 generation, const Sensor& edited)
    {
        // Cleared first so that a wait on it sees this send's result and not an earlier one.
        // edited is captured by copy for the worker's thread.
        heard.sent.reset();
        ThreadHandOver::post(worker, [this, generation, edited] { worker->send(generation, edited); });
    }

    std::string lastCommands(size_t count) const
    {
        const auto commands = sensors.commands();
        std::string letters;
        // Starts count letters from the end, or at the start when the log is shorter.
        for (size_t i = commands.size() >= count ? commands.size() - count : 0; i < commands.size(); ++i)
            letters += commands[i].letter;
        return letters;
    }

    SimulatedSensors sensors;
    QThread thread;
    SensorWorker* worker = nullptr;
    QObject receiver;
    Heard heard;
    Pause::Hook previousHook;
};

} // namespace

TEST_F(SensorWorkerTest, OpensWritesAndClosesTheSensorOnItsThread)
{
    plug();
    thread.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.opened.has_value(); }, 30000));
    EXPECT_EQ(heard.openedSerial, "QX1");
    EXPECT_EQ(heard.record.ipAddress(), 0xC000023Cu);
    EXPECT_EQ(heard.record.device(), nullptr) << "the copy the GUI gets cannot reach the sensor";

    Sensor edited = heard.record;
    edited.setNetwork(false, 1, 0xC000024D, 0xFFFFFF00, 0xC0000201, 0xC0000201);
    send(*heard.opened, edited);
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.sent.has_value(); }, 30000));
    EXPECT_TRUE(heard.sent->sensorOpen);
    EXPECT_TRUE(heard.sent->writes.complete());
    // The new address is stored low byte first.
    EXPECT_EQ(sensors.memory("a").mid(48, 4), QByteArray("\x4D\x02\x00\xC0", 4));

    // Meant for a sensor the worker no longer holds: nothing is written.
    sensors.clearCommands();
    edited.setNetwork(false, 1, 0xC000024E, 0xFFFFFF00, 0xC0000201, 0xC0000201);
    // One past the open's generation names a sensor the worker does not hold, so the send reports
    // the sensor as not open.
    send(*heard.opened + 1, edited);
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.sent.has_value(); }, 30000));
    EXPECT_FALSE(heard.sent->sensorOpen);
    EXPECT_EQ(sensors.memory("a").mid(48, 4), QByteArray("\x4D\x02\x00\xC0", 4));

    stop();
    // Stopping closes the sensor with 'N' then '*' and frees its lock.
    EXPECT_EQ(lastCommands(2), "N*");
    EXPECT_EQ(NamedMutex::probe(sensorLockName("QX1")), NamedMutex::Presence::Free);
}

TEST_F(SensorWorkerTest, AStopWaitsForTheSendAndLeavesTheSensorInNormalMode)
{
    // Each reply is delayed, so the send is still running when stop is called.
    plug({{"reply_delay", "200"}});
    thread.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.opened.has_value(); }, 30000));
    Sensor edited = heard.record;
    edited.setNetwork(false, 0, 0xC000024F, 0xFFFFFF00, 0xC0000201, 0xC0000201);
    send(*heard.opened, edited);
    stop();
    EXPECT_EQ(sensors.memory("a").mid(48, 4), QByteArray("\x4F\x02\x00\xC0", 4)) << "the send ran to its end";
    EXPECT_EQ(lastCommands(2), "N*");
    EXPECT_EQ(NamedMutex::probe(sensorLockName("QX1")), NamedMutex::Presence::Free);
}

TEST_F(SensorWorkerTest, SaysWhenAPluggedInSensorDoesNotAnswer)
{
    plug({{"silent", "1"}});
    thread.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.silent.isEmpty(); }, 30000));
    // A sensor that has never answered is reported as silent and is not opened.
    EXPECT_EQ(heard.silent.first(), "QX1 silent");
    EXPECT_FALSE(heard.opened.has_value());

    sensors.setSetting("a", "silent", "0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.opened.has_value(); }, 30000));
    heard.silent.clear();
    // Once the open sensor goes quiet, it is dropped once and reported as stopped on each later
    // try.
    sensors.setSetting("a", "silent", "1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.dropped == 1 && heard.silent.size() >= 2; }, 30000));
    EXPECT_EQ(heard.silent.at(0), "QX1 stopped");
    EXPECT_EQ(heard.silent.at(1), "QX1 stopped") << "still silent when tried again";

    // A pulled cable is no silence.
    sensors.setSetting("a", "silent", "0");
    // The second open carries generation 2. Unplugging then drops the sensor without any silence
    // report.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.dropped == 1 && heard.opened == 2u; }, 30000));
    heard.silent.clear();
    sensors.setPresent("a", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.dropped == 2; }, 30000));
    EXPECT_TRUE(heard.silent.isEmpty());
}

// A choice drops the open sensor at once: a send queued after it, meant for
// that sensor, writes nothing, even before the next poll; that poll opens
// the chosen sensor.
TEST_F(SensorWorkerTest, AChoiceDropsTheOpenSensorBeforeAnyLaterSend)
{
    plug();
    sensors.addSensor("b", {{"serial", "QX2"}, {"type", "Renu V5.16"}, {"preset", "demo"}});
    thread.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.opened.has_value(); }, 30000));
    ASSERT_EQ(heard.openedSerial, "QX1");
    const QByteArray before = sensors.memory("a");
    // Polling is paused so that no poll opens QX2 between the choice and the send.
    worker->setPollPaused(true);
    // Posted before the send, so the choice runs first on the worker's thread. The send, meant for
    // QX1's generation, then finds nothing open.
    ThreadHandOver::post(worker, [this] { worker->chooseSensor("QX2"); });
    Sensor edited = heard.record;
    edited.setNetwork(false, 1, 0xC0000263, 0xFFFFFF00, 0xC0000201, 0xC0000201);
    send(*heard.opened, edited);
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.sent.has_value(); }, 30000));
    EXPECT_FALSE(heard.sent->sensorOpen);
    EXPECT_EQ(heard.dropped, 1);
    EXPECT_EQ(sensors.memory("a"), before);
    EXPECT_EQ(NamedMutex::probe(sensorLockName("QX1")), NamedMutex::Presence::Free);

    worker->setPollPaused(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.openedSerial == "QX2"; }, 30000));
}
