/*
 * Keeps the process-wide map from integer handles to live sensor connections. open claims the URL,
 * runs the sensor's open exchanges without the lock, then moves the sensor into the first free
 * slot and starts its worker. cancelOpen reaches a sensor only through that claim, and access
 * hands out an Access that keeps a sensor alive for one call.
 */
#include "web_dll/connectiontable.h"

#include "web_dll/quvixwebsensor.h"

#include <cstring>
#include <memory>

ConnectionTable& ConnectionTable::instance()
{
    static ConnectionTable table;
    return table;
}

bool ConnectionTable::urlInUse(const std::string& url) const
{
    if (opening.count(url))
        return true;
    for (const quvixWebSensor* sensor : slots) {
        if (sensor && url == sensor->baseUrl())
            return true;
    }
    return false;
}

int ConnectionTable::open(const char* baseUrl)
{
    if (!baseUrl)
        return NotReachable;
    const std::string url(baseUrl);
    auto sensor = std::make_unique<quvixWebSensor>(baseUrl);
    {
        // Claimed before the exchanges, so two opens of one URL racing each
        // other cannot both succeed; the claim names the connection, so that
        // cancelOpen reaches its exchanges.
        std::lock_guard<std::mutex> guard(mutex);
        if (urlInUse(url))
            return AlreadyOpen;
        opening.emplace(url, sensor.get());
    }
    const bool opened = sensor->openSequence();

    std::lock_guard<std::mutex> guard(mutex);
    // Erased under the lock, before any return destroys the sensor, so cancelOpen never reaches a
    // freed one.
    opening.erase(url);
    if (!opened || sensor->isOpenCancelled())
        return NotReachable;
    for (int slot = 0; slot < slotCount; ++slot) {
        if (!slots[slot]) {
            // From here the sensor's worker owns it and deletes itself once its run ends.
            slots[slot] = sensor.release();
            slots[slot]->startWorker();
            return slot;
        }
    }
    return NoFreeSlot;
}

bool ConnectionTable::cancelOpen(const char* baseUrl)
{
    if (!baseUrl)
        return false;
    std::lock_guard<std::mutex> guard(mutex);
    const auto under = opening.find(baseUrl);
    if (under == opening.end())
        return false;
    under->second->cancelOpen();
    return true;
}

void ConnectionTable::close(int handle)
{
    std::lock_guard<std::mutex> guard(mutex);
    if (handle < 0 || handle >= slotCount || !slots[handle])
        return;
    slots[handle]->close();
    slots[handle] = nullptr;
}

ConnectionTable::Access ConnectionTable::access(int handle)
{
    std::lock_guard<std::mutex> guard(mutex);
    if (handle < 0 || handle >= slotCount || !slots[handle])
        return Access(nullptr);
    // Built while the table lock is held, so enter counts this caller before a racing close can
    // empty the slot; the worker then waits for every leave before deleting.
    return Access(slots[handle]);
}

ConnectionTable::Access::Access(quvixWebSensor* held)
    : sensor(held)
{
    if (sensor)
        sensor->enter();
}

ConnectionTable::Access::~Access()
{
    if (sensor)
        sensor->leave();
}
