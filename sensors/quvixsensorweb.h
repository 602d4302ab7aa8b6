#pragma once

#include "sensors/quvixsensor.h"

#include <atomic>

// A sensor reached over the network: every device operation goes to the
// network sensor library; the acquisition loop is the base class's. Created
// on the GUI thread from a handle that library opened, then run like any
// sensor on its own thread; one that was lost and returns is reopened on a
// new handle and run again. The handle is closed exactly once, by close(),
// by the loop's end or else by the destructor: a closed handle number may
// already belong to another network sensor. A lost sensor keeps its scans
// for its return, as a USB sensor does; one closed on purpose (close())
// ends them.
class quvixSensorWeb : public QuvixSensor
{
    Q_OBJECT

public:
    quvixSensorWeb(int handle, const QString& nickname, const QString& serialNumber, const QString& address);
    ~quvixSensorWeb() override;

    // The same sensor back after it was lost, opened anew on `handle` at
    // `address`. Only once its last loop has ended (the object is back on
    // the GUI thread); GUI thread. Its tables are read again as at
    // construction, and a new loop may start. A scan kept for its return
    // goes on after the gap, unless it was stopped meanwhile or the sensor
    // came back with other tables: then it ends now.
    void reopen(int handle, const QString& address);

    void setReportRate(int milliseconds) override;
    int reportRate() const override;
    int setPulseMonitorMode(bool on) override;
    int refreshPulseMonitorMode() override;
    int setPMMConfig(double thresholdPercent, int trim) override;
    int configureFPGA(bool externalTrigger, int accumulations, double levelPercent, int delaySteps,
                      int holdoffSteps) override;
    void useExternalTrigger(bool on) override;
    int setTriggerDelay(double delaySteps) override;
    void setTriggerHoldoff(int holdoffSteps) override;
    void setTriggerValue(int level) override;
    void setNumberOfAccumulations(int count) override;
    void resetEnergy() override;
    QString capabilities() override;
    int frequencyCountFromSensor() override;
    void frequencyDetails(int index, double* hz, int* harmonics) override;
    void lockOnChannel2(int mode) override;
    void disableParameters() override;
    void enableParameters(int frequencyIndex, int harmonics) override;
    bool parameterReload() override;
    // Closed on purpose (the user disconnects it, the program ends): its
    // current scan and one queued behind it end at once.
    void close() override;
    void endLoop() override;
    QString variantInfo() override;
    int getDataHR(double* values, int* count, int* timeStampDelta, double* peak, int* delay,
                  int* remaining) override;
    int model() override;
    bool hasLowSignalMode() override;
    int setLowSignalMode() override;
    int setNormalMode() override;
    double delayResolution() override;
    QString firmwareRevision() override;
    QString fpgaRevision() override;
    int firmwareMajor() override;
    int firmwareMinor() override;
    bool isReachable() override;

protected:
    bool canReadData() const override;
    // The library guards each connection with a lock of its own.
    bool libraryGuardsReads() const override { return true; }
    // The library queues every sample it fetched until it is read.
    bool libraryQueuesSamples() const override { return true; }
    void closeAfterLoop() override;

private:
    // Closes the library handle unless that was done already.
    void closeHandle();
    // Closes the handle and says the sensor is gone; false when it was
    // closed already.
    bool closeAndAnnounce();
    // Resets the trigger and reads the sensor's timing, capabilities and
    // frequency table, then applies the harmonic selection saved for it.
    void readSetup();

    std::atomic<bool> m_handleClosed{false};
};
