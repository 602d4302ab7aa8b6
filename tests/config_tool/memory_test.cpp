// Sensor memory through the device class: reads in pieces with 'g', paced
// writes with 'u', and the block writers, checked against the simulator's
// command log and memory image.

#include "opensensor.h"
#include "platform/pause.h"
#include "simulatedsensors.h"

#include <gtest/gtest.h>

namespace {

// Address and count of one logged command; equality and the stream operator let gtest compare
// whole vectors of pieces and print them on a mismatch.
struct Piece {
    int address;
    int count;
    bool operator==(const Piece& other) const { return address == other.address && count == other.count; }
};

// Printed as count@address, the same form the tests use in their failure messages.
std::ostream& operator<<(std::ostream& out, const Piece& piece)
{
    return out << piece.count << "@" << piece.address;
}

class MemoryTest : public ::testing::Test
{
protected:
    // The hook records the milliseconds of each pause, so the tests can check the pacing of
    // writes.
    void SetUp() override
    {
        previousHook = Pause::setHook([this](int ms) { pauses.push_back(ms); });
        sensors.addSensor("a", {{"serial", "QX1"}, {"type", "Renu V5.16"}});
        // 0x4000 bytes where byte i holds i % 253, so from address 253 on a value differs from the
        // low byte of its address; address 1000, for example, holds 241.
        QByteArray image(0x4000, 0);
        for (int i = 0; i < image.size(); ++i)
            image[i] = static_cast<char>(i % 253);
        sensors.setMemory("a", image);
        device = openSensor("QX1");
        ASSERT_NE(device, nullptr);
        // Whatever opening the sensor sent or paused is cleared, so each test sees only its own
        // traffic.
        sensors.clearCommands();
        pauses.clear();
    }
    void TearDown() override
    {
        // The device is released while the fixture's hook is still set; only then is the earlier
        // hook put back.
        device.reset();
        Pause::setHook(previousHook);
    }

    // Address and count of every logged command with this letter.
    std::vector<Piece> pieces(char letter) const
    {
        std::vector<Piece> found;
        for (const auto& command : sensors.commands())
            if (command.letter == letter && command.arguments.size() >= 3)
                found.push_back({command.arguments[0] | (command.arguments[1] << 8), command.arguments[2]});
        return found;
    }
    // One letter per logged command, in the order sent, such as "iuiuiug".
    std::string letters() const
    {
        std::string all;
        for (const auto& command : sensors.commands())
            all += command.letter;
        return all;
    }

    SimulatedSensors sensors;
    std::unique_ptr<quvix2_base> device;
    std::vector<int> pauses;
    Pause::Hook previousHook;
};

} // namespace

// A read is sent only for a count of 1 to 255 whose range lies inside the 0x4000-byte memory.
// 0x3FFF with 1 ends exactly at the end, but 0x3FFF with 2 runs past it. A zero count, a start at
// 0x4000 or a negative address sends nothing.
TEST_F(MemoryTest, ReadsAreRangeCheckedBeforeAnythingIsSent)
{
    uint8_t buffer[300] = {};
    struct Case {
        int address;
        int count;
        bool sent;
    };
    for (const Case& c :
         {Case{0x3FFF, 1, true}, Case{0x3FFF, 2, false}, Case{0, 255, true}, Case{0, 256, false},
          Case{0, 0, false}, Case{0x4000, 1, false}, Case{-1, 4, false}}) {
        sensors.clearCommands();
        EXPECT_EQ(device->readMemory(c.address, c.count, buffer), c.sent) << c.count << "@" << c.address;
        EXPECT_EQ(sensors.commands().size(), c.sent ? 1u : 0u) << c.count << "@" << c.address;
    }
    // One in-range read fills the buffer from the image: 1000 % 253 is 241, and 1003 % 253 is 244.
    ASSERT_TRUE(device->readMemory(1000, 4, buffer));
    EXPECT_EQ(buffer[0], 1000 % 253);
    EXPECT_EQ(buffer[3], 1003 % 253);
}

// 300 bytes from 0x100 split into 128 at 0x100, 128 at 0x180, and the remaining 300 - 256 = 44 at
// 0x200.
TEST_F(MemoryTest, BlockReadsGoInPiecesOf128)
{
    uint8_t buffer[300] = {};
    ASSERT_TRUE(device->readMemoryBlock(0x100, 300, buffer));
    EXPECT_EQ(pieces('g'), (std::vector<Piece>{{0x100, 128}, {0x180, 128}, {0x200, 44}}));
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(buffer[i], (0x100 + i) % 253) << i;
    sensors.clearCommands();
    // An empty block read succeeds and sends nothing.
    EXPECT_TRUE(device->readMemoryBlock(0, 0, buffer));
    EXPECT_TRUE(sensors.commands().empty());
}

// Bytes 40 to 139 are cut at each 64-byte boundary: 64 - 40 = 24, then a full 64, then 140 - 128 =
// 12.
TEST_F(MemoryTest, WritesArePacedPiecesUpToEach64ByteBoundary)
{
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(0xA0 + i);
    EXPECT_EQ(device->writeMemory(40, 100, data.data()), 100);
    EXPECT_EQ(pieces('u'), (std::vector<Piece>{{40, 24}, {64, 64}, {128, 12}}));
    // Each 'u' piece is preceded by an 'i', and a single 'g' of all 100 bytes follows the last
    // piece.
    EXPECT_EQ(letters(), "iuiuiug") << "the written range is read back at the end";
    EXPECT_EQ(pieces('g'), (std::vector<Piece>{{40, 100}}));
    // There is one 500 and 100 pair per piece, then one more 100.
    EXPECT_EQ(pauses, (std::vector<int>{500, 100, 500, 100, 500, 100, 100}));
    const QByteArray image = sensors.memory("a");
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(static_cast<uint8_t>(image[40 + i]), data[static_cast<size_t>(i)]) << i;
    // Bytes just outside the range still hold their starting pattern, which below 253 equals the
    // address.
    EXPECT_EQ(static_cast<uint8_t>(image[39]), 39) << "nothing before the write changed";
    EXPECT_EQ(static_cast<uint8_t>(image[140]), 140) << "nothing after it";

    // A write that does not cross a boundary goes as one piece: 48 + 16 ends at 64, and 0x3000 is
    // a multiple of 64.
    for (const Piece& single : {Piece{48, 16}, Piece{0x3000, 64}}) {
        sensors.clearCommands();
        EXPECT_EQ(device->writeMemory(single.address, single.count, data.data()), single.count);
        EXPECT_EQ(pieces('u'), std::vector<Piece>{single});
    }
}

// 0x3FC0 + 64 ends exactly at 0x4000 and is accepted. A 65-byte write or any write starting at
// 0x4000 returns -1, the block writer returns false, and no command goes out.
TEST_F(MemoryTest, CheckedWritesStayInsideTheMemory)
{
    std::vector<uint8_t> data(65, 0x11);
    EXPECT_EQ(device->writeMemoryChecked(0x3FC0, 64, data.data()), 64);
    sensors.clearCommands();
    EXPECT_EQ(device->writeMemoryChecked(0x3FC0, 65, data.data()), -1);
    EXPECT_EQ(device->writeMemoryChecked(0x4000, 1, data.data()), -1);
    EXPECT_FALSE(device->writeMemoryBlock(0x3FC0, 65, data.data()));
    EXPECT_TRUE(sensors.commands().empty());
}

TEST_F(MemoryTest, AWriteThatFailsMidwayReportsWhatWasWritten)
{
    // 'i', 'u' and 'i' go out; the second piece's 'u' fails.
    sensors.setSetting("a", "failwrite_after", "3");
    std::vector<uint8_t> data(100, 0x22);
    // The count covers only the first piece, the 24 bytes up to the 64-byte boundary.
    EXPECT_EQ(device->writeMemory(40, 100, data.data()), 24);
    EXPECT_FALSE(device->writeMemoryBlock(40, 100, data.data()));
}

TEST_F(MemoryTest, AWriteTheSensorDidNotStoreIsAFailure)
{
    sensors.setSetting("a", "writeprotect", "1");
    const QByteArray before = sensors.memory("a");
    std::vector<uint8_t> data(100, 0x22);
    // With the memory protected, no byte counts as written.
    EXPECT_EQ(device->writeMemory(40, 100, data.data()), 0);
    EXPECT_FALSE(device->writeMemoryBlock(40, 100, data.data()));
    // What the sensor already held counts, up to the first byte it did not take.
    for (int i = 0; i < 30; ++i)
        data[static_cast<size_t>(i)] = static_cast<uint8_t>((40 + i) % 253);
    // The first 30 bytes equal the image, (40 + i) % 253. Byte 30 is 0x22, which differs, so the
    // count stops there.
    EXPECT_EQ(device->writeMemory(40, 100, data.data()), 30);

    // Under the same protection the frequency triple and calibration writers fail too, and the
    // image stays byte for byte as it was.
    SensorFrequency triple;
    triple.setFromRange(9);
    device->setFrequencies(triple);
    EXPECT_FALSE(device->writeFrequencies());
    CalibrationTable& table = device->calibrationTable();
    table.setDefaults("40mhz");
    table.addPoint(0, 0, CalibrationPoint{});
    EXPECT_FALSE(device->writeCalibration());
    EXPECT_EQ(sensors.memory("a"), before);

    // Once the protection is cleared, the same block and the same triple write succeed.
    sensors.setSetting("a", "writeprotect", "0");
    EXPECT_TRUE(device->writeMemoryBlock(40, 100, data.data()));
    EXPECT_TRUE(device->writeFrequencies());
}

TEST_F(MemoryTest, FrequencyTripleAndCalibrationBlockLandAtTheirAddresses)
{
    SensorFrequency triple;
    triple.setFromRange(9);
    device->setFrequencies(triple);
    ASSERT_TRUE(device->writeFrequencies());
    const QByteArray image = sensors.memory("a");
    std::vector<uint8_t> bytes(12);
    triple.toBytes(bytes.data(), 12);
    // The triple lands at 0x2000 as the 12 bytes its toBytes produces.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()), 12), image.mid(0x2000, 12));

    EXPECT_FALSE(device->writeCalibration()) << "an empty table would not read back";
    CalibrationTable& table = device->calibrationTable();
    table.setDefaults("40mhz");
    CalibrationPoint point;
    point.key = 115;
    point.values[3] = 6.5;
    table.addPoint(0, 0, point);
    ASSERT_TRUE(device->writeCalibration());
    const QByteArray written = sensors.memory("a");
    CalibrationTable back;
    // The calibration block is parsed from the full image. Its frequency, 40000000 from the
    // "40mhz" defaults, and the point's value 6.5 come back.
    ASSERT_TRUE(back.read(reinterpret_cast<const uint8_t*>(written.constData()), size_t(written.size())));
    EXPECT_EQ(back.frequency(0), 40000000.0);
    EXPECT_EQ(back.findPoint(0, 0, 115).values[3], 6.5);
    EXPECT_FALSE(device->writeCalibrationSingle());
}

TEST_F(MemoryTest, ACalibrationBlockThatWouldReachTheTripleIsRefused)
{
    CalibrationTable& table = device->calibrationTable();
    table.setDefaults("13mhz");
    // 16 frequencies of 5 harmonics with 20 points each: far beyond 4 KB.
    for (int f = 0; f < 16; ++f) {
        const int index = f == 0 ? 0 : table.addFrequency(13560000.0);
        for (int k = 0; k < 5; ++k) {
            if (f != 0)
                table.addHarmonic(index, 0, 1);
            for (int p = 0; p < 20; ++p)
                table.addPoint(index, k, CalibrationPoint{});
        }
    }
    // The oversized table is refused before any 'u' piece is sent.
    EXPECT_FALSE(device->writeCalibration());
    EXPECT_TRUE(pieces('u').empty());
}

// The sensor acknowledges no write: only its read-back tells a stored write
// from one it refused, and a read-back that does not come leaves the write
// unverified, though every byte may have landed.
TEST_F(MemoryTest, AWriteIsStoredFailedOrUnverifiedAsItsReadBackTells)
{
    struct Case {
        const char* key;
        const char* value;
        // off is the value the setting is set back to once the case has run.
        const char* off;
        bool pullCableBeforeReadBack;
        MemoryWrite result;
        // landed tells whether the 64 bytes are found in the image afterwards.
        bool landed;
    };
    const Case cases[] = {
        {"none", "0", "0", false, MemoryWrite::Stored, true},
        {"writeprotect", "1", "0", false, MemoryWrite::Failed, false},
        {"failwrite_after", "1", "-1", false, MemoryWrite::Failed, false}, // the 'u' does not go out
        {"reply_delay", "1600", "0", false, MemoryWrite::Unverified, true},
        {"silent", "1", "0", false, MemoryWrite::Unverified, true},
        {"none", "0", "0", true, MemoryWrite::Unverified, true},
    };
    // fill rises with every case, so a case's data can never match bytes left in the image by the
    // case before.
    uint8_t fill = 0x30;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.pullCableBeforeReadBack ? " and the cable pulled" : ""));
        // A new plug-in: no late reply of the case before is pending.
        device.reset();
        sensors.setPresent("a", false);
        std::vector<SensorListEntry> list;
        listSensors(list);
        sensors.setPresent("a", true);
        device = openSensor("QX1");
        ASSERT_NE(device, nullptr);
        sensors.setSetting("a", c.key, c.value);
        // The write's last pause comes after its last piece went out.
        int pausesLeft = 3;
        // setHook returns the fixture's hook. The lambda captures pausesLeft and the case by
        // reference.
        const Pause::Hook fixtureHook = Pause::setHook([&](int) {
            if (--pausesLeft == 0 && c.pullCableBeforeReadBack)
                sensors.setPresent("a", false);
        });
        const std::vector<uint8_t> data(64, ++fill);
        EXPECT_EQ(device->writeMemoryVerified(0x3000, 64, data.data()), c.result);
        // The hook names this round's locals: the next plug-in must not call it.
        Pause::setHook(fixtureHook);
        EXPECT_EQ(sensors.memory("a").mid(0x3000, 64) == QByteArray(64, char(fill)), c.landed);
        // The setting is put back so the next case starts without it.
        sensors.setSetting("a", c.key, c.off);
    }
}
