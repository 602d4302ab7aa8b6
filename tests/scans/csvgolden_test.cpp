// Every CSV form the program writes (the companion of a saved scan file, the
// export, the interval export), with every delimiter, both name lengths and
// both time columns, held byte for byte against committed files. The scans
// carry the numbers whose text is easy to get subtly wrong: halfway cases
// of each precision, negative zero, NaN, infinities, huge values, empty
// cells, and text fields holding delimiters, line ends and "µ".
//
// QUVIX_WRITE_GOLDEN=1 writes the files instead of comparing, for a
// deliberate change of the format.

#include "scans/basescan.h"
#include "scans/csvcolumnoptions.h"
#include "scans/csvoptions.h"
#include "scans/scanfiletask.h"
#include "support/scanfactory.h"
#include "support/testenvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <limits>
#include <memory>
#include <set>
#include <tuple>

using namespace scantest;

namespace {

enum class Form { Companion, Export, Interval };

struct GoldenCase {
    Form form;
    const char* delimiter;
    bool shortNames;
    bool fullTimestamp;
};

QString formName(Form form)
{
    switch (form) {
    case Form::Companion:
        return QStringLiteral("companion");
    case Form::Export:
        return QStringLiteral("export");
    case Form::Interval:
        break;
    }
    return QStringLiteral("interval");
}

QString delimiterName(const QString& delimiter)
{
    if (delimiter == ";")
        return QStringLiteral("semicolon");
    if (delimiter == ",")
        return QStringLiteral("comma");
    return QStringLiteral("tab");
}

// The interval export has no date column, so both time options share a file.
QString goldenName(const GoldenCase& c)
{
    QString name = formName(c.form) + '-' + delimiterName(QString::fromLatin1(c.delimiter)) +
                   (c.shortNames ? QStringLiteral("-short") : QStringLiteral("-long"));
    if (c.form != Form::Interval)
        name += c.fullTimestamp ? QStringLiteral("-stamps") : QStringLiteral("-seconds");
    return name + QStringLiteral(".csv");
}

class OnlyColumns : public CsvColumnOptions
{
public:
    explicit OnlyColumns(std::set<int> on)
        : m_on(std::move(on))
    {
    }
    bool isCsvOptionEnabled(int optionIndex) const override { return m_on.count(optionIndex) > 0; }

private:
    std::set<int> m_on;
};

QDateTime createdAt()
{
    // Local time both ways: the date line and the time stamps read the same
    // in every time zone.
    return QDateTime(QDate(2023, 8, 21), QTime(10, 15, 0, 250), Qt::LocalTime);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Values whose last kept digit is a halfway case: 4 decimals, 10 decimals
// and 12 significant digits (with and without a fraction).
constexpr double halfAt4Decimals = 0.03125;
constexpr double halfAt10Decimals = 0.25048828125;
constexpr double halfAt12Digits = 1.000244140625;
constexpr double halfAt12DigitsWithFraction = 12345678901.25;
constexpr double halfAt12DigitsWhole = 1234567890125.0;

// Two frequencies of an ion-flux sensor (two harmonics and one), six samples
// of distinct loads, then the awkward values put in place.
std::unique_ptr<BaseScan> continuousWaveScan(FakeSensor& sensor)
{
    auto scan = std::make_unique<CWScan>(&sensor, QStringLiteral("golden"), 100);
    scan->serialNumber = QStringLiteral("A1;2,3\t4");
    scan->start();
    const int ticks[] = {0, 2400000, 3600017, 2400000, 7, 2400000};
    for (int i = 0; i < 6; ++i)
        runPass(*scan, sensor,
                sampleOf(sensor, {10.0 + 0.37 * i, 0.5 - 0.01 * i, 10.0 + 3.1 * i}, {100.0, 20.0 + i}),
                ticks[i]);
    scan->setWaferInfo(QString::fromUtf8("Lot \xC2\xB5;7\n8"), QStringLiteral("3,\t4"));
    scan->setInitialEnergies({{halfAt12DigitsWithFraction, -0.0}});
    scan->created = createdAt();

    TrendDataSet& set = *scan->dataSets.front();
    set.time = {0.0, 0.1, halfAt10Decimals, halfAt12Digits, 1.5000070833333333, 2.25};
    set.pulseDutyCycle.pop_back();
    FrequencyRecord& first = *set.records[0];
    FrequencyRecord& second = *set.records[1];
    first.voltage[0][1] = halfAt4Decimals;
    first.voltage[1][2] = -0.0;
    first.current[0][3] = nan;
    first.current[1][3] = -nan;
    first.power[4] = 1e300;
    first.power[5] = -0.00001;
    first.swr[2] = inf;
    first.ionFlux.pop_back();
    second.swr[2] = -inf;
    second.impedanceReal[0][1] = -halfAt4Decimals;
    second.frequencies[3] = halfAt12DigitsWithFraction;
    second.frequencies[4] = halfAt12DigitsWhole;
    second.frequencies[5] = -0.0;
    return scan;
}

// Two framed trends of two frequencies, with a halfway case in each.
std::unique_ptr<BaseScan> pulseTrendScan(FakeSensor& sensor)
{
    auto scan = scantest::pulseTrendScan(sensor, 6, {10.0, 35.5}, {12.0, 0.75, 20.0}, {200.0, 50.0});
    scan->created = createdAt();
    scan->setWaferInfo(QStringLiteral("L7"), QString());
    scan->dataSets[0]->records[0]->voltage[0][0] = halfAt4Decimals;
    scan->dataSets[1]->time[1] = halfAt10Decimals;
    scan->dataSets[1]->records[1]->frequencies[0] = halfAt12Digits;
    return scan;
}

class CsvGoldenFiles : public ::testing::TestWithParam<GoldenCase>
{
protected:
    void SetUp() override
    {
        saved = {csvDelimiter, csvUseShortNames, csvUseFullTimestamp};
        csvDelimiter = QString::fromLatin1(GetParam().delimiter);
        csvUseShortNames = GetParam().shortNames;
        csvUseFullTimestamp = GetParam().fullTimestamp;
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { std::tie(csvDelimiter, csvUseShortNames, csvUseFullTimestamp) = saved; }

    // The bytes the form's file task writes, as the main window and the
    // tabs queue it.
    QByteArray written()
    {
        const GoldenCase& c = GetParam();
        const OnlyColumns chosen({0, 2, 3, 9, 11, 14, 15, 33, 34, 36});
        std::vector<ScanFileTask::File> files;
        const CsvColumnOptions* columns = nullptr;
        std::unique_ptr<BaseScan> scan;
        const QString csv = dir.filePath(QStringLiteral("out.csv"));
        switch (c.form) {
        case Form::Companion:
            scan = pulseTrendScan(pulseSensor);
            files = {{ScanFileTask::WriteDat, dir.filePath(QStringLiteral("out.dat"))},
                     {ScanFileTask::WriteCsv, csv}};
            columns = &chosen;
            break;
        case Form::Export:
            scan = continuousWaveScan(ionFluxSensor);
            files = {{ScanFileTask::WriteCsv, csv}};
            break;
        case Form::Interval:
            scan = continuousWaveScan(ionFluxSensor);
            files = {{ScanFileTask::WriteInterval, csv, 0.05, 2.0}};
            break;
        }
        const auto task = ScanFileTask::write(*scan, files, QStringLiteral("Quvix 2.8.0;beta\r\n"), columns);
        task->run();
        EXPECT_EQ(task->outcome(), ScanFileTask::Done);
        QFile file(csv);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    std::tuple<QString, bool, bool> saved;
    QTemporaryDir dir;
    FakeSensor ionFluxSensor{{13.56, 2.0}, {2, 1}, 3};
    FakeSensor pulseSensor{{2.0, 27.12}, {1, 2}, 1};
};

TEST_P(CsvGoldenFiles, WritesTheCommittedBytes)
{
    const QString golden =
        testenv::sourceDir() + QStringLiteral("/tests/scans/csv_golden/") + goldenName(GetParam());
    const QByteArray bytes = written();
    ASSERT_FALSE(bytes.isEmpty());
    QFile file(golden);
    if (qEnvironmentVariableIsSet("QUVIX_WRITE_GOLDEN")) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << golden.toStdString();
    const QByteArray expected = file.readAll();
    if (bytes == expected)
        return;
    // The first line that differs says more than two whole files.
    const QList<QByteArray> got = bytes.split('\n');
    const QList<QByteArray> want = expected.split('\n');
    int line = 0;
    while (line < got.size() && line < want.size() && got[line] == want[line])
        ++line;
    FAIL() << goldenName(GetParam()).toStdString() << " differs at line " << line + 1
           << "\n  written:  " << got.value(line).toStdString()
           << "\n  expected: " << want.value(line).toStdString();
}

std::vector<GoldenCase> everyCase()
{
    std::vector<GoldenCase> cases;
    for (Form form : {Form::Companion, Form::Export, Form::Interval})
        for (const char* delimiter : {";", ",", "\t"})
            for (bool shortNames : {false, true})
                for (bool fullTimestamp : {false, true})
                    cases.push_back({form, delimiter, shortNames, fullTimestamp});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryForm, CsvGoldenFiles, ::testing::ValuesIn(everyCase()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             QString name = goldenName(info.param);
                             name.chop(4);
                             if (info.param.form == Form::Interval)
                                 name += info.param.fullTimestamp ? QStringLiteral("-stamps")
                                                                  : QStringLiteral("-seconds");
                             return name.replace('-', '_').toStdString();
                         });

} // namespace
