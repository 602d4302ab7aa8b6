// The CSV exports' numbers keep the text Qt's conversions gave them: held
// against a table of the cases where std::to_chars alone differs, and
// against Qt itself over values of every magnitude, with many of them
// exactly halfway between two texts.

#include "scans/numberconversion.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTextStream>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// The output starts as "x" so the test also holds that appendCsvFixed adds after text already
// there instead of replacing it; substr(1) drops the marker, and a function that overwrote would
// lose its own first character and fail.
std::string fixed(double value, int decimals)
{
    std::string out = "x";
    appendCsvFixed(out, value, decimals);
    return out.substr(1);
}

// Uses the same marker scheme as fixed, for the 12-significant-digit text appendCsvNumber gives.
std::string digits12(double value)
{
    std::string out = "x";
    appendCsvNumber(out, value);
    return out.substr(1);
}

// Qt's fixed notation with the given number of decimals is the reference for appendCsvFixed.
std::string qtFixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals).toStdString();
}

// As the exports' text streams wrote their numbers.
std::string qtDigits12(double value)
{
    // A stream with precision 12 in SmartNotation picks fixed or exponent form by the value, as
    // the table's "13560000" and "1.23456789013e+12" show; flush moves the text into the string
    // before it is read.
    QString text;
    QTextStream out(&text);
    out.setRealNumberPrecision(12);
    out.setRealNumberNotation(QTextStream::SmartNotation);
    out << value;
    out.flush();
    return text.toStdString();
}

// Holds the expected texts of one value: 4 and 10 decimals in fixed form, and 12 significant
// digits.
struct NumberCase {
    double value;
    const char* fixed4;
    const char* fixed10;
    const char* digits12;
};

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

class CsvNumbers : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(CsvNumbers, WriteQtsText)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(fixed(c.value, 4), c.fixed4);
    EXPECT_EQ(fixed(c.value, 10), c.fixed10);
    EXPECT_EQ(digits12(c.value), c.digits12);
    // The table holds Qt's own text.
    EXPECT_EQ(qtFixed(c.value, 4), c.fixed4);
    EXPECT_EQ(qtFixed(c.value, 10), c.fixed10);
    EXPECT_EQ(qtDigits12(c.value), c.digits12);
}

// In this table a halfway case rounds away from zero: 0.03125 gives "0.0313", -0.03125 gives
// "-0.0313", and 1234567890105 at 12 digits gives 1.23456789011e+12, where rounding to even would
// keep ...010. Negative zero prints unsigned, yet -0.00001 keeps its sign at 4 decimals as
// "-0.0000"; NaN prints "nan" whatever its sign.
INSTANTIATE_TEST_SUITE_P(
    Table, CsvNumbers,
    ::testing::Values(
        NumberCase{0.03125, "0.0313", "0.0312500000", "0.03125"},
        NumberCase{-0.03125, "-0.0313", "-0.0312500000", "-0.03125"},
        NumberCase{9.99995, "10.0000", "9.9999500000", "9.99995"},
        NumberCase{-99.99984375, "-99.9998", "-99.9998437500", "-99.99984375"},
        NumberCase{0.25048828125, "0.2505", "0.2504882813", "0.25048828125"},
        NumberCase{0.99951171875, "0.9995", "0.9995117188", "0.99951171875"},
        NumberCase{1.000244140625, "1.0002", "1.0002441406", "1.00024414063"},
        NumberCase{12345678901.25, "12345678901.2500", "12345678901.2500000000", "12345678901.3"},
        NumberCase{123456789010.5, "123456789010.5000", "123456789010.5000000000", "123456789011"},
        NumberCase{1234567890125.0, "1234567890125.0000", "1234567890125.0000000000", "1.23456789013e+12"},
        NumberCase{1234567890105.0, "1234567890105.0000", "1234567890105.0000000000", "1.23456789011e+12"},
        NumberCase{1234567890105000.0, "1234567890105000.0000", "1234567890105000.0000000000",
                   "1.23456789011e+15"},
        NumberCase{1234567890105001.0, "1234567890105001.0000", "1234567890105001.0000000000",
                   "1.23456789011e+15"},
        NumberCase{-0.0, "0.0000", "0.0000000000", "0"},
        NumberCase{-0.00001, "-0.0000", "-0.0000100000", "-1e-05"}, NumberCase{nan, "nan", "nan", "nan"},
        NumberCase{-nan, "nan", "nan", "nan"}, NumberCase{inf, "inf", "inf", "inf"},
        NumberCase{-inf, "-inf", "-inf", "-inf"},
        NumberCase{5e-324, "0.0000", "0.0000000000", "4.94065645841e-324"},
        NumberCase{13.56e6, "13560000.0000", "13560000.0000000000", "13560000"}));

// Values of every magnitude, and dyadic values with few bits, of which a
// great many lie exactly halfway at 4, 10 or 12 digits.
std::vector<double> sweep()
{
    // The seed is fixed, so every run checks the same values and a failure can be repeated.
    std::mt19937_64 random(20230821);
    std::vector<double> values;
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_int_distribution<long long> odd(0, 1LL << 40);
    std::uniform_int_distribution<int> shift(-45, 12);
    for (int i = 0; i < 100000; ++i) {
        // A uniform value in -1..1, scaled by 10^-30 to 10^30.
        values.push_back(unit(random) * std::pow(10.0, exponent(random)));
        // An odd number up to 2^40 times a power of two from 2^-45 to 2^12 is an exact binary
        // fraction, whose decimal text often ends exactly on a 5.
        values.push_back(std::ldexp(static_cast<double>(odd(random) | 1), shift(random)));
        // A negative odd number below 100000 divided by 2^k, for k from 1 to 14, has exactly k
        // decimals: k of 5 lands exactly halfway at 4 decimals, and k of 11 at 10 decimals.
        values.push_back(-std::ldexp(static_cast<double>((odd(random) % 100000) | 1), -(i % 14) - 1));
        // Whole numbers of 13 to 16 digits whose 13th is a 5 followed by zeros.
        values.push_back(static_cast<double>(odd(random) % 1000000000000LL * 10 + 5) * std::pow(10.0, i % 4));
    }
    return values;
}

TEST(CsvNumberSweep, MatchesQtEverywhere)
{
    // Every mismatch is counted, but only the first five are reported, so a systematic difference
    // does not bury the log; the final check fails on any count above zero.
    int mismatches = 0;
    for (double value : sweep()) {
        for (int decimals : {4, 10}) {
            const std::string expected = qtFixed(value, decimals);
            if (fixed(value, decimals) != expected && ++mismatches <= 5)
                ADD_FAILURE() << "fixed " << decimals << " of " << expected << ": " << fixed(value, decimals);
        }
        const std::string expected = qtDigits12(value);
        if (digits12(value) != expected && ++mismatches <= 5)
            ADD_FAILURE() << "12 digits of " << expected << ": " << digits12(value);
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
