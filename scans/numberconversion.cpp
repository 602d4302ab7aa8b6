#include "scans/numberconversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

int truncatedToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

void appendNumber(std::string& out, double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
    out.append(buffer, result.ptr);
}

void appendFixed(std::string& out, double value, int decimals)
{
    // Fixed notation of 1e300 is 300 digits long; size the buffer for any double.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec == std::errc())
        out.append(buffer, result.ptr);
}

void appendInteger(std::string& out, qint64 value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

namespace {

// The exponent of the lowest set bit of a finite, non-zero value: the value
// is an odd multiple of 2 to this power.
int lowestBitExponent(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased != 0)
        significand |= std::uint64_t{1} << 52;
    return (biased == 0 ? -1074 : biased - 1075) + __builtin_ctzll(significand);
}

// A value lies exactly halfway between two texts of `decimals` decimals
// when it is an odd multiple of half the last place: as the last place
// 10^-decimals is 5^-decimals * 2^-decimals and a double is a sum of powers
// of two, that is when it is an odd multiple of 2^-(decimals + 1).
bool isHalfwayAt(double value, int decimals)
{
    return lowestBitExponent(value) == -(decimals + 1);
}

// Adds one to the last digit of the number that starts at `from`, carrying
// over points and nines; a carry out of the first digit adds a digit.
void addOneToLastDigit(std::string& out, size_t from)
{
    for (size_t i = out.size(); i-- > from;) {
        char& c = out[i];
        if (c == '.')
            continue;
        if (c == '-') {
            out.insert(i + 1, 1, '1');
            return;
        }
        if (c != '9') {
            ++c;
            return;
        }
        c = '0';
    }
    out.insert(from, 1, '1');
}

void appendChars(std::string& out, double value, std::chars_format format, int precision)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec == std::errc())
        out.append(buffer, result.ptr);
}

// Qt's "nan" and unsigned zero; false for every other value.
bool appendedSpecial(std::string& out, double value, int decimals)
{
    if (std::isnan(value)) {
        out += "nan";
        return true;
    }
    if (value != 0.0)
        return false;
    out += '0';
    if (decimals > 0) {
        out += '.';
        out.append(static_cast<size_t>(decimals), '0');
    }
    return true;
}

// The decimal exponent of a halfway case of 12 significant digits: one whose
// 13th significant digit is its last and a 5. Such a value is an odd multiple
// of 2^(exponent - 12) (see isHalfwayAt), which leaves one exponent to try;
// none (INT_MIN) for every other value, which is nearly all of them.
int halfwayExponentAt12Digits(double value)
{
    int binaryExponent = 0;
    std::frexp(value, &binaryExponent); // |value| in [2^(e-1), 2^e)
    const int exponent = lowestBitExponent(value) + 12;
    // log10 |value| lies within [(e - 1) log10 2, e log10 2).
    const double low = (binaryExponent - 1) * 0.30102999566398120;
    if (exponent < std::floor(low) - 1 || exponent > std::floor(low + 0.30102999566398120) + 1)
        return std::numeric_limits<int>::min();
    char digits[40];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 12);
    const char* e = std::find(digits, result.ptr, 'e');
    int shown = 0;
    std::from_chars(e + 1 + (e[1] == '+'), result.ptr, shown);
    if (shown != exponent || e[-1] != '5')
        return std::numeric_limits<int>::min();
    // Below 2^53 the 13 digits are the whole value; a whole number beyond
    // may carry more digits, zeros only when it is halfway.
    if (exponent >= 12) {
        std::string whole;
        appendChars(whole, std::fabs(value), std::chars_format::fixed, 0);
        if (whole.find_first_not_of('0', 13) != std::string::npos)
            return std::numeric_limits<int>::min();
    }
    // The halfway cases std::to_chars rounds away from zero itself: an odd
    // 12th digit goes up to the even one.
    return (e[-2] - '0') % 2 == 0 ? exponent : std::numeric_limits<int>::min();
}

std::string_view trimmed(std::string_view field)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!field.empty() && isBlank(field.front()))
        field.remove_prefix(1);
    while (!field.empty() && isBlank(field.back()))
        field.remove_suffix(1);
    if (field.size() > 1 && field.front() == '+' && field[1] != '-')
        field.remove_prefix(1);
    return field;
}

} // namespace

bool parseNumber(std::string_view field, double& value)
{
    field = trimmed(field);
    value = 0.0;
    if (field.empty())
        return false;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    if (result.ec != std::errc() || result.ptr != field.data() + field.size()) {
        value = 0.0;
        return false;
    }
    return true;
}

bool parseInteger(std::string_view field, qint64& value)
{
    field = trimmed(field);
    value = 0;
    if (field.empty())
        return false;
    long long parsed = 0;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), parsed);
    if (result.ec != std::errc() || result.ptr != field.data() + field.size())
        return false;
    value = parsed;
    return true;
}

void appendCsvFixed(std::string& out, double value, int decimals)
{
    if (appendedSpecial(out, value, decimals))
        return;
    if (!std::isfinite(value) || !isHalfwayAt(value, decimals)) {
        appendFixed(out, value, decimals);
        return;
    }
    // One more decimal writes the value exactly, ending in the 5.
    const size_t start = out.size();
    appendChars(out, value, std::chars_format::fixed, decimals + 1);
    out.pop_back();
    if (out.back() == '.')
        out.pop_back();
    addOneToLastDigit(out, start);
}

void appendCsvNumber(std::string& out, double value)
{
    if (appendedSpecial(out, value, 0))
        return;
    const int exponent =
        std::isfinite(value) ? halfwayExponentAt12Digits(value) : std::numeric_limits<int>::min();
    if (exponent == std::numeric_limits<int>::min()) {
        appendChars(out, value, std::chars_format::general, 12);
        return;
    }
    // The 12 digits std::to_chars keeps end in an even digit that goes one
    // up, so no digit carries and no trailing zero is left to drop.
    const size_t start = out.size();
    if (exponent < -4 || exponent >= 12) {
        appendChars(out, value, std::chars_format::scientific, 11);
        const size_t e = out.find('e', start);
        std::string tail = out.substr(e);
        out.resize(e);
        addOneToLastDigit(out, start);
        out += tail;
    } else {
        appendChars(out, value, std::chars_format::fixed, 11 - exponent);
        addOneToLastDigit(out, start);
    }
}
