// The configuration tool's record of a sensor's memory: its reads, the
// encoding of every field, and the two writes that send it back.

#include "opensensor.h"
#include "platform/pause.h"
#include "sensor.h"
#include "simulatedsensors.h"

#include <gtest/gtest.h>

namespace {

// Each test writes a memory image into simulated sensor "a", opens it by serial and wraps the
// device in a Sensor record; the record's reads and writes then show in the simulated command log.
class SensorRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The previous pause hook is kept so that TearDown can put it back; until then, pauses go
        // to a hook that does nothing.
        previousHook = Pause::setHook([](int) {});
        sensors.addSensor("a", {{"serial", "QX1"}, {"type", "Renu V5.16"}});
    }
    void TearDown() override
    {
        device.reset();
        Pause::setHook(previousHook);
    }

    // The image is set before opening because building the record reads the memory. EXPECT_NE
    // stands in for ASSERT_NE, which cannot be used in a function that returns a value. The log is
    // cleared so that it then holds only what the record sends.
    std::unique_ptr<Sensor> openRecord(const QByteArray& image)
    {
        sensors.setMemory("a", image);
        device = openSensor("QX1");
        EXPECT_NE(device, nullptr);
        sensors.clearCommands();
        return std::make_unique<Sensor>(device.get());
    }

    // Zeroes the first 68 bytes, puts an eight-letter product ID at 0 and a date at 8, and gives
    // bytes 46 and 47 distinct non-zero values. Those two bytes lie between the two blocks that
    // writeIdentity writes, so any write over them shows.
    static QByteArray demoImage()
    {
        QByteArray image = SimulatedSensors::erasedMemory();
        image.replace(0, 68, QByteArray(68, 0));
        image.replace(0, 8, "ABCDEFGH");
        image.replace(8, 4, "2412");
        image[46] = char(0x5A);
        image[47] = char(0xA5);
        return image;
    }

    SimulatedSensors sensors;
    std::unique_ptr<quvix2_base> device;
    Pause::Hook previousHook;
};

} // namespace

TEST_F(SensorRecordTest, ErasedMemoryReadsAsEmptyTextsAndDhcp)
{
    std::unique_ptr<Sensor> record = openRecord(SimulatedSensors::erasedMemory());
    ASSERT_TRUE(record->isValid());
    EXPECT_EQ(record->productId(), "");
    EXPECT_EQ(record->variant(), "");
    // Erased bytes are all ones. An all-ones signed coefficient reads as -1, the gain reads as 7.5
    // (the top of its range), and the watchdog is off because only the value 1 turns it on.
    EXPECT_EQ(record->sensorType(), 0xFF);
    EXPECT_FALSE(record->usesLvds());
    EXPECT_FALSE(record->adcOutputsDisabled());
    EXPECT_EQ(record->adcGainA(), 7.5);
    EXPECT_EQ(record->temperatureCoefficientX(), -1);
    EXPECT_EQ(record->defaultFrequencyIndex(), 255);
    EXPECT_FALSE(record->httpWatchdog());
    EXPECT_TRUE(record->debugInfo());
    EXPECT_TRUE(record->pulseMonitor());
    EXPECT_EQ(record->ipAddress(), 0xFFFFFFFFu);
    EXPECT_EQ(record->dnsServer(), 0xFFFFFFFFu);
    EXPECT_EQ(record->frequencies().base, 0xFFFFFFFFu);

    std::string reads;
    // Each read is logged with its address (low byte, then high) and its byte count. The expected
    // text therefore names four reads: bytes 0 to 31, 32 to 45, 48 to 67, and 12 bytes from 8192.
    for (const auto& command : sensors.commands())
        reads += std::to_string(command.arguments[0] | (command.arguments[1] << 8)) + ":" +
                 std::to_string(command.arguments[2]) + " ";
    EXPECT_EQ(reads, "0:32 32:14 48:20 8192:12 ");
}

TEST_F(SensorRecordTest, TextsAreCutToTheirFieldsAndNotJoined)
{
    std::unique_ptr<Sensor> record = openRecord(demoImage());
    EXPECT_EQ(record->productId(), "ABCDEFGH") << "a full field has no terminator";
    EXPECT_EQ(record->date(), "2412");
    // A nine-letter ID is cut to the eight-byte field. A shorter ID replaces the whole field
    // rather than leaving "DEFGH" after it, and the date right behind the field is untouched
    // either way.
    record->setProductId("123456789");
    EXPECT_EQ(record->productId(), "12345678");
    record->setProductId("XYZ");
    EXPECT_EQ(record->productId(), "XYZ");
    EXPECT_EQ(record->date(), "2412");
}

TEST_F(SensorRecordTest, FieldEncodings)
{
    std::unique_ptr<Sensor> record = openRecord(demoImage());
    struct GainCase {
        double in;
        double out;
    };
    // The cases show the gain kept within 0 to 7.5 and cut down to a multiple of 0.5: 3.9 becomes
    // 3.5, 0.25 becomes 0 and 8 becomes 7.5. Setting A leaves B as given.
    for (const GainCase& c : {GainCase{2.5, 2.5}, GainCase{7.5, 7.5}, GainCase{8.0, 7.5}, GainCase{0.25, 0.0},
                              GainCase{-3.0, 0.0}, GainCase{3.9, 3.5}}) {
        record->setAdcGains(c.in, 1.0);
        EXPECT_EQ(record->adcGainA(), c.out) << c.in;
        EXPECT_EQ(record->adcGainB(), 1.0);
    }
    record->setUsesLvds(true);
    record->setAdcOutputsDisabled(true);
    // Clearing LVDS leaves the ADC-outputs flag set, so each of the two flags is set and cleared
    // on its own.
    record->setUsesLvds(false);
    EXPECT_FALSE(record->usesLvds());
    EXPECT_TRUE(record->adcOutputsDisabled());
    record->setTemperatureCoefficients(-5000, 4321);
    EXPECT_EQ(record->temperatureCoefficientX(), -5000);
    EXPECT_EQ(record->temperatureCoefficientY(), 4321);
    record->setNetwork(false, 1, 0xC0A8010A, 0xFFFFFF00, 0xC0A80101, 0x08080808);
    EXPECT_TRUE(record->httpWatchdog());
    EXPECT_EQ(record->ipAddress(), 0xC0A8010Au);
    // With the first argument true, the addresses read back as zero while the watchdog still
    // follows the second argument; 7 turns it off.
    record->setNetwork(true, 1, 1, 2, 3, 4);
    EXPECT_EQ(record->ipAddress(), 0u);
    EXPECT_EQ(record->gateway(), 0u);
    EXPECT_TRUE(record->httpWatchdog());
    record->setNetwork(true, 7, 1, 2, 3, 4);
    EXPECT_FALSE(record->httpWatchdog()) << "only 1 means on";
}

TEST_F(SensorRecordTest, WriteIdentityChangesOnlyTheBytesItWrites)
{
    std::unique_ptr<Sensor> record = openRecord(demoImage());
    const QByteArray before = sensors.memory("a");
    record->setProductId("RE201");
    record->setAdcGains(2.5, 7.5);
    record->setNetwork(false, 1, 0xC0A8010A, 0xFFFFFF00, 0xC0A80101, 0x08080808);
    record->setFrequencies(1, 2, 3);
    ASSERT_TRUE(record->writeIdentity());

    const auto commands = sensors.commands();
    std::vector<std::pair<int, int>> writes;
    for (const auto& command : commands)
        if (command.letter == 'u')
            writes.push_back({command.arguments[0] | (command.arguments[1] << 8), command.arguments[2]});
    // Exactly two writes go out, 46 bytes at 0 and 16 at 48. Every byte outside them (46, 47 and
    // everything from 64 on) must stay as it was.
    EXPECT_EQ(writes, (std::vector<std::pair<int, int>>{{0, 46}, {48, 16}}));

    const QByteArray after = sensors.memory("a");
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        const bool written = i < 46 || (i >= 48 && i < 64);
        if (!written) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i << " must not change";
        }
    }
    EXPECT_EQ(after.mid(0, 8), QByteArray("RE201\0\0\0", 8));
    // Bytes 32 and 33 are pinned to the values that the gains 2.5 and 7.5 are stored as.
    EXPECT_EQ(static_cast<uint8_t>(after[32]), 0x50);
    EXPECT_EQ(static_cast<uint8_t>(after[33]), 0xF0);
    EXPECT_EQ(after.mid(48, 4), QByteArray("\x0A\x01\xA8\xC0", 4)) << "192.168.1.10, little-endian";
}

TEST_F(SensorRecordTest, EraseBootMenuFillsItWithOnes)
{
    QByteArray image = demoImage();
    // Zeroes 0x2FF0 to 0x304F so that the 0xFF fill of 0x3000 to 0x303F stands out from the bytes
    // on both sides.
    image.replace(0x2FF0, 0x60, QByteArray(0x60, 0));
    std::unique_ptr<Sensor> record = openRecord(image);
    ASSERT_EQ(record->eraseBootMenu(), MemoryWrite::Stored);
    const QByteArray after = sensors.memory("a");
    EXPECT_EQ(after.mid(0x3000, 64), QByteArray(64, char(0xFF)));
    EXPECT_EQ(after[0x3000 - 1], char(0));
    EXPECT_EQ(after[0x3040], char(0));
}

TEST_F(SensorRecordTest, WritesTheSensorIgnoresAreReportedAsFailed)
{
    QByteArray image = demoImage();
    // Zeroing the boot menu would make any erase that got through visible in the memory
    // comparison.
    image.replace(0x3000, 64, QByteArray(64, 0));
    std::unique_ptr<Sensor> record = openRecord(image);
    sensors.setSetting("a", "writeprotect", "1");
    // Taken after write protection is on, so the comparison covers both refused writes.
    const QByteArray before = sensors.memory("a");
    record->setProductId("RE201");
    record->setNetwork(false, 1, 0xC0A8010A, 0xFFFFFF00, 0xC0A80101, 0x08080808);
    EXPECT_FALSE(record->writeIdentity());
    EXPECT_EQ(record->eraseBootMenu(), MemoryWrite::Failed);
    EXPECT_EQ(sensors.memory("a"), before);
}

TEST_F(SensorRecordTest, EachBlockWriteIsReportedAndTheRecordReadsBackWhatWasStored)
{
    struct Case {
        const char* protectFrom;
        const char* protectTo;
        bool identityStored;
        bool networkStored;
    };
    // From and to of 16384, the end of memory, protect nothing. 48 to 64 covers the network block,
    // 0 to 46 the identity block, and 0 to 16384 everything.
    const Case cases[] = {
        {"16384", "16384", true, true},
        {"48", "64", true, false},
        {"0", "46", false, true},
        {"0", "16384", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "protected " << c.protectFrom << " to " << c.protectTo);
        // The last case's device is closed first, because a second open of the same serial in one
        // process fails.
        device.reset();
        std::unique_ptr<Sensor> record = openRecord(demoImage());
        sensors.setSetting("a", "writeprotect_from", c.protectFrom);
        sensors.setSetting("a", "writeprotect_to", c.protectTo);
        record->setProductId("RE201");
        record->setNetwork(false, 1, 0xC0A8010A, 0xFFFFFF00, 0xC0A80101, 0x08080808);
        record->setFrequencies(1, 2, 3);
        const Sensor::BlockWrites writes = record->writeBlocks();
        EXPECT_EQ(writes.identityStored(), c.identityStored);
        EXPECT_EQ(writes.networkStored(), c.networkStored);
        EXPECT_EQ(writes.complete(), c.identityStored && c.networkStored);

        // readBack reloads the record from the sensor. The product ID and the watchdog follow the
        // identity block, and the IP address follows the network block, which the demo image
        // zeroes. The frequency triple, which neither write covers, returns to its erased value.
        ASSERT_TRUE(record->readBack());
        EXPECT_EQ(record->productId(), c.identityStored ? "RE201" : "ABCDEFGH");
        EXPECT_EQ(record->httpWatchdog(), c.identityStored);
        EXPECT_EQ(record->ipAddress(), c.networkStored ? 0xC0A8010Au : 0u);
        EXPECT_EQ(record->frequencies().base, 0xFFFFFFFFu) << "the triple as the sensor holds it";
        EXPECT_TRUE(device->isOpen());
        // Empties the protected range again before the next case opens the sensor.
        sensors.setSetting("a", "writeprotect_from", "16384");
    }
    // A sensor that stopped answering leaves the record as it was.
    device.reset();
    std::unique_ptr<Sensor> record = openRecord(demoImage());
    record->setProductId("XYZ");
    sensors.setSetting("a", "drop", "1");
    // A failed read-back keeps the unsent edit in the record.
    EXPECT_FALSE(record->readBack());
    EXPECT_EQ(record->productId(), "XYZ");
}

TEST_F(SensorRecordTest, AFailedReadMakesTheRecordInvalidAndClosesTheDevice)
{
    sensors.setMemory("a", demoImage());
    device = openSensor("QX1");
    ASSERT_NE(device, nullptr);
    sensors.setSetting("a", "drop", "1");
    Sensor record(device.get());
    EXPECT_FALSE(record.isValid());
    EXPECT_FALSE(device->isOpen());
    const auto commands = sensors.commands();
    // The sensor is closed with 'N' followed by the resynchronising '*' as its last two commands.
    EXPECT_EQ(commands[commands.size() - 2].letter, 'N');
    EXPECT_EQ(commands.back().letter, '*');
}

TEST_F(SensorRecordTest, RefreshClosesASensorThatStoppedAnswering)
{
    std::unique_ptr<Sensor> record = openRecord(demoImage());
    EXPECT_TRUE(record->refresh());
    sensors.setPresent("a", false);
    // Once a refresh finds the sensor gone, the device is closed and later writes fail at once.
    EXPECT_FALSE(record->refresh());
    EXPECT_FALSE(device->isOpen());
    EXPECT_FALSE(record->writeIdentity());
}
