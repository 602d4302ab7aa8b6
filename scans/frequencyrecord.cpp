/*
 * Turns raw sensor sample groups into the record's measured and derived series. Per harmonic these
 * are voltage, current, their complex parts, impedance and reflection coefficient; for the
 * fundamental they are power, forward and reflected power, standing wave ratio, accumulated energy
 * and, for one sensor type, ion flux. appendSample and appendSamples both go through appendRun,
 * which cuts the work into runs of samplesPerRun groups. Each run derives every harmonic with
 * appendHarmonic, then the fundamental-only series from the terms returned for harmonic 0. The
 * reserve helpers and allSeries walk the same series lists, and two tables map parameter ids to
 * display option indexes and back.
 */
#include "scans/frequencyrecord.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;
constexpr double degreesPerRadian = 57.29577951308232;
constexpr double referenceImpedance = 50.0;
constexpr double inverseSqrt2 = 0.7071067811865475;

double toRadians(double degrees)
{
    return degrees * pi / 180.0;
}

// DisplayOptionIndex 1..37 → parameter id (index 0 is voltage).
constexpr int optionParameterIds[37] = {
    Power, Frequency, Phase, Current, ForwardPower, ReflectedPower, ImpedanceComplex,
    ImpedancePolar, GammaComplex, GammaPolar, StandingWaveRatio, CurrentPolar, CurrentComplex,
    IonFlux, Harmonic, VoltageComplex,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    Energy, PulsePeriod, PulseOnTime, PulseFrequency, PulseDutyCycle,
};

// Indexed by parameter id, with -1 for ids that have no column of their own; read only through
// parameterToOptionIndex, which bounds the id.
constexpr int optionIndexOfParameter[parameterCount] = {
    0, 4, 3, 8, 7, 1, 5, 6, 2, 11, 14, 10, 9, 13, 12,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    15, 16, 33, 34, 35, 36, 37,
};

}  // namespace

// Example: 13560000 is above 100000 and becomes 13.56 MHz, while 13.56 is kept as it is.
FrequencyRecord::FrequencyRecord(double frequency, int harmonics, int type)
    : frequencyMHz(frequency > 100000.0 ? frequency / 1000000.0 : frequency)
    , harmonicCount(harmonics)
    , sensorType(type)
    , parameterNames(ParameterNames::shared())
{
    // Each per-harmonic series gets one inner series per harmonic up front; a zero or negative
    // count gives none, and appendRun then grows only frequencies.
    const size_t n = harmonics > 0 ? static_cast<size_t>(harmonics) : 0;
    for (HarmonicSeries* s : perHarmonicSeries())
        s->resize(n);
}

void FrequencyRecord::setIonFluxFactors(double resistance, double drop, double area)
{
    seriesResistance = resistance;
    voltageDrop = drop;
    electrodeArea = area;
}

void FrequencyRecord::appendSample(const double* group, double dt)
{
    // A single sample is a run of one, so the stride of 0 is never used.
    appendSamples(group, 0, 1, &dt);
}

void FrequencyRecord::appendSamples(const double* groups, size_t stride, size_t count, const double* dts)
{
    // Example: 600 groups go in runs of 256, 256 and 88.
    for (size_t first = 0; first < count; first += samplesPerRun)
        appendRun(groups + first * stride, stride, std::min(samplesPerRun, count - first), dts + first);
}

// Harmonic by harmonic across the run, so that each harmonic's series are
// written in stretches; every value is computed as for a sample alone, and
// the energy adds up in sample order.
void FrequencyRecord::appendRun(const double* groups, size_t stride, size_t count, const double* dts)
{
    for (size_t k = 0; k < count; ++k) {
        double f = groups[k * stride];
        // Per sample the threshold is 1000, not the constructor's 100000: 13560000 becomes 13.56,
        // while 13.56 is kept.
        if (f > 1000.0)
            f /= 1000000.0;
        frequencies.push_back(f);
    }
    if (harmonicCount <= 0)
        return;
    // The fundamental's series take the terms its harmonic's derivation
    // computed, the very same numbers, rather than the sine, cosine and
    // products again.
    std::array<HarmonicTerms, samplesPerRun> fundamental;
    for (size_t k = 0; k < count; ++k) {
        // Values start after the frequency and the unused power, so the fundamental's V, θ, I, φ
        // are group[2..5].
        const double* values = groups + k * stride + 2;
        fundamental[k] = appendHarmonic(0, values[0], values[1], values[2], values[3]);
    }
    for (int h = 1; h < harmonicCount; ++h) {
        for (size_t k = 0; k < count; ++k) {
            // Harmonic h's four values start at offset 2 + 4h.
            const double* values = groups + k * stride + 2 + 4 * h;
            appendHarmonic(h, values[0], values[1], values[2], values[3]);
        }
    }
    for (size_t k = 0; k < count; ++k) {
        const double* group = groups + k * stride;
        // group[2] and group[4] are the fundamental's V and I. This runs after every harmonic
        // series, and energy still adds up in sample order.
        appendFundamentalDerived(group[2], group[4], fundamental[k], dts[k]);
    }
}

FrequencyRecord::HarmonicTerms FrequencyRecord::appendHarmonic(int harmonic, double v, double theta, double i,
                                                               double phi)
{
    const size_t h = static_cast<size_t>(harmonic);
    voltage[h].push_back(v);
    voltagePhase[h].push_back(theta);
    current[h].push_back(i);
    currentPhase[h].push_back(phi);

    // The fundamental's voltage is the phase reference of the whole record.
    if (h == 0) {
        voltageReal[h].push_back(v);
        voltageImaginary[h].push_back(0.0);
    } else {
        const double t = toRadians(theta);
        voltageReal[h].push_back(v * std::cos(t));
        voltageImaginary[h].push_back(v * std::sin(t));
    }

    // One sine and cosine of the phase serve the current and the impedance
    // (sin(-p) is -sin(p) to the bit).
    const double p = toRadians(phi);
    const double sinP = std::sin(p);
    const double cosP = std::cos(p);
    const double ii = i * sinP;
    const double ir = i * cosP;
    currentImaginary[h].push_back(ii);
    currentReal[h].push_back(ir);

    // A zero current gives zero impedance instead of a division by zero, and zero impedance then
    // leaves gamma at 0 below.
    const double z = i == 0.0 ? 0.0 : v / i;
    impedanceMagnitude[h].push_back(z);
    // Only the current phase enters the impedance, so z's angle is -φ, with r = z·cos φ and x =
    // -z·sin φ.
    impedancePhase[h].push_back(-phi);
    const double r = z * cosP;
    const double x = z * -sinP;
    impedanceReal[h].push_back(r);
    impedanceImaginary[h].push_back(x);

    double gr = 0.0;
    double gi = 0.0;
    double gm = 0.0;
    double gphase = 0.0;
    if (z != 0.0) {
        // Reflection coefficient against 50 Ω: (Z − 50)/(Z + 50) written as 1 − 100/(Z + 50), with
        // d = |Z + 50|². Example: V 100, I 2 and φ 0 give z 50, r 50, x 0 and d 10000, so gr is 0,
        // a matched load.
        const double d = (r + referenceImpedance) * (r + referenceImpedance) + x * x;
        gr = 1.0 - 100.0 * (r + referenceImpedance) / d;
        gi = 100.0 * x / d;
        gm = std::sqrt(gr * gr + gi * gi);
        gphase = std::atan2(gi, gr) * degreesPerRadian;
    }
    gammaReal[h].push_back(gr);
    gammaImaginary[h].push_back(gi);
    gammaPhase[h].push_back(gphase);
    gammaMagnitude[h].push_back(gm);
    // Only harmonic 0's return is used, by appendFundamentalDerived; the others are dropped.
    return {cosP, ir, ii, z};
}

void FrequencyRecord::appendFundamentalDerived(double v, double i, const HarmonicTerms& terms, double dt)
{
    const double ir = terms.currentReal;
    const double ii = terms.currentImaginary;
    const double z = terms.impedance;

    const double realPower = v * ir;
    power.push_back(realPower);
    // energyTotal carries over across calls and runs, so energy holds a running sum of dt × real
    // power.
    energyTotal += dt * realPower;
    energy.push_back(energyTotal);

    // Forward and reflected wave amplitudes are |V ± 50 I|/2 with V real; 25 is half of 50,
    // applied to the imaginary current.
    const double forwardSquared = std::pow(0.5 * (v + referenceImpedance * ir), 2) + std::pow(25.0 * ii, 2);
    const double reflectedSquared = std::pow(0.5 * (v - referenceImpedance * ir), 2) + std::pow(25.0 * ii, 2);
    const double forwardWave = std::sqrt(forwardSquared);
    const double reflectedWave = std::sqrt(reflectedSquared);
    forwardPower.push_back(forwardWave * forwardWave / referenceImpedance);
    reflectedPower.push_back(reflectedWave * reflectedWave / referenceImpedance);

    double ratio = 0.0;
    // Example: forward 3 and reflected 1 give (3 + 1) / 2 = 2. With zero impedance the ratio stays
    // 0.
    if (z != 0.0) {
        const double difference = forwardWave - reflectedWave;
        // -1 stands for an infinite ratio (all power reflected).
        ratio = difference == 0.0 ? -1.0 : (forwardWave + reflectedWave) / std::abs(difference);
    }
    swr.push_back(ratio);

    // Only the ion-flux sensor type grows ionFlux; for other types it stays empty.
    if (sensorType == ionFluxSensorType)
        ionFlux.push_back(ionFluxOf(v, i, terms.cosPhase));
}

double FrequencyRecord::ionFluxOf(double v, double i, double cosPhase) const
{
    // No voltage or no electrode area means no meaningful flux; report 0
    // rather than an infinity that would poison plots, averages and files.
    if (v == 0.0 || electrodeArea == 0.0)
        return 0.0;
    // Uses the factors in force now, so setIonFluxFactors changes only samples appended
    // afterwards.
    return std::abs((i / electrodeArea) * (cosPhase - (seriesResistance * i + voltageDrop) / v) *
                    inverseSqrt2);
}

// The same sixteen series in the same order as the const overload; they serve the constructor, the
// reserve helpers and allSeries.
std::array<HarmonicSeries*, 16> FrequencyRecord::perHarmonicSeries()
{
    return {&voltage, &voltagePhase, &current, &currentPhase, &impedanceMagnitude,
            &impedanceReal, &impedanceImaginary, &impedancePhase, &currentReal,
            &currentImaginary, &voltageReal, &voltageImaginary, &gammaReal,
            &gammaImaginary, &gammaPhase, &gammaMagnitude};
}

std::array<const HarmonicSeries*, 16> FrequencyRecord::perHarmonicSeries() const
{
    return {&voltage, &voltagePhase, &current, &currentPhase, &impedanceMagnitude,
            &impedanceReal, &impedanceImaginary, &impedancePhase, &currentReal,
            &currentImaginary, &voltageReal, &voltageImaginary, &gammaReal,
            &gammaImaginary, &gammaPhase, &gammaMagnitude};
}

// Only the series appendSample grows: a record without harmonics, or the
// ion flux of a sensor that does not measure it, has series that stay empty
// and need no room.
template <typename Record, typename Visit>
void FrequencyRecord::forEachGrownSeries(Record& record, Visit visit)
{
    visit(record.frequencies);
    if (record.harmonicCount <= 0)
        return;
    for (auto* perHarmonic : record.perHarmonicSeries())
        for (auto& series : *perHarmonic)
            visit(series);
    for (auto* series :
         {&record.power, &record.forwardPower, &record.reflectedPower, &record.swr, &record.energy})
        visit(*series);
    if (record.sensorType == ionFluxSensorType)
        visit(record.ionFlux);
}

void FrequencyRecord::reserveSamples(size_t samples)
{
    // If a reserve throws, series reserved before it keep their larger room, and no held value
    // changes.
    forEachGrownSeries(*this, [samples](Series& series) { series.reserve(samples); });
}

size_t FrequencyRecord::reservedSamples() const
{
    // Starts from frequencies and keeps the minimum, so the result is the room of the tightest
    // grown series.
    size_t samples = frequencies.capacity();
    forEachGrownSeries(*this,
                       [&samples](const Series& series) { samples = std::min(samples, series.capacity()); });
    return samples;
}

size_t FrequencyRecord::reservedDoubles() const
{
    size_t doubles = 0;
    // Counts every series, including those that stay empty, unlike reservedSamples.
    for (const Series* series :
         {&frequencies, &power, &forwardPower, &reflectedPower, &swr, &energy, &ionFlux})
        doubles += series->capacity();
    for (const HarmonicSeries* perHarmonic : perHarmonicSeries())
        for (const Series& series : *perHarmonic)
            doubles += series.capacity();
    return doubles;
}

std::vector<Series*> FrequencyRecord::allSeries()
{
    std::vector<Series*> all{&frequencies, &power, &forwardPower, &reflectedPower, &swr, &energy, &ionFlux};
    for (HarmonicSeries* s : perHarmonicSeries())
        for (Series& perHarmonic : *s)
            all.push_back(&perHarmonic);
    return all;
}

int parameterToOptionIndex(unsigned id)
{
    // Ids at or above parameterCount give -1 without reading the table.
    return id < static_cast<unsigned>(parameterCount) ? optionIndexOfParameter[id] : -1;
}

int optionToParameterId(int optionIndex)
{
    // The table starts at option 1, hence the offset. Option 0 (voltage), anything outside 1..37
    // and the table's 0 entries all give 0.
    return optionIndex >= 1 && optionIndex <= 37 ? optionParameterIds[optionIndex - 1] : 0;
}
