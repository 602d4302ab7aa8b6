/*
 * Opens the driver library beside the test binary and resolves seven simulator control entry
 * points from it. A test can use them to configure simulated devices, attach or detach them by
 * serial, hold reads and query counters. These act on the same library state that the program's
 * binding uses. Each pointer stays null when its symbol is not found, so a test should check
 * isComplete before calling any of them.
 */
#pragma once

#include <QCoreApplication>
#include <QLibrary>

// The stand-in driver's control calls, resolved from the very library the
// program's binding loaded from its own folder (one library, one state).
class UsbSimControl
{
public:
    UsbSimControl()
        : m_library(QCoreApplication::applicationDirPath() + QStringLiteral("/libquvix3.so"))
    {
        configure = resolve<int (*)(const char*)>("quvix3SimConfigure");
        setAttached = resolve<int (*)(const char*, int)>("quvix3SimSetAttached");
        samplesDelivered = resolve<long long (*)(const char*)>("quvix3SimSamplesDelivered");
        deviceSetting = resolve<double (*)(const char*, const char*)>("quvix3SimDeviceSetting");
        callCount = resolve<int (*)(const char*, const char*)>("quvix3SimCallCount");
        holdReads = resolve<int (*)(const char*, int)>("quvix3SimHoldReads");
        readsHeld = resolve<int (*)(const char*)>("quvix3SimReadsHeld");
    }

    bool isComplete() const
    {
        return configure && setAttached && samplesDelivered && deviceSetting && callCount && holdReads &&
               readsHeld;
    }

    int (*configure)(const char* text) = nullptr;
    int (*setAttached)(const char* serial, int attached) = nullptr;
    long long (*samplesDelivered)(const char* serial) = nullptr;
    double (*deviceSetting)(const char* serial, const char* name) = nullptr;
    int (*callCount)(const char* serial, const char* entryPoint) = nullptr;
    int (*holdReads)(const char* serial, int limitMs) = nullptr;
    int (*readsHeld)(const char* serial) = nullptr;

private:
    template <typename Function> Function resolve(const char* name)
    {
        // QLibrary::resolve loads the library on first use and returns null for a symbol it cannot
        // find; the cast gives that address the requested signature without checking it.
        return reinterpret_cast<Function>(m_library.resolve(name));
    }

    QLibrary m_library;
};
