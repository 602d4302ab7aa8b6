/*
 * Writes the headings and rows of frequency records in two layouts: a fixed DAT layout (frequency,
 * then voltage, voltage phase, current and current phase per harmonic) and a CSV layout whose
 * columns the CSV column options turn on. The CSV headings and cells are driven by the same tables
 * and the same tests in the same order, so the n-th heading names the n-th cell. writeColumnRow
 * first collects one Cell per enabled column, each pointing at a series of the record. appendRow
 * then writes, for each cell, the value at the sample index or nothing. Every heading and every
 * cell is followed by the delimiter, missing values included, which keeps each row's cells under
 * their headings.
 */
#include "scans/recordcolumns.h"

#include "scans/csvcolumnoptions.h"
#include "scans/csvoptions.h"
#include "scans/frequencyrecord.h"
#include "scans/numberconversion.h"

#include <QTextStream>

namespace {

// Display option indexes of the CSV columns a record writes.
enum ColumnOption {
    VoltageColumn = 0,
    PowerColumn = 1,
    FrequencyColumn = 2,
    PhaseColumn = 3,
    CurrentColumn = 4,
    ForwardPowerColumn = 5,
    ReflectedPowerColumn = 6,
    ImpedanceComplexColumn = 7,
    ImpedancePolarColumn = 8,
    GammaComplexColumn = 9,
    GammaPolarColumn = 10,
    SwrColumn = 11,
    CurrentPolarColumn = 12,
    CurrentComplexColumn = 13,
    IonFluxColumn = 14,
    HarmonicPhaseColumn = 15,
    VoltageComplexColumn = 16,
    EnergyColumn = 33,
};

// The columns that writeColumnHeadings and writeColumnRow both walk, so a
// heading and its cell always come from the same entry and stay in step.
struct ScalarColumn {
    ColumnOption option;
    int id;
    // A pointer to member: record.*series picks this column's series out of whichever record is
    // being written.
    Series FrequencyRecord::*series;
};

// Entry order is column order, both for headings and for cells; moving an entry moves both
// together.
const ScalarColumn kScalarColumns[] = {
    {PowerColumn, Power, &FrequencyRecord::power},
    {ForwardPowerColumn, ForwardPower, &FrequencyRecord::forwardPower},
    {ReflectedPowerColumn, ReflectedPower, &FrequencyRecord::reflectedPower},
    {EnergyColumn, Energy, &FrequencyRecord::energy},
    {SwrColumn, StandingWaveRatio, &FrequencyRecord::swr},
};

// One part of a harmonic quantity: its parameter, the part word of its
// heading, and its series.
struct HarmonicPartColumn {
    int id;
    const char* part;
    HarmonicSeries FrequencyRecord::*series;
};

// The two parts (real and imaginary, or magnitude and phase) that one option
// turns on for every harmonic.
struct HarmonicPairColumns {
    ColumnOption option;
    HarmonicPartColumn first;
    HarmonicPartColumn second;
};

// For each harmonic, the enabled pairs follow in this table's order, each as its first part then
// its second.
const HarmonicPairColumns kHarmonicPairColumns[] = {
    {VoltageComplexColumn,
     {VoltageReal, " Real ", &FrequencyRecord::voltageReal},
     {VoltageImag, " Imaginary ", &FrequencyRecord::voltageImaginary}},
    {ImpedancePolarColumn,
     {ImpedanceMag, " Magnitude ", &FrequencyRecord::impedanceMagnitude},
     {ImpedancePhi, " Phase ", &FrequencyRecord::impedancePhase}},
    {ImpedanceComplexColumn,
     {ImpedanceReal, " Real ", &FrequencyRecord::impedanceReal},
     {ImpedanceImag, " Imaginary ", &FrequencyRecord::impedanceImaginary}},
    {CurrentPolarColumn,
     {CurrentMag, " Magnitude ", &FrequencyRecord::current},
     {CurrentPhi, " Phase ", &FrequencyRecord::currentPhase}},
    {CurrentComplexColumn,
     {CurrentReal, " Real ", &FrequencyRecord::currentReal},
     {CurrentImag, " Imaginary ", &FrequencyRecord::currentImaginary}},
    {GammaPolarColumn,
     {GammaMag, " Magnitude ", &FrequencyRecord::gammaMagnitude},
     {GammaPhi, " Phase ", &FrequencyRecord::gammaPhase}},
    {GammaComplexColumn,
     {GammaReal, " Real ", &FrequencyRecord::gammaReal},
     {GammaImag, " Imaginary ", &FrequencyRecord::gammaImaginary}},
};

bool hasValue(const Series& series, int index)
{
    // The sign test comes before the cast, so a negative index reads as "no value" instead of
    // wrapping to a huge size_t.
    return index >= 0 && static_cast<size_t>(index) < series.size();
}

const Series* harmonicSeries(const HarmonicSeries& series, int harmonic)
{
    // Null for a harmonic the record has no series for; writeDatValue then writes an empty cell,
    // and appendColumnCells substitutes an empty series.
    return harmonic >= 0 && static_cast<size_t>(harmonic) < series.size()
               ? &series[static_cast<size_t>(harmonic)]
               : nullptr;
}

void writeDatValue(QTextStream& out, const Series* series, int index)
{
    if (series && hasValue(*series, index))
        out << (*series)[static_cast<size_t>(index)];
    // The delimiter is written even without a value, so each later value still lands under its own
    // heading.
    out << ';';
}

bool ionFluxColumnApplies(const FrequencyRecord& record, const CsvColumnOptions& options)
{
    // The ion flux column needs both the sensor type and the option; headings and cells share this
    // test so they agree.
    return record.sensorType == FrequencyRecord::ionFluxSensorType &&
           options.isCsvOptionEnabled(IonFluxColumn);
}

// Headings share their pieces; the cells follow the same order and tests.
class HeadingWriter
{
public:
    // Keeps a reference to the record's parameter names, so the writer must not outlive the
    // record.
    HeadingWriter(QTextStream& out, const FrequencyRecord& record, int recordNumber)
        : m_out(out)
        , m_names(record.parameterNames)
        , m_prefix(QStringLiteral("F%1 ").arg(recordNumber))
    {
    }

    // "F<recordNumber> <name> <unit>", e.g. "F2 <name> <unit>" for record 2.
    void scalar(int id) { column(m_prefix + m_names.name(id) + ' ' + m_names.unit(id)); }

    // N(id): the name for the fundamental, " H<m> <name>" for harmonic m >= 2.
    void harmonic(int id, int number)
    {
        const QString name =
            number == 1 ? m_names.name(id) : QStringLiteral(" H%2 %1").arg(m_names.name(id)).arg(number);
        column(m_prefix + name + ' ' + m_names.unit(id));
    }

    // N+(id) followed by a part word (" Real ", " Phase " ...) and the unit.
    void harmonicPart(int id, int number, const char* part)
    {
        // For m >= 2 the name ends in a space and the part word begins with one; the unit follows
        // the part word directly.
        const QString name =
            number == 1 ? m_names.name(id) : QStringLiteral(" H%2 %1 ").arg(m_names.name(id)).arg(number);
        column(m_prefix + name + QLatin1String(part) + m_names.unit(id));
    }

    // Every heading, the last included, is followed by the delimiter, just as appendRow follows
    // every cell with one, so the counts match.
    void column(const QString& heading) { m_out << heading << csvDelimiter; }

private:
    QTextStream& m_out;
    const ParameterNames& m_names;
    const QString m_prefix;
};

} // namespace

QString formatFrequencyTitle(double frequencyMHz)
{
    // asprintf sizes its own buffer, so a corrupt 1e300 cannot overrun anything.
    return QString::asprintf("%05.2f MHz ", frequencyMHz);
}

void RecordColumns::writeDatHeadings(QTextStream& out, const FrequencyRecord& record, int recordNumber)
{
    const QString title = formatFrequencyTitle(record.frequencyMHz);
    out << "F" << recordNumber << " (MHz);";
    // Harmonic numbers run from 1 here, while writeDatRow indexes the series from 0; each writes
    // four columns per harmonic in the same order.
    for (int m = 1; m <= record.harmonicCount; ++m) {
        const bool fundamental = m == 1;
        out << title << (fundamental ? " Voltage " : " V Harmonic ") << m << " Volts;";
        out << title << (fundamental ? " Harmonic Phase " : " Hp Harmonic ") << m << " Degrees;";
        out << title << (fundamental ? " Current " : " C Harmonic ") << m << " Amps;";
        out << title << (fundamental ? " Phase " : " P Harmonic ") << m << " Degrees;";
    }
}

void RecordColumns::writeDatRow(QTextStream& out, const FrequencyRecord& record, int sampleIndex)
{
    // Values go through QTextStream's own number formatting, not the CSV conversions.
    writeDatValue(out, &record.frequencies, sampleIndex);
    for (int h = 0; h < record.harmonicCount; ++h) {
        writeDatValue(out, harmonicSeries(record.voltage, h), sampleIndex);
        writeDatValue(out, harmonicSeries(record.voltagePhase, h), sampleIndex);
        writeDatValue(out, harmonicSeries(record.current, h), sampleIndex);
        writeDatValue(out, harmonicSeries(record.currentPhase, h), sampleIndex);
    }
}

// Must mirror appendColumnCells test for test and in the same order; a heading added or skipped in
// only one of them shifts every later cell under the wrong heading. The frequency heading alone
// has no "F<n> " prefix.
void RecordColumns::writeColumnHeadings(QTextStream& out, const FrequencyRecord& record, int recordNumber,
                                        const CsvColumnOptions& options)
{
    HeadingWriter w(out, record, recordNumber);
    const ParameterNames& names = record.parameterNames;
    if (options.isCsvOptionEnabled(FrequencyColumn))
        w.column(QStringLiteral("%1 %2 %3")
                     .arg(names.name(Frequency))
                     .arg(recordNumber)
                     .arg(names.unit(Frequency)));
    for (const ScalarColumn& column : kScalarColumns) {
        if (options.isCsvOptionEnabled(column.option))
            w.scalar(column.id);
    }
    if (ionFluxColumnApplies(record, options))
        w.scalar(IonFlux);

    for (int m = 1; m <= record.harmonicCount; ++m) {
        if (options.isCsvOptionEnabled(VoltageColumn))
            w.harmonic(Voltage, m);
        if (options.isCsvOptionEnabled(CurrentColumn))
            w.harmonic(Current, m);
        // The Phase heading belongs to the currentPhase cells and the Harmonic " Phase " heading
        // to the voltagePhase cells (see appendColumnCells).
        if (options.isCsvOptionEnabled(PhaseColumn))
            w.harmonic(Phase, m);
        if (options.isCsvOptionEnabled(HarmonicPhaseColumn))
            w.harmonicPart(Harmonic, m, " Phase ");
        for (const HarmonicPairColumns& pair : kHarmonicPairColumns) {
            if (options.isCsvOptionEnabled(pair.option)) {
                w.harmonicPart(pair.first.id, m, pair.first.part);
                w.harmonicPart(pair.second.id, m, pair.second.part);
            }
        }
    }
}

void RecordColumns::writeColumnRow(QTextStream& out, const FrequencyRecord& record, int sampleIndex,
                                   const CsvColumnOptions& options)
{
    // Cells are rebuilt for each row from the options, so a change to the options takes effect
    // from the next row written.
    std::vector<Cell> cells;
    appendColumnCells(cells, record, options);
    std::string text;
    // A negative index is past every series: empty cells, as for any index without a value.
    appendRow(text, cells, static_cast<size_t>(sampleIndex), csvDelimiter.toStdString());
    out << QString::fromStdString(text);
}

void RecordColumns::appendColumnCells(std::vector<Cell>& cells, const FrequencyRecord& record,
                                      const CsvColumnOptions& options)
{
    // Cells hold pointers into the record (or to the static empty series), so they stay valid only
    // while the record's series are neither moved nor destroyed.
    const auto add = [&cells](const Series* series) { cells.push_back({series, false}); };
    // A record without a harmonic's series (none for no harmonics) still
    // gets its cells, empty ones.
    static const Series none;
    const auto harmonic = [&add](const HarmonicSeries& series, int h) {
        const Series* s = harmonicSeries(series, h);
        add(s ? s : &none);
    };
    if (options.isCsvOptionEnabled(FrequencyColumn))
        cells.push_back({&record.frequencies, true});
    for (const ScalarColumn& column : kScalarColumns) {
        if (options.isCsvOptionEnabled(column.option))
            add(&(record.*column.series));
    }
    if (ionFluxColumnApplies(record, options))
        add(&record.ionFlux);

    for (int h = 0; h < record.harmonicCount; ++h) {
        if (options.isCsvOptionEnabled(VoltageColumn))
            harmonic(record.voltage, h);
        if (options.isCsvOptionEnabled(CurrentColumn))
            harmonic(record.current, h);
        if (options.isCsvOptionEnabled(PhaseColumn))
            harmonic(record.currentPhase, h);
        if (options.isCsvOptionEnabled(HarmonicPhaseColumn))
            harmonic(record.voltagePhase, h);
        for (const HarmonicPairColumns& pair : kHarmonicPairColumns) {
            if (options.isCsvOptionEnabled(pair.option)) {
                harmonic(record.*pair.first.series, h);
                harmonic(record.*pair.second.series, h);
            }
        }
    }
}

void RecordColumns::appendRow(std::string& out, const std::vector<Cell>& cells, size_t sampleIndex,
                              const std::string& delimiter)
{
    for (const Cell& cell : cells) {
        // An index past a series, including a negative one cast to size_t, leaves the cell empty;
        // only the delimiter is written.
        if (sampleIndex < cell.series->size()) {
            const double value = (*cell.series)[sampleIndex];
            // Frequencies get 12 significant digits; every other value gets 4 fixed decimals, with
            // exact halves rounded away from zero: 0.03125 is written as "0.0313", where
            // std::to_chars alone would give "0.0312".
            if (cell.frequency)
                appendCsvNumber(out, value);
            else
                appendCsvFixed(out, value, 4);
        }
        out += delimiter;
    }
}
