#include "scans/cwscan.h"
#include "scans/processvalues.h"
#include "scans/pulsetrendscan.h"
#include "scantesthelpers.h"
#include "support/sanitizedbuild.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

// Memory running out in the middle of a sample, and the ceiling on what a
// scan takes from memory. This program replaces the global allocation
// functions so that any one allocation of an append can be made to fail.

namespace {

// Counted on the thread that armed them only; 0 fails nothing.
thread_local int failingAllocation = 0;
thread_local int allocationsSeen = 0;

void* allocate(std::size_t size)
{
    if (failingAllocation > 0 && ++allocationsSeen == failingAllocation)
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new(size, std::nothrow);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

using namespace scantest;

namespace {

constexpr int eighthOfASecond = 3000000; // sensor clock ticks: exact times

// Every series' room is taken; a quarter of it under the sanitizers, which
// still fails every place of the append.
#ifdef QUVIX_SANITIZED
constexpr int fullSamples = 1024;
#else
constexpr int fullSamples = 4096;
#endif

// Sizes of every series and the energy totals: what one append may change.
struct Shape {
    std::vector<size_t> sizes;
    std::vector<double> energies;
    bool operator==(const Shape& other) const { return sizes == other.sizes && energies == other.energies; }
};

Shape shapeOf(const BaseScan& scan)
{
    std::lock_guard<std::mutex> lock(scan.mutex);
    Shape shape;
    for (const auto& set : scan.dataSets) {
        for (const Series* series : set->allSeries())
            shape.sizes.push_back(series->size());
        for (double total : set->energyTotals())
            shape.energies.push_back(total);
    }
    return shape;
}

} // namespace

// Two records of different harmonic counts: a sample feeds dozens of series.
TEST(AppendFailure, AnyFailedAllocationLeavesTheScanAtItsLastWholeSample)
{
    FakeSensor sensor({13.56, 27.12}, {2, 1});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    applicationVersionString = softwareIdentification("Quvix", 2, 8, 0); // as the main window sets it
    int failedPositions = 0;
    for (int position = 1;; ++position) {
        CWScan scan(&sensor, "full", 100);
        scan.start();
        for (int i = 0; i < fullSamples; ++i) {
            std::vector<double> sample = sampleFor(sensor, 100.0, 20.0, 10.0 + i % 7);
            scan.addData(sample.data(), static_cast<int>(sample.size()), 0.0, eighthOfASecond);
        }
        const Shape before = shapeOf(scan);
        std::vector<double> next = sampleFor(sensor, 100.0, 20.0, 99.0);

        allocationsSeen = 0;
        failingAllocation = position;
        scan.addData(next.data(), static_cast<int>(next.size()), 0.0, eighthOfASecond);
        const bool failed = allocationsSeen >= position;
        failingAllocation = 0;
        if (!failed) {
            EXPECT_FALSE(scan.dataLimitReached);
            EXPECT_EQ(scan.sampleCount(0), fullSamples + 1);
            break;
        }
        ++failedPositions;
        SCOPED_TRACE(testing::Message() << "allocation " << position << " failed");
        EXPECT_TRUE(scan.dataLimitReached);
        EXPECT_TRUE(scan.isFinished());
        ASSERT_TRUE(shapeOf(scan) == before);

        // The file holds the whole samples only, and reads back as recorded.
        QString path = dir.filePath(QStringLiteral("full_%1.dat").arg(position));
        ASSERT_TRUE(scan.saveDat(path, applicationVersionString));
        const std::unique_ptr<BaseScan> read = BaseScan::loadDat(path);
        ASSERT_EQ(read->sampleCount(0), fullSamples);
        EXPECT_DOUBLE_EQ(read->dataSets[0]->lastTime(), 0.125 * (fullSamples - 1));
        for (int record = 0; record < 2; ++record)
            EXPECT_DOUBLE_EQ(read->latestValue(Voltage, record, 0, 0), 10.0 + (fullSamples - 1) % 7);
    }
    // Each series that grows is a place to fail.
    EXPECT_GE(failedPositions, 60);
}

// ---- the ceiling -------------------------------------------------------------------

namespace {

struct CeilingCase {
    const char* name;
    std::function<std::unique_ptr<BaseScan>(FakeSensor*)> make;
};

void PrintTo(const CeilingCase& c, std::ostream* out)
{
    *out << c.name;
}

class StorageCeiling : public ::testing::TestWithParam<CeilingCase>
{
};

qint64 reservedBytes(const BaseScan& scan)
{
    std::lock_guard<std::mutex> lock(scan.mutex);
    qint64 bytes = 0;
    for (const auto& set : scan.dataSets)
        for (const Series* series : set->allSeries())
            bytes += static_cast<qint64>(series->capacity() * sizeof(double));
    return bytes;
}

} // namespace

TEST_P(StorageCeiling, CountsTheRoomReservedAndFillsMostOfIt)
{
    FakeSensor sensor({13.56, 27.12}, {2, 1});
    std::unique_ptr<BaseScan> scan = GetParam().make(&sensor);
    scan->start();
    const qint64 bytesPerSample = static_cast<qint64>(scan->dataSets[0]->doublesPerSample() * sizeof(double));
    // Not a power of two, nor a whole number of samples.
    const qint64 ceiling = 1000 * bytesPerSample + bytesPerSample / 2;
    scan->setStorageLimit(ceiling);
    const std::vector<double> sample = sampleFor(sensor);
    int passes = 0;
    for (; passes < 3000 && !scan->isFinished(); ++passes) {
        runPass(*scan, sensor, sample, eighthOfASecond);
        ASSERT_LE(reservedBytes(*scan), ceiling) << "pass " << passes;
    }
    EXPECT_TRUE(scan->dataLimitReached);
    int held = 0;
    for (int i = 0; i < scan->trendCount; ++i)
        held += scan->sampleCount(i);
    // Trends that take turns may each be left a little room short of a sample.
    EXPECT_GE(held, 990);
    EXPECT_LE(held, 1000);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StorageCeiling,
                         ::testing::Values(CeilingCase{"ContinuousWave",
                                                       [](FakeSensor* s) {
                                                           return std::make_unique<CWScan>(s, "cw", 100);
                                                       }},
                                           CeilingCase{"PulseTrend",
                                                       [](FakeSensor* s) {
                                                           return std::make_unique<PulseTrendScan>(
                                                               s, "pt", QVector<double>{10.0, 20.0}, 1.0,
                                                               100.0, 0.0, 0.0, 1.0, 1, QVector<int>{0, 0});
                                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });
