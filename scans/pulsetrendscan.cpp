#include "scans/pulsetrendscan.h"

#include "scans/scanlog.h"
#include "sensors/quvixsensor.h"

#include <algorithm>
#include <cmath>

namespace {

// The trend as the pulse-trend tab names it: its number and its mode's text.
QString trendName(int trend, double value, int mode)
{
    static const char* const modeTexts[] = {"Time %1 \u00b5s", "Period %1 %", "On Time %1 %",
                                            "Off Time %1 %"};
    const QString modeText =
        mode >= 0 && mode < 4 ? QString::fromUtf8(modeTexts[mode]).arg(value) : QString();
    return QStringLiteral("Trend %1 (%2)").arg(trend + 1).arg(modeText);
}

} // namespace

PulseTrendScan::PulseTrendScan(QuvixSensor* scanSensor, const QString& name, const QVector<double>& values,
                               double level, double period, double start, double end, double stepResolution,
                               int accumulations, const QVector<int>& modes)
    : BaseScan(scanSensor, name)
    , trendValues(values)
    , trendModes(modes)
    , pulsePeriod(period)
{
    triggerLevel = level;
    startTime = start;
    endTime = end;
    resolution = stepResolution;
    averages = accumulations;
    typeText = QStringLiteral("Pulse Trend");
    timeAxisText = QStringLiteral("time (s)");
    passive = false;
    if (!hasValidTrends())
        return; // keeps the one plain trend; start() refuses the scan
    dataSets.clear();
    for (int i = 0; i < trendValues.size(); ++i)
        dataSets.push_back(makeDataSet(trendValues[i], trendModes[i]));
    trendCount = trendValues.size();
    trendDelays.fill(0, trendCount);
    trendDelaySteps.fill(0, trendCount);
    trendPointGuessed.fill(false, trendCount);
    ticksSinceTrendSample.fill(0, trendCount);
}

bool PulseTrendScan::hasValidTrends() const
{
    return !trendValues.isEmpty() && trendValues.size() == trendModes.size();
}

int PulseTrendScan::trendTime(int trend) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return trendDelays.value(trend);
}

QString PulseTrendScan::missingPulseReason(const QVector<double>& values, const QVector<int>& modes,
                                           double period, double onTime)
{
    for (int i = 0; i < modes.size() && i < values.size(); ++i) {
        QString missing;
        if (needsPeriod(modes[i]) && !(period > 0.0))
            missing = QStringLiteral("pulse period");
        else if (needsOnTime(modes[i]) && !(onTime > 0.0))
            missing = QStringLiteral("pulse on time");
        if (!missing.isEmpty())
            return QStringLiteral("%1 needs the %2, which the sensor does not report.")
                .arg(trendName(i, values[i], modes[i]), missing);
    }
    return {};
}

QString PulseTrendScan::refusalReason() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return refusal;
}

void PulseTrendScan::start()
{
    if (!hasValidTrends()) {
        refuseConfiguration(QStringLiteral("pulse trend values and modes do not pair up"));
        return;
    }
    BaseScan::start();
    // The sensor is reconfigured between samples: the loop pauses between passes.
    if (sensor)
        sensor->pauseBetweenPasses();
    stepSteps = std::trunc(resolution * timeStep);
    endSteps = std::trunc(endTime * timeStep);
    skipCount = trendCount;
    trendIndex = -1;
    preSample(0, 0.0);
    scanLog(QStringLiteral("PULSE Trend; Accumulations :: %1 UseExtTrigger :: %2 Trigger Level :: %3 "
                           "Trigger Delay :: %4 Trigger Holdoff :: %5")
                .arg(QString::number(averages), QString::number(externalTrigger ? 1 : 0),
                     QString::number(triggerLevel, 'g', 6), QString::number(delaySteps, 'g', 6),
                     QString::number(triggerHoldoff, 'g', 6)));
}

void PulseTrendScan::preSample(int /*handle*/, double /*delay*/)
{
    if (!hasValidTrends())
        return;
    if (trendIndex >= 0) {
        configuredTrend = trendIndex;
        configuredSteps = trendDelaySteps[trendIndex];
        configuredGuessed = trendPointGuessed[trendIndex];
    }
    selectNextTrendPoint();
    if (sensor)
        sensor->configureFPGA(externalTrigger, averages, triggerLevel, static_cast<int>(delaySteps),
                              static_cast<int>(triggerHoldoff));
}

// A percentage point needs the pulse the sensor measures; until it reports
// one, the point is placed on the given period (on time: half of it) and
// marked as guessed.
void PulseTrendScan::selectNextTrendPoint()
{
    trendIndex = trendIndex + 1 >= trendValues.size() ? 0 : trendIndex + 1;
    const double value = trendValues[trendIndex];
    const int mode = trendModes[trendIndex];
    if (measuredPeriod > 0.0)
        pulsePeriod = measuredPeriod;
    const double p = pulsePeriod;
    const double on = measuredOnTime > 0.0 ? measuredOnTime : p * 0.5;
    double d = value;
    switch (mode) {
    case 1:
        d = p * value / 100.0;
        break;
    case 2:
        d = on * value / 100.0;
        break;
    case 3:
        d = on + (p - on) * value / 100.0;
        break;
    default:
        break;
    }
    const bool guessed =
        (needsPeriod(mode) && !(measuredPeriod > 0.0)) || (needsOnTime(mode) && !(measuredOnTime > 0.0));
    // The hold-off ends within the pulse period, whichever the mode.
    triggerHoldoff = 0.9 * p * timeStep;
    delaySteps = pointSteps(d, mode, p, on);
    {
        // The tab shows the points while the scan runs: where it samples.
        std::lock_guard<std::mutex> lock(mutex);
        trendDelays[trendIndex] = static_cast<int>(std::round(delaySteps / timeStep));
    }
    trendDelaySteps[trendIndex] = static_cast<int>(delaySteps);
    trendPointGuessed[trendIndex] = guessed;
    if (guessed && !guessedSteps.contains(trendDelaySteps[trendIndex]))
        guessedSteps.append(trendDelaySteps[trendIndex]);
}

// The sensor samples on whole delay steps, and the pulse is on while less
// than the on time has passed: an edge seldom falls on a step. The point
// goes to the nearest step, and a share of the on or off time stays inside
// that phase, whose first and last steps its edges give.
double PulseTrendScan::pointSteps(double point, int mode, double period, double onTime) const
{
    const double nearest = std::round(point * timeStep);
    const double firstOffStep = std::ceil(onTime * timeStep);
    switch (mode) {
    case 2:
        return insidePhase(nearest, 0.0, firstOffStep - 1.0);
    case 3:
        return insidePhase(nearest, firstOffStep, std::ceil(period * timeStep) - 1.0);
    default:
        return nearest;
    }
}

double PulseTrendScan::insidePhase(double steps, double firstStep, double lastStep)
{
    if (lastStep < firstStep)
        return steps; // no step lies inside: a degenerate pulse
    return std::clamp(steps, firstStep, lastStep);
}

int PulseTrendScan::trendOfSample(double delay) const
{
    if (configuredTrend >= 0 && configuredSteps == delay)
        return configuredTrend;
    for (int i = 0; i < trendDelaySteps.size(); ++i)
        if (trendDelaySteps[i] == delay)
            return i;
    return 0;
}

// The pulse timing closes every sample, after the records' groups.
void PulseTrendScan::noteMeasuredPulse(const double* sample, int count)
{
    const int position = dataSets.front()->expectedSampleLength() - 2;
    if (count < position + 2)
        return;
    const double period = std::round(sample[position]);
    const double onTime = std::round(sample[position + 1]);
    if (period > 0.0)
        measuredPeriod = period;
    if (onTime > 0.0)
        measuredOnTime = onTime;
}

bool PulseTrendScan::refusesWithoutPulse()
{
    const QString reason = missingPulseReason(trendValues, trendModes, measuredPeriod, measuredOnTime);
    if (reason.isEmpty())
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        refusal = reason;
    }
    refuseConfiguration(reason);
    return true;
}

void PulseTrendScan::addData(double* sample, int count, double delay, int tickDelta)
{
    lastDelay = std::round(delay / timeStep);
    if (finished || count == 0 || dataSets.size() != static_cast<size_t>(trendCount))
        return;
    noteMeasuredPulse(sample, count);
    // Each trend's clock runs on through the samples of the others.
    const qint64 ticks = stepToSampleArrivingNow(tickDelta);
    for (qint64& trendTicks : ticksSinceTrendSample)
        trendTicks += ticks;
    if (skipCount > 0) {
        --skipCount;
        return;
    }
    // The settling samples had their chance to bring the pulse the points need.
    if (refusesWithoutPulse())
        return;
    const int trend = trendOfSample(delay);
    const bool atMeasuredPoint =
        (configuredTrend == trend && configuredSteps == delay && !configuredGuessed) ||
        (trendDelaySteps[trend] == delay && !trendPointGuessed[trend]);
    if (!atMeasuredPoint && guessedSteps.contains(static_cast<int>(delay)))
        return; // taken where a guess put it, not where the trend belongs
    appendLocked(*dataSets[static_cast<size_t>(trend)], sample, count, lastDelay,
                 ticksSinceTrendSample[trend]);
    ticksSinceTrendSample[trend] = 0;
}
