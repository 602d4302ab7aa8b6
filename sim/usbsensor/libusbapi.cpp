// The libusb-0.1 C interface over the simulated bus. Only the calls that a
// bulk-pipe device needs do real work; the others answer as a device without
// that feature would.

#include "simulatedbus.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>

#include <usb.h>

// Gives each entry point C linkage and default visibility, so it is exported under its plain C
// name.
#define SIM_API extern "C" __attribute__((visibility("default")))

// The handle records the presence stamp seen at open; claimed gates the bulk transfers.
struct usb_dev_handle {
    struct usb_device* device;
    SimulatedSensor* sensor;
    std::string presenceStamp;
    bool claimed;
};

// Declared by usb.h outside its C block; a global variable name is not mangled.
__attribute__((visibility("default"))) struct usb_bus* usb_busses = nullptr;

namespace {

// thread_local, so usb_strerror reports the last failure on the calling thread. Successful calls
// leave it unchanged.
thread_local std::string lastError = "no error";

int failWith(int code, const char* text)
{
    lastError = text;
    return code;
}

// Identifies one plug-in: a handle from an earlier plug-in stays dead even
// after the cable is back.
std::string presenceStamp(const SimulatedSensor& sensor, const std::string& folder)
{
    // The stamp is built from the inode and change time of the .present file, so recreating the
    // file gives a new stamp. A missing file gives an empty stamp, which attached treats as
    // unplugged.
    struct stat info;
    if (::stat((folder + "/" + sensor.stem() + ".present").c_str(), &info) != 0)
        return {};
    return std::to_string(info.st_ino) + ":" + std::to_string(info.st_ctim.tv_sec) + ":" +
           std::to_string(info.st_ctim.tv_nsec);
}

std::string folder()
{
    const char* value = std::getenv("QUVIX_USB_SIM_DIR");
    // With the variable unset, presence files are looked up under the filesystem root.
    return value ? value : "";
}

bool attached(usb_dev_handle* handle)
{
    if (!handle || !handle->sensor)
        return false;
    const std::string stamp = presenceStamp(*handle->sensor, folder());
    // A non-empty stamp equal to the one taken at open is required, so a handle from an earlier
    // plug-in never matches.
    return !stamp.empty() && stamp == handle->presenceStamp;
}

} // namespace

SIM_API void usb_init(void) {}

SIM_API void usb_set_debug(int) {}

SIM_API int usb_find_busses(void)
{
    std::lock_guard<std::mutex> guard(SimulatedBus::instance().lock());
    // usb_busses is republished after every rescan under the bus lock; this call discards the
    // device count.
    SimulatedBus::instance().rescan();
    usb_busses = SimulatedBus::instance().busses();
    return 0;
}

SIM_API int usb_find_devices(void)
{
    std::lock_guard<std::mutex> guard(SimulatedBus::instance().lock());
    const int count = SimulatedBus::instance().rescan();
    usb_busses = SimulatedBus::instance().busses();
    return count;
}

SIM_API struct usb_bus* usb_get_busses(void)
{
    return usb_busses;
}

SIM_API usb_dev_handle* usb_open(struct usb_device* dev)
{
    std::lock_guard<std::mutex> guard(SimulatedBus::instance().lock());
    SimulatedSensor* sensor = SimulatedBus::instance().sensorOf(dev);
    // The stamp is taken after this check. If the file vanishes in between, the handle gets an
    // empty stamp and is never attached.
    if (!sensor || !sensor->present()) {
        failWith(-ENODEV, "No such device");
        return nullptr;
    }
    // A per-sensor config flag makes opening fail with a permission error.
    if (sensor->config().flag("openfail")) {
        failWith(-EACCES, "Permission denied");
        return nullptr;
    }
    return new usb_dev_handle{dev, sensor, presenceStamp(*sensor, folder()), false};
}

SIM_API int usb_close(usb_dev_handle* dev)
{
    // Deleting a null handle is a no-op.
    delete dev;
    return 0;
}

SIM_API struct usb_device* usb_device(usb_dev_handle* dev)
{
    return dev ? dev->device : nullptr;
}

SIM_API int usb_get_string_simple(usb_dev_handle* dev, int index, char* buf, size_t buflen)
{
    std::lock_guard<std::mutex> guard(SimulatedBus::instance().lock());
    if (!attached(dev))
        return failWith(-ENODEV, "No such device");
    if (!buf || buflen == 0)
        return failWith(-EINVAL, "Invalid argument");
    std::string text;
    switch (index) {
    // String indexes 1 to 3 are answered; any other index fails with -EPIPE.
    case 1:
        text = "Quorvane";
        break;
    case 2:
        text = "Quvix Sensor";
        break;
    case 3:
        text = dev->sensor->serial();
        break;
    default:
        return failWith(-EPIPE, "Broken pipe");
    }
    // Truncates to buflen - 1 and always terminates. Example: a 12-character serial into an 8-byte
    // buffer copies 7 characters and returns 7.
    const size_t length = std::min(text.size(), buflen - 1);
    std::memcpy(buf, text.data(), length);
    buf[length] = '\0';
    return static_cast<int>(length);
}

SIM_API int usb_get_string(usb_dev_handle* dev, int index, int, char* buf, size_t buflen)
{
    // The language id is ignored.
    return usb_get_string_simple(dev, index, buf, buflen);
}

SIM_API int usb_set_configuration(usb_dev_handle* dev, int configuration)
{
    std::lock_guard<std::mutex> guard(SimulatedBus::instance().lock());
    if (!attached(dev))
        return failWith(-ENODEV, "No such device");
    if (configuration != 1)
        return failWith(-EINVAL, "Invalid argument");
    return 0;
}

SIM_API int usb_claim_interface(usb_dev_handle* dev, int interface)
{
    std::lock_guard<std::mutex> guard(SimulatedBus::instance().lock());
    if (!attached(dev))
        return failWith(-ENODEV, "No such device");
    if (interface != 0)
        return failWith(-EINVAL, "Invalid argument");
    // A config flag makes the claim fail as busy.
    if (dev->sensor->config().flag("claimfail"))
        return failWith(-EBUSY, "Device or resource busy");
    dev->claimed = true;
    return 0;
}

SIM_API int usb_release_interface(usb_dev_handle* dev, int)
{
    // Needs no attachment and always succeeds.
    if (dev)
        dev->claimed = false;
    return 0;
}

SIM_API int usb_bulk_write(usb_dev_handle* dev, int ep, const char* bytes, int size, int)
{
    std::lock_guard<std::mutex> guard(SimulatedBus::instance().lock());
    if (!attached(dev))
        return failWith(-ENODEV, "No such device");
    // Writes need a claimed interface and the sensor's OUT endpoint.
    if (!dev->claimed || (ep & 0xFF) != SimulatedBus::instance().endpointsOf(*dev->sensor).out)
        return failWith(-EINVAL, "Invalid argument");
    dev->sensor->reload(); // fault switches may change between transfers
    const int result = dev->sensor->receive(reinterpret_cast<const uint8_t*>(bytes), size);
    // A negative result from receive passes through as the error code.
    if (result < 0)
        return failWith(result, "Input/output error");
    return result;
}

namespace {

// One attempt of a bulk read: the bytes taken or a negative errno; whether
// a read that found nothing should wait for more, and whether it waits for
// a hold, which outlasts its time-out but not the hold's limit.
struct ReadAttempt {
    int result = 0;
    bool wait = false;
    bool held = false;
    std::chrono::milliseconds holdLimit{0};
};

ReadAttempt tryBulkRead(usb_dev_handle* dev, int ep, char* bytes, int size)
{
    // Every read of sensor state happens under the bus lock here, so usb_bulk_read can wait
    // between attempts without holding it.
    std::lock_guard<std::mutex> guard(SimulatedBus::instance().lock());
    ReadAttempt attempt;
    if (!attached(dev)) {
        attempt.result = failWith(-ENODEV, "No such device");
        return attempt;
    }
    if (!dev->claimed || (ep & 0xFF) != SimulatedBus::instance().endpointsOf(*dev->sensor).in) {
        attempt.result = failWith(-EINVAL, "Invalid argument");
        return attempt;
    }
    SimulatedSensor& sensor = *dev->sensor;
    sensor.reload();
    attempt.result = sensor.transmit(reinterpret_cast<uint8_t*>(bytes), size);
    attempt.wait = sensor.readsWaitOutTheirTimeout();
    attempt.held = sensor.holdsReplies();
    // The limit comes from the sensor's config, with a default when it is not set.
    attempt.holdLimit = std::chrono::milliseconds(
        sensor.config().number("hold_limit_ms", SimulatedSensor::kDefaultHoldLimitMs));
    return attempt;
}

// Counts a read among the sensor's reads in hand from its first wait until
// it returns. The sensor record lives as long as the process.
class ReadInHand
{
public:
    explicit ReadInHand(SimulatedSensor* sensor)
        : m_sensor(sensor)
    {
    }
    // Only a read that waited is counted as ended, matching its single readWaits. The destructor
    // takes the bus lock, so it must not run while that lock is held.
    ~ReadInHand()
    {
        if (!m_waiting)
            return;
        std::lock_guard<std::mutex> guard(SimulatedBus::instance().lock());
        m_sensor->readEnds();
    }
    ReadInHand(const ReadInHand&) = delete;
    ReadInHand& operator=(const ReadInHand&) = delete;

    void waits()
    {
        // Idempotent, so the sensor counts each read once however many times it retries.
        if (m_waiting)
            return;
        std::lock_guard<std::mutex> guard(SimulatedBus::instance().lock());
        m_sensor->readWaits();
        m_waiting = true;
    }

    void letHoldGo()
    {
        std::lock_guard<std::mutex> guard(SimulatedBus::instance().lock());
        m_sensor->letHoldGo();
    }

private:
    SimulatedSensor* const m_sensor;
    bool m_waiting = false;
};

} // namespace

SIM_API int usb_bulk_read(usb_dev_handle* dev, int ep, char* bytes, int size, int timeout)
{
    // The wait happens outside the bus lock, so that other handles go on.
    const auto begun = std::chrono::steady_clock::now();
    const auto deadline = begun + std::chrono::milliseconds(timeout);
    // A null dev gives a null sensor. That read returns -ENODEV on its first attempt, before waits
    // could touch the sensor.
    ReadInHand inHand(dev ? dev->sensor : nullptr);
    for (;;) {
        const ReadAttempt attempt = tryBulkRead(dev, ep, bytes, size);
        // Data, a missing device and a bad endpoint end the read at once; other errors may be
        // retried.
        if (attempt.result >= 0 || attempt.result == -ENODEV || attempt.result == -EINVAL)
            return attempt.result;
        const auto now = std::chrono::steady_clock::now();
        // Example: with a timeout of 100 on a sensor whose reads wait, the read retries every 5 ms
        // until 100 ms pass. A held read ignores the timeout.
        if (!attempt.wait || (!attempt.held && now >= deadline))
            return failWith(-ETIMEDOUT, "Connection timed out");
        // The hold limit counts from the start of this read. It calls letHoldGo before failing, so
        // the hold is let go.
        if (attempt.held && now >= begun + attempt.holdLimit) {
            inHand.letHoldGo();
            return failWith(-ETIMEDOUT, "Connection timed out");
        }
        inHand.waits();
        // Polling in 5 ms steps, so a timeout can overrun by up to one step.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Interrupt transfers, control messages and descriptor requests fail as on a device without them.
SIM_API int usb_interrupt_write(usb_dev_handle*, int, const char*, int, int)
{
    return failWith(-EINVAL, "Invalid argument");
}

SIM_API int usb_interrupt_read(usb_dev_handle*, int, char*, int, int)
{
    return failWith(-EINVAL, "Invalid argument");
}

SIM_API int usb_control_msg(usb_dev_handle*, int, int, int, int, char*, int, int)
{
    return failWith(-EPIPE, "Broken pipe");
}

SIM_API int usb_get_descriptor_by_endpoint(usb_dev_handle*, int, unsigned char, unsigned char, void*, int)
{
    return failWith(-EPIPE, "Broken pipe");
}

SIM_API int usb_get_descriptor(usb_dev_handle*, unsigned char, unsigned char, void*, int)
{
    return failWith(-EPIPE, "Broken pipe");
}

SIM_API int usb_set_altinterface(usb_dev_handle*, int alternate)
{
    // Only alternate setting 0 exists.
    return alternate == 0 ? 0 : failWith(-EINVAL, "Invalid argument");
}

SIM_API int usb_resetep(usb_dev_handle*, unsigned int)
{
    // Resets and halt clears succeed with no effect.
    return 0;
}

SIM_API int usb_clear_halt(usb_dev_handle*, unsigned int)
{
    return 0;
}

SIM_API int usb_reset(usb_dev_handle*)
{
    return 0;
}

SIM_API int usb_get_driver_np(usb_dev_handle*, int, char*, unsigned int)
{
    // Reports that no kernel driver is bound, so there is nothing to detach.
    return failWith(-ENODATA, "No data available");
}

SIM_API int usb_detach_kernel_driver_np(usb_dev_handle*, int)
{
    return failWith(-ENODATA, "No data available");
}

SIM_API char* usb_strerror(void)
{
    // The C signature returns char*, hence the const_cast. The text lives in the thread's
    // lastError and changes on the thread's next failure.
    return const_cast<char*>(lastError.c_str());
}
