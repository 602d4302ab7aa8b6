#pragma once

// What a simulated network sensor served, from its log file, and whether a
// scan's time axis holds it.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cmath>
#include <vector>

// The time stamps (milliseconds) the sensor served, in order.
inline std::vector<qint64> servedSamples(const QString& logPath)
{
    std::vector<qint64> served;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return served;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine().trimmed();
        if (line.startsWith("SAMPLE "))
            served.push_back(line.mid(7).toLongLong());
    }
    return served;
}

// True when the sample times (seconds) step exactly as one contiguous run of
// the served time stamps: none left out, none twice.
inline bool matchesAContiguousRun(const std::vector<double>& times, const std::vector<qint64>& served)
{
    std::vector<qint64> steps;
    for (size_t i = 1; i < times.size(); ++i)
        steps.push_back(std::llround((times[i] - times[i - 1]) * 1000.0));
    for (size_t start = 0; start + steps.size() < served.size(); ++start) {
        bool follows = true;
        for (size_t i = 0; i < steps.size() && follows; ++i)
            follows = served[start + i + 1] - served[start + i] == steps[i];
        if (follows)
            return true;
    }
    return false;
}
