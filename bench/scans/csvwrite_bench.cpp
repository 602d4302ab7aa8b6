// The CSV export of a long recording (1e6 samples 10 ms apart, one
// frequency with two harmonics, every column: some 390 MB of text), the
// companion every save writes, against a floor in the same run that writes
// the very same bytes the simplest good way: the cells formatted with
// std::to_chars as the export formats them (time and pulse columns with 10
// decimals, the frequency to 12 significant digits, every other value with
// 4 decimals) into a buffer of the writers' chunk size, written with one
// fwrite whenever it is full and then reused. The floor writes the export's
// own header lines first, and its file is checked against the export's
// once, outside the timed runs: the same bytes but for the last digit of a
// halfway case, which std::to_chars rounds to even. Target: the export at 0.7 of the floor's
// speed or better. Both write to files in one temporary folder.

#include "bench/support/ratioreporter.h"
#include "scans/basescan.h"
#include "scans/csvcolumnoptions.h"
#include "scans/csvoptions.h"
#include "scans/defaultcsvcolumnoptions.h"
#include "scans/fileprogress.h"
#include "scans/scanfilewriter.h"
#include "support/scanfactory.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int sampleCount = 1000000;
constexpr int harmonics = 2;
constexpr size_t writerChunkBytes = 256 * 1024;

BaseScan& sharedScan()
{
    static const std::unique_ptr<BaseScan> scan =
        scantest::recordedScan(QStringLiteral("bench"), sampleCount, harmonics);
    return *scan;
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString exportPath()
{
    return folder().filePath(QStringLiteral("export.csv"));
}

class EveryColumn : public CsvColumnOptions
{
public:
    bool isCsvOptionEnabled(int optionIndex) const override { return isCsvColumnOption(optionIndex); }
};

bool writeExport(const QString& path)
{
    BaseScan& scan = sharedScan();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    FileProgress progress;
    std::lock_guard<std::mutex> lock(scan.mutex);
    return ScanFileWriter::writeCsv(file, scan, QStringLiteral("Quvix 2.8.0"), EveryColumn(), &progress);
}

void csvExport(benchmark::State& state)
{
    for (auto _ : state) {
        if (!writeExport(exportPath()))
            state.SkipWithError("export failed");
    }
    state.SetBytesProcessed(state.iterations() * QFile(exportPath()).size());
}

// How the floor formats one cell.
enum class CellForm { Fixed10, Fixed4, Digits12 };

struct FloorColumn {
    const Series* series;
    CellForm form;
};

// The export's columns of the recorded scan's only record, in its order.
std::vector<FloorColumn> floorColumns()
{
    const TrendDataSet& set = *sharedScan().dataSets.front();
    const FrequencyRecord& r = *set.records.front();
    std::vector<FloorColumn> columns{{&set.time, CellForm::Fixed10}, {&r.frequencies, CellForm::Digits12}};
    for (const Series* s : {&r.power, &r.forwardPower, &r.reflectedPower, &r.energy, &r.swr})
        columns.push_back({s, CellForm::Fixed4});
    for (size_t h = 0; h < static_cast<size_t>(harmonics); ++h)
        for (const HarmonicSeries* s :
             {&r.voltage, &r.current, &r.currentPhase, &r.voltagePhase, &r.impedanceMagnitude,
              &r.impedancePhase, &r.impedanceReal, &r.impedanceImaginary, &r.current, &r.currentPhase,
              &r.currentReal, &r.currentImaginary, &r.gammaMagnitude, &r.gammaPhase, &r.gammaReal,
              &r.gammaImaginary})
            columns.push_back({&(*s)[h], CellForm::Fixed4});
    for (const Series* s : {&set.pulsePeriod, &set.pulseOnTime, &set.pulseFrequency, &set.pulseDutyCycle})
        columns.push_back({s, CellForm::Fixed10});
    return columns;
}

// The export's header lines: everything before its first row of cells.
std::string exportHeader()
{
    QFile file(exportPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(1 << 16);
    int end = head.indexOf("\nTime ");
    end = head.indexOf('\n', end + 1);
    return end < 0 ? std::string() : head.left(end + 1).toStdString();
}

size_t floorWrite(const std::string& header, const std::vector<FloorColumn>& columns, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::string chunk;
    chunk.reserve(writerChunkBytes + 64 * 1024);
    chunk = header;
    size_t bytes = 0;
    char cell[32];
    const size_t rows = columns.front().series->size();
    for (size_t j = 0; j < rows; ++j) {
        for (const FloorColumn& column : columns) {
            const double value = (*column.series)[j];
            const auto end =
                column.form == CellForm::Digits12
                    ? std::to_chars(cell, cell + sizeof cell, value, std::chars_format::general, 12)
                    : std::to_chars(cell, cell + sizeof cell, value, std::chars_format::fixed,
                                    column.form == CellForm::Fixed10 ? 10 : 4);
            chunk.append(cell, end.ptr);
            chunk += ';';
        }
        chunk += '\n';
        if (chunk.size() >= writerChunkBytes) {
            std::fwrite(chunk.data(), 1, chunk.size(), file);
            bytes += chunk.size();
            chunk.clear();
        }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), file);
    bytes += chunk.size();
    std::fclose(file);
    return bytes;
}

// Whether the export's cell is the floor's cell rounded the other way at
// a halfway case: the value lies exactly between the two texts (with d
// decimals, an odd multiple of 2^-(d+1)), the floor took the even last
// digit as std::to_chars does and the export the next one, away from
// zero, as it always has. Nothing else may differ.
bool isHalfwayRounding(const QByteArray& exportCell, const QByteArray& floorCell, double value)
{
    const int last = floorCell.size() - 1;
    if (last < 0 || exportCell.size() != floorCell.size() || exportCell.left(last) != floorCell.left(last))
        return false;
    const char floorDigit = floorCell[last];
    if (floorDigit < '0' || floorDigit > '8' || (floorDigit - '0') % 2 != 0 ||
        exportCell[last] != floorDigit + 1)
        return false;
    if (floorCell.contains('e'))
        return false;
    const int point = floorCell.indexOf('.');
    const int decimals = point < 0 ? 0 : last - point;
    const double scaled = std::ldexp(std::fabs(value), decimals + 1);
    return scaled == std::floor(scaled) && std::fmod(scaled, 2.0) == 1.0;
}

// Why the floor's file is not the export's: empty when the two have the
// same lines but for cells that differ only by halfway rounding. The data
// rows follow `headerLines` lines and hold the cells of `columns`.
std::string differenceBeyondRounding(const QString& floorPath, const QString& exportPath, int headerLines,
                                     const std::vector<FloorColumn>& columns)
{
    QFile floorFile(floorPath);
    QFile exportFile(exportPath);
    if (!floorFile.open(QIODevice::ReadOnly) || !exportFile.open(QIODevice::ReadOnly))
        return "a file is missing";
    for (qint64 line = 0; !floorFile.atEnd() || !exportFile.atEnd(); ++line) {
        const QByteArray floorLine = floorFile.readLine();
        const QByteArray exportLine = exportFile.readLine();
        if (floorLine == exportLine)
            continue;
        const std::string where = "line " + std::to_string(line + 1);
        const qint64 row = line - headerLines;
        if (row < 0 || static_cast<size_t>(row) >= columns.front().series->size())
            return where + " differs";
        const QList<QByteArray> floorCells = floorLine.split(';');
        const QList<QByteArray> exportCells = exportLine.split(';');
        if (floorCells.size() != exportCells.size() ||
            floorCells.size() != static_cast<int>(columns.size()) + 1)
            return where + " has other cells";
        for (size_t k = 0; k < columns.size(); ++k) {
            const QByteArray& floorCell = floorCells[static_cast<int>(k)];
            const QByteArray& exportCell = exportCells[static_cast<int>(k)];
            if (floorCell != exportCell &&
                !isHalfwayRounding(exportCell, floorCell, (*columns[k].series)[static_cast<size_t>(row)]))
                return where + ", cell " + std::to_string(k + 1) + ": the export wrote " +
                       exportCell.toStdString() + ", the floor " + floorCell.toStdString();
        }
        if (floorCells.back() != exportCells.back())
            return where + " ends otherwise";
    }
    return {};
}

void floor(benchmark::State& state)
{
    if (!writeExport(exportPath())) {
        state.SkipWithError("export failed");
        return;
    }
    const std::string header = exportHeader();
    const std::vector<FloorColumn> columns = floorColumns();
    const QString path = folder().filePath(QStringLiteral("floor.csv"));
    size_t bytes = floorWrite(header, columns, path.toStdString());
    const std::string difference = differenceBeyondRounding(
        path, exportPath(), static_cast<int>(std::count(header.begin(), header.end(), '\n')), columns);
    if (!difference.empty()) {
        state.SkipWithError(("the floor's file differs from the export's: " + difference).c_str());
        return;
    }
    for (auto _ : state)
        bytes = floorWrite(header, columns, path.toStdString());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    QFile::remove(path);
}

BENCHMARK(floor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(csvExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    csvDelimiter = QStringLiteral(";");
    sharedScan();
    RatioReporter reporter;
    reporter.run(argc, argv);
    const std::optional<double> exportRate = reporter.counter("csvExport", "bytes_per_second");
    const std::optional<double> floorRate = reporter.counter("floor", "bytes_per_second");
    if (exportRate && floorRate)
        std::printf("CSV export %.0f MB/s, floor %.0f MB/s: %.2f of the floor (target >= 0.7)\n",
                    *exportRate / 1e6, *floorRate / 1e6, *exportRate / *floorRate);
    QFile::remove(exportPath());
    return 0;
}
