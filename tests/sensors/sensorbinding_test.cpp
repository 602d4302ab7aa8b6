// The binding with the libraries in the program's own folder (this test is
// built into the folder of the deliverables).

#include "debuglog.h"
#include "sensors/sensorlibraries.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SensorBinding, StandInDriverResolvesAllThirtyEightPointers)
{
    ASSERT_TRUE(loadUsbSensorLibrary());
    const auto bindings = usbSensorApi().bindings();
    // bindings() pairs each entry point's name with whether it resolved, so a failing check below
    // names the entry that is missing.
    ASSERT_EQ(bindings.size(), 38u);
    for (const auto& [name, bound] : bindings)
        EXPECT_TRUE(bound) << name;
    // The low-signal variant of normal mode must resolve to the very same function pointer as
    // normal mode.
    EXPECT_EQ(usbSensorApi().quvixSetNormalMode, usbSensorApi().quvixSetNormalModeLowSignal);
}

TEST(SensorBinding, SecondLoadReturnsTrueAndLeavesTheTable)
{
    ASSERT_TRUE(loadUsbSensorLibrary());
    UsbSensorApi before;
    // The table is copied byte for byte so that the memcmp afterwards proves a repeated load
    // rewrote no pointer.
    std::memcpy(static_cast<void*>(&before), &usbSensorApi(), sizeof before);
    // Emptied first so the check at the end sees only lines written during the second load; the
    // DebugLog scope closes before that check.
    DebugLog::lines().clear();
    {
        DebugLog log;
        EXPECT_TRUE(loadUsbSensorLibrary());
    }
    EXPECT_EQ(std::memcmp(&before, &usbSensorApi(), sizeof before), 0);
    EXPECT_TRUE(DebugLog::lines().isEmpty());
}

#ifdef QUVIX_HAVE_WEB_DLL
TEST(SensorBinding, NetworkLibraryResolvesAllButTheThreeItDoesNotExport)
{
    DebugLog::lines().clear();
    {
        DebugLog log;
        ASSERT_TRUE(loadWebSensorLibrary());
    }
    EXPECT_EQ(DebugLog::lines(), QStringList({"web ddll.dll", "LOading web Success"}));
    const QStringList unexported = {"getDeviceName", "quvixGetSensorValues", "quvixSetTaviFrequency"};
    int bound = 0;
    for (const auto& [name, isBound] : webSensorApi().bindings()) {
        EXPECT_EQ(isBound, !unexported.contains(QString::fromLatin1(name))) << name;
        bound += isBound ? 1 : 0;
    }
    // Thirty-five pointers resolve; exactly the three listed above stay unbound.
    EXPECT_EQ(bound, 35);
    EXPECT_TRUE(loadWebSensorLibrary());
}
#endif

} // namespace
