/*
 * Collects the samples of one trend: a shared time axis, four pulse series and one FrequencyRecord
 * per frequency, each holding its own per-harmonic series. appendSample checks a flat sample
 * against the layout the records imply, reserves room in every series before writing, extends the
 * time axis from either the delay or the tick step, then gives each record its group in order and
 * takes the last two values as the pulse pair. Queries map a parameter id, record index and
 * harmonic to one Series, falling back to the first record or an empty series. Time lookups use a
 * binary search while a cached, incremental order check holds, and a linear walk otherwise.
 */
#include "scans/trenddataset.h"

#include "scans/quantitytree.h"

#include <QDebug>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstring>

const char* const trendMeasurementText = "Trend Measurement";
const char* const endTrendText = "END TREND";
const char* const trendModeText = "Trend Mode";

namespace {

// The four pulse series, counted by doublesPerSample alongside the time axis.
constexpr size_t pulseSeriesCount = 4;

// Values one record takes in a flat sample: 2 plus 4 per harmonic, with a negative count taken as
// zero. Example: 3 harmonics give 2 + 12 = 14.
int groupLength(const FrequencyRecord& record)
{
    return 2 + 4 * std::max(0, record.harmonicCount);
}

// An out-of-range harmonic gives null rather than an index past the end, so callers fall back to
// the empty series.
const Series* harmonicSeries(const HarmonicSeries& series, int harmonic)
{
    if (harmonic < 0 || static_cast<size_t>(harmonic) >= series.size())
        return nullptr;
    return &series[static_cast<size_t>(harmonic)];
}

// Compares representations, not values, so a NaN end time still matches itself and a rewrite of
// the axis can be told apart from an unchanged one.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Takes at most the series' size, so a shorter series simply loses everything it has.
void eraseFront(Series& series, size_t count)
{
    const size_t n = std::min(count, series.size());
    series.erase(series.begin(), series.begin() + static_cast<std::ptrdiff_t>(n));
}

// One pulse entry of the tree: its label, the data set member it shows, and the title and unit
// handed to QuantityTree.
struct PulseItem {
    const char* text;
    Series TrendDataSet::*series;
    const char* title;
    const char* unit;
};

const PulseItem pulseItems[] = {
    {"Pulse Period", &TrendDataSet::pulsePeriod, "Pulse Period (us)", "&micro;s<b></b>"},
    {"Pulse On Time", &TrendDataSet::pulseOnTime, "Pulse On Time (us)", "&micro;s<b></b>"},
    {"Pulse Frequency", &TrendDataSet::pulseFrequency, "Pulse Frequency (Hz)", "Hz"},
    {"Pulse Duty Cycle", &TrendDataSet::pulseDutyCycle, "Pulse Duty Cycle (%)", "%"},
};

} // namespace

TrendDataSet::TrendDataSet(int type, double trendValue, int trendMode)
    : value(trendValue)
    , mode(trendMode)
    , sensorType(type)
{
}

// Zeroing the cached room forces the next hasRoomForNextSample to measure capacities again, now
// including the new record, which has none reserved.
void TrendDataSet::addRecord(double frequency, int harmonicCount)
{
    records.push_back(std::make_unique<FrequencyRecord>(frequency, harmonicCount, sensorType));
    m_reservedSamples = 0; // the new record has no room yet
}

// Two pulse values plus each record's group. Example: records with 1 and 3 harmonics need 2 + 6 +
// 14 = 22 values.
int TrendDataSet::expectedSampleLength() const
{
    int length = 2;
    for (const auto& record : records)
        length += groupLength(*record);
    return length;
}

bool TrendDataSet::appendSample(const double* sample, int count, double delay, qint64 tickDelta)
{
    // The one place a delivered sample is checked against the layout: the
    // records below read their groups without further tests.
    const int expected = expectedSampleLength();
    // A sample shorter than the layout, or a layout over maximumSampleLength, is dropped before
    // anything is written; values past the expected length are ignored.
    if (expected > count || expected > maximumSampleLength) {
        qDebug() << "Sample dropped: delivered" << count << "values, layout needs" << expected;
        return true;
    }

    // The first sample starts the time axis, and the energy is summed over
    // that axis: a file read back, which knows no earlier sample, gives the
    // same total.
    const double dt = time.empty() ? 0.0 : static_cast<double>(tickDelta) / ticksPerSecond;
    // A negative step is only logged; the sample still goes in, which may leave the axis
    // unordered, and isTimeAxisOrdered notices that later.
    if (!delayMode && !time.empty() && dt < 0.0)
        qDebug() << "Negative time increment...";
    // Every allocation comes before the first value goes in: a sample cut
    // short by a failed one would be saved and read back as if measured.
    if (!hasRoomForNextSample())
        reserveSamples(grownReservation());

    // On a delay axis each time is the delivered delay plus the offset, not a running sum; dt is
    // still what the records receive.
    if (delayMode)
        time.push_back(delay + delayOffset);
    else
        time.push_back(time.empty() ? 0.0 : time.back() + dt);

    // Records read consecutive groups, so position ends on the pulse pair. Example: groups of 6
    // and 14 values are read from 0 and 6, and the pulse pair from 20 and 21.
    int position = 0;
    for (const auto& record : records) {
        record->appendSample(sample + position, dt);
        position += groupLength(*record);
    }
    appendPulse(sample[position], sample[position + 1]);
    return true;
}

// The cached count answers most calls; only when it is used up are the real capacities measured,
// which also picks up capacity gained elsewhere.
bool TrendDataSet::hasRoomForNextSample()
{
    if (time.size() < m_reservedSamples)
        return true;
    m_reservedSamples = roomInEverySeries();
    return time.size() < m_reservedSamples;
}

// Doubles the sample count with a floor of one: 0 samples reserve 1, 5 reserve 10.
size_t TrendDataSet::grownReservation() const
{
    return std::max<size_t>(1, 2 * time.size());
}

// Reserves the same sample count in every series, so the following appends do not allocate until
// that count is used up.
void TrendDataSet::reserveSamples(size_t samples)
{
    time.reserve(samples);
    for (Series* series : pulseSeries())
        series->reserve(samples);
    for (const auto& record : records)
        record->reserveSamples(samples);
    m_reservedSamples = std::max(m_reservedSamples, samples);
}

// The smallest capacity among time, the pulse series and each record's reservation: the number of
// samples every series can take without allocating.
size_t TrendDataSet::roomInEverySeries() const
{
    size_t samples = time.capacity();
    for (const Series* series : {&pulsePeriod, &pulseOnTime, &pulseFrequency, &pulseDutyCycle})
        samples = std::min(samples, series->capacity());
    for (const auto& record : records)
        samples = std::min(samples, record->reservedSamples());
    return samples;
}

// Counts reserved capacity, not stored samples, in bytes; records report their own doubles.
qint64 TrendDataSet::reservedBytes() const
{
    size_t doubles = time.capacity() + pulsePeriod.capacity() + pulseOnTime.capacity() +
                     pulseFrequency.capacity() + pulseDutyCycle.capacity();
    for (const auto& record : records)
        doubles += record->reservedDoubles();
    return static_cast<qint64>(doubles * sizeof(double));
}

// Period and on time are in microseconds, so frequency is 1e6 / period; a zero period gives 0 for
// both instead of dividing by it. Example: period 200 and on time 50 give 5000 Hz and 25 %.
void TrendDataSet::appendPulse(double period, double onTime)
{
    pulsePeriod.push_back(period);
    pulseOnTime.push_back(onTime);
    pulseFrequency.push_back(period == 0.0 ? 0.0 : 1000000.0 / period);
    pulseDutyCycle.push_back(period == 0.0 ? 0.0 : 100.0 * onTime / period);
}

// A negative index gives null, but an index past the end falls back to the first record.
const FrequencyRecord* TrendDataSet::recordAt(int recordIndex) const
{
    if (recordIndex < 0 || records.empty())
        return nullptr;
    if (static_cast<size_t>(recordIndex) >= records.size())
        return records.front().get();
    return records[static_cast<size_t>(recordIndex)].get();
}

// Pulse parameters ignore the record and harmonic; any id not named in either switch returns the
// record's frequencies.
const Series& TrendDataSet::parameterSeries(int parameterId, int recordIndex, int harmonic) const
{
    switch (parameterId) {
    case PulsePeriod:
        return pulsePeriod;
    case PulseOnTime:
        return pulseOnTime;
    case PulseFrequency:
        return pulseFrequency;
    case PulseDutyCycle:
        return pulseDutyCycle;
    default:
        break;
    }

    const FrequencyRecord* record = recordAt(recordIndex);
    if (!record)
        return m_emptySeries;
    // A record with one harmonic shows its fundamental when harmonic 1 is asked for.
    if (record->voltage.size() == 1 && harmonic == 1)
        harmonic = 0;

    const HarmonicSeries* perHarmonic = nullptr;
    switch (parameterId) {
    case Voltage:
    case VoltageMag:
        perHarmonic = &record->voltage;
        break;
    case Current:
    case CurrentMag:
        perHarmonic = &record->current;
        break;
    case Phase:
    case CurrentPhi:
        perHarmonic = &record->currentPhase;
        break;
    case ImpedancePolar:
    case ImpedanceMag:
        perHarmonic = &record->impedanceMagnitude;
        break;
    case Power:
        return record->power;
    case ForwardPower:
        return record->forwardPower;
    case ReflectedPower:
        return record->reflectedPower;
    case StandingWaveRatio:
        return record->swr;
    case IonFlux:
        return record->ionFlux;
    case Energy:
        return record->energy;
    case GammaReal:
        perHarmonic = &record->gammaReal;
        break;
    case GammaImag:
        perHarmonic = &record->gammaImaginary;
        break;
    case GammaPhi:
        perHarmonic = &record->gammaPhase;
        break;
    case GammaMag:
        perHarmonic = &record->gammaMagnitude;
        break;
    case ImpedanceReal:
        perHarmonic = &record->impedanceReal;
        break;
    case ImpedanceImag:
        perHarmonic = &record->impedanceImaginary;
        break;
    case CurrentReal:
        perHarmonic = &record->currentReal;
        break;
    case CurrentImag:
        perHarmonic = &record->currentImaginary;
        break;
    case ImpedancePhi:
        perHarmonic = &record->impedancePhase;
        break;
    case VoltageReal:
        perHarmonic = &record->voltageReal;
        break;
    case VoltageImag:
        perHarmonic = &record->voltageImaginary;
        break;
    case VoltagePhi:
        perHarmonic = &record->voltagePhase;
        break;
    case Harmonic:
        // The harmonic phase view always shows the second harmonic when there is one.
        perHarmonic = &record->voltagePhase;
        if (record->voltagePhase.size() > 1)
            harmonic = 1;
        break;
    default:
        return record->frequencies;
    }
    // A missing harmonic yields the member empty series, so the returned reference stays valid as
    // long as this data set.
    const Series* series = harmonicSeries(*perHarmonic, harmonic);
    return series ? *series : m_emptySeries;
}

double TrendDataSet::latestValue(int parameterId, int recordIndex, int harmonic) const
{
    const Series& series = parameterSeries(parameterId, recordIndex, harmonic);
    // An empty series reads as 0, the same as a true zero.
    return series.empty() ? 0.0 : series.back();
}

// Gives the first index whose time is at least t; t at or before the first time (NaN included)
// gives 0, and t past the end gives the last index. Example: times 0, 1, 2 and t = 1.5 give 2, t =
// 5 gives 2.
size_t TrendDataSet::timeIndexFor(double t) const
{
    if (time.size() < 2 || !(t > time.front()))
        return 0;
    if (isTimeAxisOrdered()) {
        // Index 0 is already ruled out above, so the search starts at 1.
        const auto found = std::lower_bound(time.begin() + 1, time.end(), t);
        return found == time.end() ? time.size() - 1 : static_cast<size_t>(found - time.begin());
    }
    // A negative step or a file's own times may leave the axis unordered;
    // only the walk then finds the first sample that is late enough.
    for (size_t i = 1; i < time.size(); ++i)
        if (time[i] >= t)
            return i;
    return time.size() - 1;
}

// The result is cached through m_orderChecked and the front and back times seen then, so repeated
// lookups only check samples appended since.
bool TrendDataSet::isTimeAxisOrdered() const
{
    // The axis is normally only appended to; a rewrite (shift, trim, or a
    // caller replacing it) shows as a changed size or end value and starts
    // the check again from the front.
    const bool rewritten = time.size() < m_orderChecked ||
                           (m_orderChecked > 0 && !(sameBits(time.front(), m_orderCheckedFront) &&
                                                    sameBits(time[m_orderChecked - 1], m_orderCheckedBack)));
    if (rewritten) {
        m_orderChecked = 0;
        m_timeOrdered = true;
    }
    if (m_timeOrdered) {
        // Starting at the last checked sample compares it with the first new one, so the join is
        // covered too.
        for (size_t i = std::max<size_t>(m_orderChecked, 1); i < time.size(); ++i) {
            // NaN fails this too, and lower_bound cannot search past one.
            if (!(time[i] >= time[i - 1])) {
                m_timeOrdered = false;
                break;
            }
        }
    }
    m_orderChecked = time.size();
    if (!time.empty()) {
        m_orderCheckedFront = time.front();
        m_orderCheckedBack = time.back();
    }
    return m_timeOrdered;
}

double TrendDataSet::frequencyAt(int recordIndex, double t) const
{
    const FrequencyRecord* record = recordAt(recordIndex);
    if (!record)
        return 0.0;
    const size_t i = timeIndexFor(t);
    // A time index the record's frequencies do not reach gives 0.
    return i < record->frequencies.size() ? record->frequencies[i] : 0.0;
}

std::vector<double> TrendDataSet::harmonicValues(int quantity, int recordIndex, double t) const
{
    return time.empty() ? std::vector<double>()
                        : harmonicValuesAtIndex(quantity, recordIndex, timeIndexFor(t));
}

std::vector<double> TrendDataSet::latestHarmonicValues(int quantity, int recordIndex) const
{
    return time.empty() ? std::vector<double>()
                        : harmonicValuesAtIndex(quantity, recordIndex, time.size() - 1);
}

// Only four quantity codes select a series; any other yields an empty list.
std::vector<double> TrendDataSet::harmonicValuesAtIndex(int quantity, int recordIndex, size_t i) const
{
    std::vector<double> values;
    const FrequencyRecord* record = recordAt(recordIndex);
    if (!record)
        return values;

    const HarmonicSeries* chosen = nullptr;
    switch (quantity) {
    case 0:
        chosen = &record->voltage;
        break;
    case 1:
        chosen = &record->current;
        break;
    case 2:
        chosen = &record->currentPhase;
        break;
    case 34:
        chosen = &record->voltagePhase;
        break;
    default:
        return values;
    }

    // A harmonic is included only when both its series and the current phase series reach index i;
    // otherwise it is skipped and later values move up.
    const size_t harmonics = std::min(chosen->size(), record->currentPhase.size());
    for (size_t h = 0; h < harmonics; ++h) {
        const Series& series = (*chosen)[h];
        if (i < record->currentPhase[h].size() && i < series.size())
            values.push_back(series[i]);
    }
    return values;
}

double TrendDataSet::lastTime() const
{
    return time.empty() ? 0.0 : time.back();
}

double TrendDataSet::firstTime() const
{
    return time.empty() ? 0.0 : time.front();
}

// Time plus four pulse series, then per record one frequency series and 16 per harmonic, plus 5
// fundamental series and one more for an ion flux sensor. Example: one plain record with 2
// harmonics gives 5 + 1 + 32 + 5 = 43.
size_t TrendDataSet::doublesPerSample() const
{
    constexpr size_t perHarmonicSeries = 16;
    constexpr size_t fundamentalSeries = 5; // power, forward, reflected, SWR, energy
    size_t doubles = 1 + pulseSeriesCount;
    for (const auto& record : records) {
        const size_t harmonics = static_cast<size_t>(std::max(0, record->harmonicCount));
        doubles += 1 + perHarmonicSeries * harmonics;
        if (harmonics > 0)
            doubles += fundamentalSeries + (record->sensorType == FrequencyRecord::ionFluxSensorType ? 1 : 0);
    }
    return doubles;
}

std::vector<double> TrendDataSet::energyTotals() const
{
    std::vector<double> totals;
    totals.reserve(records.size());
    for (const auto& record : records)
        totals.push_back(record->energyTotal);
    return totals;
}

void TrendDataSet::resetEnergies()
{
    for (const auto& record : records)
        record->energyTotal = 0.0;
}

// Rebuilds each record's running energy as the sum of step times power, writing the running total
// into every energy sample, bounded by the shortest of energy, power and time.
void TrendDataSet::countEnergyFromFirstSample()
{
    for (const auto& record : records) {
        record->energyTotal = 0.0;
        const size_t n = std::min({record->energy.size(), record->power.size(), time.size()});
        for (size_t k = 0; k < n; ++k) {
            // The reader's steps: the first sample and a delay axis add none.
            const double dt = k == 0 || delayMode ? 0.0 : time[k] - time[k - 1];
            record->energyTotal += dt * record->power[k];
            record->energy[k] = record->energyTotal;
        }
    }
}

// Extra totals are ignored, and records beyond the given totals keep their own.
void TrendDataSet::setEnergies(const std::vector<double>& totals)
{
    const size_t n = std::min(totals.size(), records.size());
    for (size_t i = 0; i < n; ++i)
        records[i]->energyTotal = totals[i];
}

void TrendDataSet::setIonFluxFactors(double seriesResistance, double voltageDrop, double electrodeArea)
{
    for (const auto& record : records)
        record->setIonFluxFactors(seriesResistance, voltageDrop, electrodeArea);
}

// The changed front time makes the next order check start again from the front.
void TrendDataSet::shiftTime(double t0)
{
    for (double& t : time)
        t -= t0;
    ++m_timeShiftCount;
}

// Count is the first index whose time is not below t; every series loses that many, and the
// removed samples are added to m_firstSampleNumber.
void TrendDataSet::removeBefore(double t)
{
    if (time.empty() || time.front() >= t)
        return;
    const size_t count = static_cast<size_t>(
        std::find_if(time.begin(), time.end(), [t](double v) { return !(v < t); }) - time.begin());

    m_firstSampleNumber += static_cast<qint64>(count);
    eraseFront(time, count);
    for (Series* series : pulseSeries())
        eraseFront(*series, count);
    for (const auto& record : records)
        for (Series* series : record->allSeries())
            eraseFront(*series, count);
}

// Time, the pulse series and each record's frequencies are kept; every other record series is
// zeroed and the energy totals reset.
void TrendDataSet::clearValues()
{
    for (const auto& record : records) {
        for (Series* series : record->allSeries())
            if (series != &record->frequencies)
                std::fill(series->begin(), series->end(), 0.0);
    }
    resetEnergies();
}

std::array<Series*, 4> TrendDataSet::pulseSeries()
{
    return {&pulsePeriod, &pulseOnTime, &pulseFrequency, &pulseDutyCycle};
}

// Time first, then the four pulse series, then each record's series in record order.
std::vector<const Series*> TrendDataSet::allSeries() const
{
    std::vector<const Series*> all{&time, &pulsePeriod, &pulseOnTime, &pulseFrequency, &pulseDutyCycle};
    for (const auto& record : records)
        for (const Series* series : record->allSeries())
            all.push_back(series);
    return all;
}

QString TrendDataSet::modeLabel(int trendMode)
{
    switch (trendMode) {
    case 0:
        return QStringLiteral("Time \u00b5s");
    case 1:
        return QStringLiteral("Pulse Period %");
    case 2:
        return QStringLiteral("Pulse On time %");
    case 3:
        return QStringLiteral("Pulse Off time %");
    default:
        return QStringLiteral("INVALID");
    }
}

QString TrendDataSet::modeUnit(int trendMode)
{
    // Mode 0 is in microseconds; every other mode, an invalid one included, is a percentage.
    return trendMode == 0 ? QStringLiteral("\u00b5s") : QStringLiteral("%");
}

// Pulse items appear only when period and on time hold data. The parent label numbers trends from
// 1 and prints the value to 4 significant digits, so 123456 shows as 1.235e+05.
void TrendDataSet::addTreeItems(QTreeWidgetItem* parent, bool labelParent, BaseScan* scan, int trendIndex)
{
    for (const auto& record : records)
        parent->addChild(QuantityTree::buildTreeItem(*record, trendIndex, scan));

    if (!pulsePeriod.empty() && !pulseOnTime.empty()) {
        for (const PulseItem& item : pulseItems)
            QuantityTree::addSeriesItem(parent, QLatin1String(item.text), &(this->*item.series), scan,
                                        QLatin1String(item.title), trendIndex, QLatin1String(item.unit));
    }

    if (labelParent)
        parent->setText(0, QStringLiteral("Trend %1. %2 : %3")
                               .arg(trendIndex + 1)
                               .arg(modeLabel(mode))
                               .arg(QString::number(value, 'g', 4)));
}
