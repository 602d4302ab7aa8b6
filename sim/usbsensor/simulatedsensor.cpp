/*
 * Plays one USB sensor for the host's OUT and IN pipes. receive applies the configured write
 * failures and the stall, logs the command and hands it to handleCommand. Its answers go through
 * reply as frames of a type byte, a little-endian 16-bit length and the payload, appended to
 * m_pending, which transmit drains piece by piece while honouring the reply delay and the hold
 * file. Memory commands read and write the .mem image, which is created from initialMemory on
 * first use and replaced through a temporary file. Settings change only when reload runs, and the
 * counters for failwrite_after and stall_after restart whenever their switch value changes.
 */
#include "simulatedsensor.h"

#include <cstdlib>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace {

// Writes low byte first at `at`, and the caller sizes `out` so that both bytes fit: 12 written at
// 1 puts 0x0C at 1 and 0x00 at 2.
void putU16(std::vector<uint8_t>& out, size_t at, uint16_t value)
{
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Little-endian, low byte first: 0x01020304 is stored as 04 03 02 01.
void putU32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

void putF32(std::vector<uint8_t>& out, size_t at, float value)
{
    uint32_t bits;
    // Copies the float's stored bit pattern unchanged, so the host reads back exactly the same
    // float; memcpy avoids reading a float through an integer pointer.
    std::memcpy(&bits, &value, sizeof bits);
    putU32(out, at, bits);
}

// Copies at most `width` characters and adds no terminator, so bytes past a shorter text keep
// whatever value they held before.
void putText(std::vector<uint8_t>& out, size_t at, size_t width, const std::string& text)
{
    for (size_t i = 0; i < width && i < text.size(); ++i)
        out[at + i] = static_cast<uint8_t>(text[i]);
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

uint32_t parseAddress(const std::string& dotted)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(dotted.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4)
        return 0;
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// One entry of the "rows" list: its frequency, its harmonics limit and whether it is the default
// row.
struct Row {
    float frequency;
    uint8_t maxHarmonics;
    uint8_t isDefault;
};

} // namespace

SimulatedSensor::SimulatedSensor(std::string folder, std::string stem)
    : m_folder(std::move(folder))
    , m_stem(std::move(stem))
{
    // The result of reload is dropped, so a sensor is built even when its .sensor file is absent.
    reload();
}

std::string SimulatedSensor::path(const char* suffix) const
{
    // With folder "sim", stem "s1" and suffix ".mem", this gives "sim/s1.mem".
    return m_folder + "/" + m_stem + suffix;
}

std::string SimulatedSensor::serial() const
{
    // Uses the "serial" key when it is set, and the stem otherwise.
    return m_config.text("serial", m_stem);
}

bool SimulatedSensor::reload()
{
    const bool ok = m_config.load(path(".sensor"));
    // Starts from a fresh load, so nothing parsed from an earlier configuration survives the
    // reparse.
    m_load = SimulatedLoad();
    m_load.parse(m_config.text("load"));
    // rfload is parsed with the configured harmonics count, which is 5 when the key is unset.
    m_load.parseRfLoad(m_config.text("rfload"), static_cast<int>(m_config.number("harmonics", 5)));
    return ok;
}

bool SimulatedSensor::present() const
{
    return fileExists(path(".present"));
}

int SimulatedSensor::receive(const uint8_t* bytes, int size)
{
    // An empty write returns 0 before any switch or counter is touched.
    if (size <= 0)
        return 0;
    // Counted from the moment the switch is set (or changed).
    const long long failAfter = m_config.number("failwrite_after", -1);
    // A new failwrite_after value restarts the count: setting it to 2 lets the next two writes
    // through and fails the third and every later one.
    if (failAfter != m_failAfterSeen) {
        m_failAfterSeen = failAfter;
        m_writesAccepted = 0;
    }
    // A refused write is not counted, not logged and not answered.
    if (m_config.flag("failwrite") || (failAfter >= 0 && m_writesAccepted >= failAfter) || outPipeStalled())
        return -EIO;
    ++m_writesAccepted;
    // Counted before the shortwrite check, so a short write still moves the stall count forward.
    countForStall(bytes[0]);
    // Reports one byte fewer than was sent, and the command is then neither logged nor handled.
    if (m_config.flag("shortwrite"))
        return size - 1;
    logCommand(bytes, size);
    handleCommand(bytes, size);
    return size;
}

bool SimulatedSensor::outPipeStalled()
{
    // "stall_after=u:1": once one memory write has been taken, the OUT pipe
    // takes nothing more. Counted from the moment the switch is set (or
    // changed), and only that command, so that the host's other requests
    // meanwhile do not move the stall.
    const std::string stall = m_config.text("stall_after");
    if (stall != m_stallSeen) {
        m_stallSeen = stall;
        m_stallCommandsTaken = 0;
    }
    const auto colon = stall.find(':');
    // Only the form "<one character>:<count>" can stall; any other text, or none, never does.
    if (colon != 1)
        return false;
    // The count is read after the colon: "u:0" stalls at once, while "u:2" stalls after two u
    // commands have been taken.
    return m_stallCommandsTaken >= std::strtoll(stall.c_str() + 2, nullptr, 10);
}

void SimulatedSensor::countForStall(uint8_t command)
{
    // Relies on m_stallSeen, which outPipeStalled has refreshed earlier in the same receive; only
    // a command whose letter matches is counted.
    if (m_stallSeen.size() > 2 && uint8_t(m_stallSeen[0]) == command)
        ++m_stallCommandsTaken;
}

bool SimulatedSensor::readsWaitOutTheirTimeout() const
{
    // When any of these is true, an empty queue means a reply that is still to come rather than no
    // reply at all.
    return m_config.flag("silent") || m_config.number("reply_delay", 0) > 0 || holdsReplies();
}

bool SimulatedSensor::holdsReplies() const
{
    return fileExists(path(".hold"));
}

void SimulatedSensor::letHoldGo()
{
    // Removing the file is what releases the replies, because holdsReplies checks for it on every
    // call.
    std::remove(path(".hold").c_str());
    ++m_holdsLetGo;
    writeInHand();
}

void SimulatedSensor::readWaits()
{
    ++m_readsInHand;
    writeInHand();
}

void SimulatedSensor::readEnds()
{
    --m_readsInHand;
    writeInHand();
}

void SimulatedSensor::writeInHand() const
{
    // Replaced whole, so that a reader never finds it half written.
    const std::string target = path(".inhand");
    const std::string temporary = target + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        // One line "<reads in hand> <holds let go>", for example "1 0" while one read is waiting.
        out << m_readsInHand << ' ' << m_holdsLetGo << '\n';
    }
    std::rename(temporary.c_str(), target.c_str());
}

int SimulatedSensor::transmit(uint8_t* buffer, int size)
{
    // Returns -EAGAIN during the reply delay or while the hold file exists, even with bytes
    // pending; -ETIMEDOUT comes only when nothing is queued.
    if (std::chrono::steady_clock::now() < m_readyAt || holdsReplies())
        return -EAGAIN;
    if (m_pending.empty())
        return -ETIMEDOUT;
    int limit = size;
    // split caps each read: with split=4 and 15 bytes pending, four reads hand out 4, 4, 4 and 3,
    // so the host must reassemble frames.
    const long long split = m_config.number("split", 0);
    if (split > 0 && split < limit)
        limit = static_cast<int>(split);
    int copied = 0;
    // Stops early when the queue runs dry, so the count returned may be below limit.
    while (copied < limit && !m_pending.empty()) {
        buffer[copied++] = m_pending.front();
        m_pending.pop_front();
    }
    return copied;
}

void SimulatedSensor::logCommand(const uint8_t* bytes, int size) const
{
    // Opened in append mode for each command and closed at once, so each line is written out
    // before the command is handled.
    std::FILE* log = std::fopen((m_folder + "/commands.log").c_str(), "a");
    if (!log)
        return;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The command byte is printed as itself only when it is a visible ASCII character; a space or
    // any other value shows as '?'.
    std::fprintf(log, "%lld %s %c ", static_cast<long long>(now), serial().c_str(),
                 bytes[0] >= 0x21 && bytes[0] < 0x7F ? bytes[0] : '?');
    // The argument bytes follow as hex pairs with no separator, and there are none for a one-byte
    // command.
    for (int i = 1; i < size; ++i)
        std::fprintf(log, "%02x", bytes[i]);
    std::fprintf(log, "\n");
    std::fclose(log);
}

void SimulatedSensor::queueRaw(const std::vector<uint8_t>& frame)
{
    m_pending.insert(m_pending.end(), frame.begin(), frame.end());
}

void SimulatedSensor::reply(char type, const std::vector<uint8_t>& payload)
{
    // Under drop or silent nothing is queued, and m_readyAt keeps its earlier value.
    if (m_config.flag("drop") || m_config.flag("silent"))
        return;
    // "reply_delay" (ms) holds back everything pending until that long after
    // the last command that was answered, as a slow sensor would.
    m_readyAt =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_config.number("reply_delay", 0));
    // stray puts an unrequested 'T' frame, with a 12-byte payload of three floats, ahead of the
    // real reply, so the host must skip frames it did not ask for.
    if (m_config.flag("stray")) {
        std::vector<uint8_t> stray(15, 0);
        stray[0] = 'T';
        putU16(stray, 1, 12);
        putF32(stray, 3, 21.5f);
        putF32(stray, 7, 22.5f);
        putF32(stray, 11, 23.5f);
        queueRaw(stray);
    }
    std::vector<uint8_t> frame(3 + payload.size());
    frame[0] = static_cast<uint8_t>(type);
    // badlength writes its value into the length field in place of the real payload size, for
    // example 100 over a 4-byte payload; the payload bytes are left unchanged.
    const long long forcedLength = m_config.number("badlength", -1);
    putU16(frame, 1, static_cast<uint16_t>(forcedLength >= 0 ? forcedLength : payload.size()));
    std::copy(payload.begin(), payload.end(), frame.begin() + 3);
    queueRaw(frame);
}

void SimulatedSensor::handleCommand(const uint8_t* bytes, int size)
{
    // Reads a little-endian 16-bit argument at the given offset.
    const auto u16At = [bytes](int at) { return static_cast<int>(bytes[at] | (bytes[at + 1] << 8)); };
    switch (bytes[0]) {
    case 'i':
        if (m_config.has("info")) {
            std::vector<uint8_t> payload;
            const std::string hex = m_config.text("info");
            // info holds the raw payload as hex pairs, and a trailing odd digit is ignored: "0a1"
            // gives the single byte 0x0a.
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                payload.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            reply('i', payload);
        } else {
            reply('i', infoPayload());
        }
        break;
    case 'g':
        // 'g' takes a 16-bit address and an 8-bit count; a zero count or a range running past
        // memory queues no reply at all.
        if (size >= 4) {
            const int address = u16At(1);
            const int count = bytes[3];
            if (count > 0 && address + count <= kMemorySize) {
                // The whole image is read from file on each request, so edits made to the .mem
                // file show up at once.
                const std::vector<uint8_t> image = memoryImage();
                reply('g', std::vector<uint8_t>(image.begin() + address, image.begin() + address + count));
            }
        }
        break;
    case 'u':
        if (size >= 4) {
            const int address = u16At(1);
            const int count = bytes[3];
            // "writeprotect" ignores every memory write; "writeprotect_from"
            // and "writeprotect_to" (end excluded) only those that touch
            // that range, as a sensor with a worn-out area would.
            const long long protectFrom = m_config.number("writeprotect_from", kMemorySize);
            const long long protectTo = m_config.number("writeprotect_to", kMemorySize);
            // Overlap test against an end-excluded range: with from=16 and to=32, a 4-byte write
            // at 14 is refused (14<32 and 18>16) while one at 32 is taken. With both at their
            // default of kMemorySize, no write that fits in memory overlaps.
            const bool protectedRange = address < protectTo && address + count > protectFrom;
            // The data length must equal count exactly. 'u' never queues a reply, whether the
            // write is stored or refused.
            if (count == size - 4 && address + count <= kMemorySize && !m_config.flag("writeprotect") &&
                !protectedRange)
                storeMemory(address, bytes + 4, count);
        }
        break;
    case 'S':
        answerStatus();
        break;
    case 'q':
        // 'q' is answered with 'Q' and a fixed four-byte payload.
        reply('Q', {1, 2, 3, 4});
        break;
    default:
        break;
    }
}

void SimulatedSensor::answerStatus()
{
    // The letters cycle frame by frame: "DH" gives D, H, D and so on for status_frames frames.
    const std::string letters = m_config.text("frame_letter", "D");
    const long long frames = m_config.number("status_frames", 0);
    const bool single = m_config.text("layout") == "single";
    const std::vector<std::string> rows = m_config.list("rows");
    std::vector<int> blocks;
    const int harmonics =
        static_cast<int>(m_config.number("harmonics", static_cast<long long>(m_load.harmonics().size())));
    // A single layout gets one block of one harmonic; otherwise there is one block per configured
    // row (one when there are none), each with `harmonics` values.
    if (single)
        blocks.push_back(1);
    else
        blocks.assign(rows.empty() ? 1 : rows.size(), harmonics);
    for (long long n = 0; n < frames; ++n) {
        SimulatedLoad::FrameHeader header;
        header.letter = letters.empty() ? 'D' : letters[static_cast<size_t>(n) % letters.size()];
        header.peak = static_cast<uint16_t>(m_config.number("peak", 4096));
        header.leading = static_cast<float>(m_config.real("leading", 1.0));
        header.pHeader1 = static_cast<float>(m_config.real("pulse_period", 100.0));
        header.pHeader2 = static_cast<float>(m_config.real("pulse_on", 25.0));
        // pulseGap is set unless the type contains "Morvek".
        header.pulseGap = m_config.text("type", "Renu V5.16").find("Morvek") == std::string::npos;
        const uint32_t step = static_cast<uint32_t>(m_config.number("tick_step", 100));
        // m_tick wraps at 16 bits while m_timeStamp keeps counting: a step of 100 from tick 65500
        // gives tick 64, while the time stamp still grows by 100.
        m_tick = static_cast<uint16_t>(m_tick + step);
        m_timeStamp += step;
        header.tick = m_tick;
        // 'H' frames carry the running time stamp, and all other letters carry the fixed delay
        // value.
        header.delayOrTime =
            header.letter == 'H' ? m_timeStamp : static_cast<uint32_t>(m_config.number("delay", 0));
        // Under drop the tick and time stamp still advance, but no frame is queued.
        if (!m_config.flag("drop"))
            queueRaw(m_load.frame(header, blocks));
    }
    // The status frames are queued before the 'S' reply, so the host reads them first; reply may
    // place a stray frame between them and the 'S' frame.
    reply('S', {0});
}

std::vector<uint8_t> SimulatedSensor::infoPayload() const
{
    const std::string type = m_config.text("type", "Renu V5.16");
    // Without a layout key, a type containing "Tavi" or "Morvek" defaults to single and any other
    // to multi.
    const bool single = m_config.text("layout", type.find("Tavi") != std::string::npos ||
                                                        type.find("Morvek") != std::string::npos
                                                    ? "single"
                                                    : "multi") == "single";
    std::vector<Row> rows;
    for (const std::string& row : m_config.list("rows")) {
        // Fields that fail to parse keep their defaults, so "2000000:3" gives that frequency, 3
        // harmonics and a zero default flag.
        Row parsed{13560000.0f, 1, 0};
        unsigned maxHarmonics = 1, isDefault = 0;
        float frequency = 0;
        const int fields = std::sscanf(row.c_str(), "%f:%u:%u", &frequency, &maxHarmonics, &isDefault);
        if (fields >= 1)
            parsed.frequency = frequency;
        if (fields >= 2)
            parsed.maxHarmonics = static_cast<uint8_t>(maxHarmonics);
        if (fields >= 3)
            parsed.isDefault = static_cast<uint8_t>(isDefault);
        rows.push_back(parsed);
    }
    if (rows.empty())
        rows.push_back(Row{13560000.0f, static_cast<uint8_t>(single ? 1 : 5), 1});

    // Rows take 5 bytes in single layout, which has no default flag, and 6 otherwise; the FPGA
    // block sits at a fixed offset after the row area.
    const size_t rowSize = single ? 5 : 6;
    const size_t fpgaAt = single ? 72 : 78;
    // For example, multi with 2 rows gives 42+12=54, which is raised to 88 (fpgaAt 78 plus 10);
    // info_length, when set, replaces the result.
    size_t length = 42 + rowSize * rows.size();
    if (single)
        length = std::max(length, 42 + 8 * rows.size());
    length = std::max<size_t>(length, fpgaAt + 10);
    if (m_config.has("info_length"))
        length = static_cast<size_t>(m_config.number("info_length"));
    // The buffer is made large enough for every write below, then cut or padded to `length` at the
    // end.
    std::vector<uint8_t> payload(std::max<size_t>(length, fpgaAt + 10 + rowSize * rows.size()), 0);
    putText(payload, 0, 19, type);
    putText(payload, 20, 18, m_config.text("identity", serial()));
    payload[39] = static_cast<uint8_t>(m_config.number("capabilities", 0x10));
    payload[40] = static_cast<uint8_t>(rows.size());
    payload[41] = static_cast<uint8_t>(m_config.number("default_row", 0));
    for (size_t k = 0; k < rows.size(); ++k) {
        const size_t at = 42 + rowSize * k;
        putF32(payload, at, rows[k].frequency);
        payload[at + 4] = rows[k].maxHarmonics;
        if (!single)
            payload[at + 5] = rows[k].isDefault;
    }
    // The FPGA block is written only when the rows end before it: 5 multi rows end at 72, before
    // 78, but 6 would reach it, so the block is left out.
    if ((single && 42 + 5 * rows.size() <= fpgaAt) || (!single && rows.size() <= 5)) {
        unsigned major = 2, minor = 7;
        // A part that does not parse keeps its 2 or 7.
        std::sscanf(m_config.text("fpga", "2.7").c_str(), "%u.%u", &major, &minor);
        payload[fpgaAt] = static_cast<uint8_t>(major);
        payload[fpgaAt + 1] = static_cast<uint8_t>(minor);
        putU32(payload, fpgaAt + 2, static_cast<uint32_t>(m_config.number("clock1", 40000000)));
        putU32(payload, fpgaAt + 6, static_cast<uint32_t>(m_config.number("clock2", 40000000)));
    }
    // A small info_length may cut off the FPGA block or some of the rows.
    payload.resize(length);
    return payload;
}

std::vector<uint8_t> SimulatedSensor::initialMemory() const
{
    // Blank memory is 0xFF throughout, and only preset=demo fills in a header.
    std::vector<uint8_t> image(kMemorySize, 0xFF);
    if (m_config.text("preset") != "demo")
        return image;
    // Clears the header area first, so that texts shorter than their width are padded with zeros
    // rather than 0xFF.
    std::fill(image.begin(), image.begin() + 68, 0);
    putText(image, 0, 8, "RE201");
    putText(image, 8, 4, "2412");
    putText(image, 12, 4, "E");
    putText(image, 16, 8, serial());
    putText(image, 24, 8, "13mhz");
    image[32] = 0x20;
    image[33] = 0x20;
    image[35] = 1;
    image[36] = 10;
    image[37] = 10;
    image[42] = 0;
    image[43] = 5;
    image[44] = 1;
    putU32(image, 48, parseAddress(m_config.text("ip", "192.0.2.60")));
    putU32(image, 52, parseAddress(m_config.text("netmask", "255.255.255.0")));
    putU32(image, 56, parseAddress(m_config.text("gateway", "192.0.2.1")));
    putU32(image, 60, parseAddress(m_config.text("dns", "192.0.2.1")));
    putU32(image, 0x2000, 12560000);
    putU32(image, 0x2004, 13560000);
    putU32(image, 0x2008, 14560000);
    return image;
}

std::vector<uint8_t> SimulatedSensor::memoryImage() const
{
    std::ifstream in(path(".mem"), std::ios::binary);
    // A missing file is created from initialMemory, so the first read fixes the image; later
    // changes to the preset leave an existing file as it is.
    if (!in) {
        std::vector<uint8_t> image = initialMemory();
        std::ofstream out(path(".mem"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        return image;
    }
    // When the file is shorter than kMemorySize, the rest of the image stays 0xFF.
    std::vector<uint8_t> image(kMemorySize, 0xFF);
    in.read(reinterpret_cast<char*>(image.data()), kMemorySize);
    return image;
}

void SimulatedSensor::storeMemory(int address, const uint8_t* data, int count) const
{
    // Reads, modifies and rewrites the whole image; the caller has already checked that address
    // plus count fits.
    std::vector<uint8_t> image = memoryImage();
    std::copy(data, data + count, image.begin() + address);
    const std::string target = path(".mem");
    const std::string temporary = target + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    std::rename(temporary.c_str(), target.c_str());
}
