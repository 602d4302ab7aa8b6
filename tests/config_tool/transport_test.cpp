// The USB transport against simulated sensors: the bus walk, the per-serial
// lock, and the cutting of the IN byte stream into frames.

#include "foreignholder.h"
#include "simulatedsensors.h"
#include "usb_comm_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

namespace {

// Plugs simulated sensors and drives usb_comm_device directly; frame and size receive what
// read_packet returns.
class TransportTest : public ::testing::Test
{
protected:
    void plug(const QString& stem, const std::string& serial, SimulatedSensors::Settings extra = {})
    {
        // The serial given always overrides one in extra.
        extra["serial"] = serial;
        sensors.addSensor(stem, extra);
    }

    std::vector<SensorListEntry> enumerate()
    {
        std::vector<SensorListEntry> list;
        enumerateSensors(list);
        return list;
    }

    // A memory image whose byte n is n modulo 251, so any misplaced byte shows.
    void fillPattern(const QString& stem)
    {
        QByteArray image(0x4000, 0);
        for (int i = 0; i < image.size(); ++i)
            image[i] = static_cast<char>(i % 251);
        sensors.setMemory(stem, image);
    }

    // A 'g' request carries the address low byte, then the high byte, then a one-byte count, so at
    // most 255 bytes are asked for.
    static bool requestMemory(usb_comm_device& device, int address, int count)
    {
        const uint8_t command[4] = {'g', static_cast<uint8_t>(address & 0xFF),
                                    static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(count)};
        return device.write(command, 4);
    }

    // Waits until `condition` holds, for a generous while; false if it never did.
    static bool waitFor(const std::function<bool()>& condition)
    {
        // Polls every 5 ms and gives up after 30 seconds.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    SimulatedSensors sensors;
    uint8_t frame[kMaxFrameSize] = {};
    int size = 0;
};

} // namespace

TEST_F(TransportTest, ListsSensorsInBusOrderWithTheirAvailability)
{
    // Bus numbers put b and d ahead of a, in stem order. c carries another vendor ID and is left
    // out, and d fails to open.
    plug("a", "QXA", {{"bus", "2"}});
    plug("b", "QXB", {{"bus", "1"}});
    plug("c", "QXC", {{"bus", "1"}, {"vendor", "0x1234"}});
    plug("d", "QXD", {{"bus", "1"}, {"openfail", "1"}});

    // ForeignHolder keeps QXA's lock the way another process would.
    ForeignHolder holder(sensorLockName("QXA"));
    ASSERT_EQ(NamedMutex::probe(sensorLockName("QXA")), NamedMutex::Presence::Held);

    const std::vector<SensorListEntry> list = enumerate();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0].serial, "QXB");
    EXPECT_TRUE(list[0].available);
    // A device that cannot be opened is listed without a serial, unavailable.
    EXPECT_STREQ(list[1].serial, "");
    EXPECT_FALSE(list[1].available);
    EXPECT_STREQ(list[2].serial, "QXA");
    EXPECT_FALSE(list[2].available) << "held by another process";
    EXPECT_EQ(usb_comm_device::open("QXA"), nullptr);
}

TEST_F(TransportTest, OpensOnlyTheExactSerialAndHoldsItForThisProcess)
{
    plug("a", "QX1");
    plug("b", "QX10");

    // A prefix of a serial matches no sensor.
    EXPECT_EQ(usb_comm_device::open("QX"), nullptr);
    std::unique_ptr<usb_comm_device> device = usb_comm_device::open("QX10");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->inEndpoint(), 0x81);
    EXPECT_EQ(device->outEndpoint(), 0x01);

    // The setup's resynchronisation went to QX10 alone.
    const auto commands = sensors.commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].serial, "QX10");
    EXPECT_EQ(commands[0].letter, '*');

    const std::vector<SensorListEntry> list = enumerate();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].available);
    EXPECT_FALSE(list[1].available) << "open in this very process";
    EXPECT_EQ(usb_comm_device::open("QX10"), nullptr) << "a second open in the same process";

    device->close();
    EXPECT_TRUE(enumerate()[1].available) << "closing releases the lock";
}

TEST_F(TransportTest, ListsLongSerialsWholeAndOpensThoseThatCanNameALock)
{
    struct Case {
        std::string serial;
        bool opens;
    };
    // Serials of 20 and 22 characters open. Serials of 23 and more are still listed whole but
    // cannot open, since 22 characters is the longest serial that still gets a lock name, as
    // checked in the next test.
    for (const Case& c : {Case{"ABCDEFGHIJ0123456789", true}, Case{std::string(22, 'R'), true},
                          Case{std::string(23, 'S'), false}, Case{std::string(126, 'T'), false}}) {
        SCOPED_TRACE(c.serial.size());
        plug("a", c.serial);
        const std::vector<SensorListEntry> list = enumerate();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].serial, c.serial);
        EXPECT_EQ(list[0].available, c.opens);
        EXPECT_EQ(usb_comm_device::open(list[0].serial) != nullptr, c.opens);
    }
}

TEST_F(TransportTest, RefusesSerialsThatCannotNameALock)
{
    // Path separators, a space, a backslash, the empty serial and 23 characters all give no lock
    // name, so none of them opens.
    for (const std::string& serial :
         {std::string("../../etc/passwd"), std::string("a/b"), std::string(23, 'Q'), std::string(""),
          std::string("QX 1"), std::string("QX\\1")}) {
        plug("a", serial);
        EXPECT_TRUE(sensorLockName(serial).empty()) << serial;
        EXPECT_EQ(usb_comm_device::open(serial.c_str()), nullptr) << serial;
        // Only the 23-character serial is left out of the list check.
        if (serial.size() < 20) {
            EXPECT_FALSE(enumerate().front().available) << serial;
        }
    }
    EXPECT_EQ(sensorLockName(std::string(22, 'Q')), "quorvane_" + std::string(22, 'Q'));
    EXPECT_EQ(usb_comm_device::open(nullptr), nullptr);
}

TEST_F(TransportTest, RefusesAnInterfaceWithoutOneEndpointEachWay)
{
    // Both endpoints have bit 7 set, which marks them as IN endpoints, so the interface has none
    // for OUT.
    plug("a", "QX1", {{"endpoints", "0x81,0x82"}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(usb_comm_device::open("QX1"), nullptr);
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_NE(trace.find("Invalid interface endpoints.\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Setup fail\n"), std::string::npos);
    EXPECT_TRUE(enumerate().front().available) << "a failed open releases the lock";
}

TEST_F(TransportTest, DeliversTwoFramesOfOneTransferWithoutAnotherRead)
{
    plug("a", "QX1");
    fillPattern("a");
    auto device = usb_comm_device::open("QX1");
    ASSERT_NE(device, nullptr);
    // Two requests go out back to back. Each answer is one frame of 3 header bytes plus the data:
    // 10 + 3 = 13 and 20 + 3 = 23.
    ASSERT_TRUE(requestMemory(*device, 0, 10));
    ASSERT_TRUE(requestMemory(*device, 100, 20));

    ASSERT_TRUE(device->read_packet(frame, &size));
    EXPECT_EQ(size, 13);
    EXPECT_EQ(frame[0], 'g');
    // With the cable gone, only bytes already received can still arrive.
    sensors.setPresent("a", false);
    ASSERT_TRUE(device->read_packet(frame, &size));
    EXPECT_EQ(size, 23);
    // frame[3] is the first data byte, and the pattern makes address 100 read 100.
    EXPECT_EQ(frame[3], 100);
    EXPECT_FALSE(device->read_packet(frame, &size));
}

TEST_F(TransportTest, JoinsFramesSplitAcrossTransfersAndAcrossTheRingEnd)
{
    // The split setting makes frames arrive across several transfers.
    plug("a", "QX1", {{"split", "97"}});
    fillPattern("a");
    auto device = usb_comm_device::open("QX1");
    ASSERT_NE(device, nullptr);
    // 80 frames of 258 bytes run through the 16 KB ring more than once.
    for (int n = 0; n < 80; ++n) {
        // Addresses step by 131 modulo 16384 - 255, so every 255-byte read stays inside the image;
        // for example, n = 79 gives address 10349.
        const int address = (n * 131) % (0x4000 - 255);
        ASSERT_TRUE(requestMemory(*device, address, 255));
        ASSERT_TRUE(device->read_packet(frame, &size)) << n;
        // 255 data bytes plus the 3-byte header. Eighty such frames come to 20640 bytes, more than
        // the 16384-byte ring.
        ASSERT_EQ(size, 258);
        ASSERT_EQ(frame[0], 'g');
        for (int i = 0; i < 255; ++i)
            ASSERT_EQ(frame[3 + i], (address + i) % 251) << "frame " << n << " byte " << i;
    }
}

TEST_F(TransportTest, AnInvalidLengthFailsEveryReadUntilSetUpAnew)
{
    // Both a zero length and a length above the frame limit are refused.
    for (const char* length : {"0", "1001"}) {
        plug("a", "QX1");
        auto device = usb_comm_device::open("QX1");
        ASSERT_NE(device, nullptr);
        sensors.setSetting("a", "badlength", length);
        ASSERT_TRUE(requestMemory(*device, 0, 8));
        EXPECT_FALSE(device->read_packet(frame, &size)) << length;
        // Even after lengths are good again, the refused frame stays ahead of new data until the
        // device is closed and opened again.
        sensors.setSetting("a", "badlength", "-1");
        ASSERT_TRUE(requestMemory(*device, 0, 8));
        EXPECT_FALSE(device->read_packet(frame, &size)) << "the bad frame still blocks the ring";
        device->close();
        device = usb_comm_device::open("QX1");
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(requestMemory(*device, 0, 8));
        EXPECT_TRUE(device->read_packet(frame, &size)) << "a new setup drains the stale bytes";
    }
}

TEST_F(TransportTest, InfoRequestSkipsOtherFramesAndLimitsTheFrameLength)
{
    // The sensor also sends other frames, which requestSensorInfo passes over. An info record of
    // 127 bytes gives a 130-byte frame.
    plug("a", "QX1", {{"stray", "1"}, {"info_length", "127"}});
    auto device = usb_comm_device::open("QX1");
    ASSERT_NE(device, nullptr);
    uint8_t info[kMaxInfoFrameSize] = {};
    int length = 0;
    ASSERT_TRUE(requestSensorInfo(*device, info, &length));
    EXPECT_EQ(length, 130);
    EXPECT_EQ(info[0], 'i');

    sensors.setSetting("a", "info_length", "128");
    length = 0;
    EXPECT_FALSE(requestSensorInfo(*device, info, &length));
    EXPECT_EQ(length, 131) << "the refused frame's size tells a long record from silence";
    EXPECT_FALSE(requestSensorInfo(static_cast<usb_comm_device*>(nullptr), info, &length));
}

TEST_F(TransportTest, AWriteSucceedsOnlyWhenEveryByteWentOut)
{
    plug("a", "QX1");
    auto device = usb_comm_device::open("QX1");
    ASSERT_NE(device, nullptr);
    const uint8_t command[2] = {'A', 5};
    EXPECT_TRUE(device->write(command, 2));
    // A write that sends only part of its bytes counts as failed, as does one whose transfer
    // fails.
    sensors.setSetting("a", "shortwrite", "1");
    EXPECT_FALSE(device->write(command, 2));
    sensors.setSetting("a", "shortwrite", "0");
    sensors.setSetting("a", "failwrite", "1");
    EXPECT_FALSE(device->write(command, 2));
    device->close();
    // A closed device refuses both writes and reads.
    EXPECT_FALSE(device->write(command, 2));
    EXPECT_FALSE(device->read_packet(frame, &size));
}

// A held reply: the read waits in the sensor's hand until the test lets the
// reply go, and comes back with it; one nobody lets go ends at the hold's
// limit, which the sensor ends and notes.
TEST_F(TransportTest, AHeldReplyComesWhenLetGoOrTheHoldEndsByItself)
{
    plug("a", "QX1");
    fillPattern("a");
    auto device = usb_comm_device::open("QX1");
    ASSERT_NE(device, nullptr);
    sensors.holdReplies("a", true);
    ASSERT_TRUE(requestMemory(*device, 0, 10));
    // The read runs on its own thread because it blocks while the reply is held.
    std::future<bool> read =
        std::async(std::launch::async, [&] { return device->read_packet(frame, &size); });
    // Waits until the simulation reports the read in hand; the future must not be ready yet.
    ASSERT_TRUE(waitFor([&] { return sensors.inHand("a").reads == 1; }));
    EXPECT_EQ(read.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    sensors.holdReplies("a", false);
    EXPECT_TRUE(read.get());
    EXPECT_EQ(size, 13);
    EXPECT_EQ(frame[0], 'g');
    EXPECT_EQ(sensors.inHand("a").reads, 0);
    EXPECT_EQ(sensors.inHand("a").letGo, 0);

    // With a 100 ms limit and nobody letting the reply go, the read fails. The sensor counts one
    // let-go and ends the hold, and the reply then arrives on the next read.
    sensors.setSetting("a", "hold_limit_ms", "100");
    sensors.holdReplies("a", true);
    ASSERT_TRUE(requestMemory(*device, 100, 20));
    EXPECT_FALSE(device->read_packet(frame, &size));
    EXPECT_EQ(sensors.inHand("a").letGo, 1);
    EXPECT_EQ(sensors.inHand("a").reads, 0);
    EXPECT_FALSE(sensors.holdsReplies("a"));
    ASSERT_TRUE(device->read_packet(frame, &size)) << "the reply comes once the hold has ended";
    EXPECT_EQ(frame[3], 100);
}
