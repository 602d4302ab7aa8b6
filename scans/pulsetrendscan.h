#pragma once

#include "scans/basescan.h"

#include <QString>
#include <QVector>

// One or more trends of a pulsed signal, each sampled at its own point of the
// pulse; the sensor is reconfigured before every sample for the next trend
// in turn. Constructed on the GUI thread, run on the sensor's thread: the
// fields below are the sensor thread's once the scan runs, except where said.
class PulseTrendScan : public BaseScan
{
    Q_OBJECT

public:
    // One value and one mode per trend (0 time in µs; 1, 2, 3 percent of the
    // pulse period, on time or off time). Lists of unequal or zero length are
    // refused when the scan starts (ScanConfigurationError).
    PulseTrendScan(QuvixSensor* sensor, const QString& name, const QVector<double>& trendValues,
                   double triggerLevel, double pulsePeriod, double startTime, double endTime,
                   double resolution, int averages, const QVector<int>& trendModes);

    void start() override;
    void preSample(int handle, double delay) override;
    void addData(double* sample, int count, double delay, int tickDelta) override;
    void preempt() override {}

    bool hasValidTrends() const;
    // Where trend `trend` samples the pulse now, in whole µs (0 for a trend
    // the scan does not have). Any thread: the sensor's thread moves the
    // points under the scan's mutex.
    int trendTime(int trend) const;

    // Why a trend cannot be placed when the sensor measures a pulse of this
    // period and on time (µs; 0 where it reports none): the first such trend,
    // named as the tab shows it, and the quantity it lacks; the tab, which
    // knows where the sensor's Pulse Mode is, says what to do. Empty when
    // every trend can be placed.
    static QString missingPulseReason(const QVector<double>& values, const QVector<int>& modes,
                                      double measuredPeriod, double measuredOnTime);
    // The reason the scan refused to run without the pulse its trends need;
    // empty while it has not. Any thread, once errorOcurred was emitted.
    QString refusalReason() const;

    QVector<double> trendValues;
    QVector<int> trendModes;
    QVector<int> trendDelays;     // µs of the step sampled, rounded; under `mutex` once the scan runs
    QVector<int> trendDelaySteps; // sensor delay steps
    int trendIndex = -1;
    double pulsePeriod;

private:
    void selectNextTrendPoint();
    // The delay step the sensor samples a point `point` µs after the trigger
    // at, for a trend of `mode` in a pulse of `period` and `onTime` µs.
    double pointSteps(double point, int mode, double period, double onTime) const;
    static double insidePhase(double steps, double firstStep, double lastStep);
    // The trend the sample reported at `delay` was taken for: the trend the
    // sensor was set up for before this pass when its point is there (two
    // trends may share one point), else the first trend at that point, else
    // the first trend.
    int trendOfSample(double delay) const;
    void noteMeasuredPulse(const double* sample, int count);
    bool refusesWithoutPulse();
    static bool needsPeriod(int mode) { return mode == 1 || mode == 3; }
    static bool needsOnTime(int mode) { return mode == 2 || mode == 3; }

    // The newest pulse the sensor reported (µs); 0 until it reports one.
    double measuredPeriod = 0.0;
    double measuredOnTime = 0.0;
    // Per trend: whether its present point was placed by a guessed period or
    // on time; its samples are not kept until the point is placed again.
    QVector<bool> trendPointGuessed;
    // The point the sensor was set up for before this pass: the samples of
    // this pass were taken there.
    int configuredTrend = -1;
    int configuredSteps = 0;
    bool configuredGuessed = false;
    // Delay steps once set up from a guess; a late sample reported there is
    // not kept unless a measured point lies there too.
    QVector<int> guessedSteps;
    // Per trend: the clock ticks since its data set's previous sample.
    QVector<qint64> ticksSinceTrendSample;
    QString refusal; // under `mutex`
};
