#pragma once

#include "simsensorconfig.h"
#include "simulatedload.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// One simulated USB sensor, described by files in the simulator folder:
//   <stem>.sensor   its configuration (identity, model, rows, faults)
//   <stem>.present  exists while the cable is plugged in
//   <stem>.mem      its 16 KB memory image; memory writes go back to it
//   <stem>.hold     exists while its replies are held: a read waits, past
//                   its time-out, until the file is removed, or until
//                   "hold_limit_ms" (10 s) when the sensor removes it itself
// and logging every command it receives to <folder>/commands.log as
// "<ms since epoch> <serial> <letter> <argument bytes in hex>". It keeps
// <stem>.inhand up to date as "<reads in hand> <holds let go by itself>":
// the reads waiting for its reply now (slow, silent or held), and the held
// reads it let go because nobody removed the hold in time.
// Used under the simulated bus's lock only.
class SimulatedSensor
{
public:
    SimulatedSensor(std::string folder, std::string stem);

    const std::string& stem() const { return m_stem; }
    const SimSensorConfig& config() const { return m_config; }
    std::string serial() const;

    // Re-reads the configuration; false when its file is gone.
    bool reload();
    bool present() const;

    // Bytes the host writes to the OUT pipe: the number taken, or a negative
    // errno as libusb gives it.
    int receive(const uint8_t* bytes, int size);
    // Bytes for the IN pipe: the number copied, or a negative errno
    // (-EAGAIN while a delayed reply is not yet due).
    int transmit(uint8_t* buffer, int size);
    // A slow or silent sensor ("reply_delay", "silent"): a read that finds
    // nothing to take waits for it up to its time-out, as a real pipe does,
    // instead of failing at once.
    bool readsWaitOutTheirTimeout() const;
    // Whether its replies are held now (the hold file exists).
    bool holdsReplies() const;
    // A held read that waited "hold_limit_ms": the hold ends, and is noted
    // as let go by itself.
    void letHoldGo();
    static constexpr long long kDefaultHoldLimitMs = 10000;

    // A read begins or ends waiting for the reply.
    void readWaits();
    void readEnds();

    // A new plug-in: nothing of an earlier session is pending.
    void plugIn()
    {
        m_pending.clear();
        m_writesAccepted = 0;
    }

    static constexpr int kMemorySize = 0x4000;

private:
    // The "stall_after=<command letter>:<count>" switch.
    bool outPipeStalled();
    void countForStall(uint8_t command);
    void handleCommand(const uint8_t* bytes, int size);
    void logCommand(const uint8_t* bytes, int size) const;
    void reply(char type, const std::vector<uint8_t>& payload);
    void queueRaw(const std::vector<uint8_t>& frame);
    void answerStatus();
    std::vector<uint8_t> infoPayload() const;
    std::vector<uint8_t> memoryImage() const;
    void storeMemory(int address, const uint8_t* data, int count) const;
    std::vector<uint8_t> initialMemory() const;
    std::string path(const char* suffix) const;
    void writeInHand() const;

    std::string m_folder;
    std::string m_stem;
    SimSensorConfig m_config;
    SimulatedLoad m_load;
    std::deque<uint8_t> m_pending;
    uint16_t m_tick = 0;
    uint32_t m_timeStamp = 0;
    long long m_writesAccepted = 0;
    long long m_failAfterSeen = -1;
    std::string m_stallSeen;
    long long m_stallCommandsTaken = 0;
    std::chrono::steady_clock::time_point m_readyAt;
    int m_readsInHand = 0;
    long long m_holdsLetGo = 0;
};
