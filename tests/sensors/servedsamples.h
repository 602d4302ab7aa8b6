#pragma once

// What a simulated network sensor served, from its log file, and whether a
// scan's time axis holds it.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cmath>
#include <vector>

struct ServedSample {
    qint64 timestamp;
    bool firstAfterSettings;
};

// The time stamps the sensor served, in order, each marked when it was
// the first one served after a settings change (a POST).
inline std::vector<ServedSample> servedSamples(const QString& logPath)
{
    std::vector<ServedSample> served;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return served;
    bool settingsChanged = false;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine().trimmed();
        if (line.startsWith("POST ")) {
            settingsChanged = true;
        } else if (line.startsWith("SAMPLE ")) {
            served.push_back({line.mid(7).toLongLong(), settingsChanged});
            settingsChanged = false;
        }
    }
    return served;
}

// True when the sample times (seconds) step exactly as one contiguous run of
// the served time stamps (milliseconds): none left out, none twice. With
// `breakAtSettings`, one break is allowed where settings reached the sensor.
inline bool matchesAContiguousRun(const std::vector<double>& times, const std::vector<ServedSample>& served,
                                  bool breakAtSettings = false)
{
    std::vector<qint64> steps;
    for (size_t i = 1; i < times.size(); ++i)
        steps.push_back(std::llround((times[i] - times[i - 1]) * 1000.0));
    auto stepsFollowFrom = [&](size_t at) {
        bool broke = !breakAtSettings;
        for (const qint64 step : steps) {
            if (at + 1 < served.size() && served[at + 1].timestamp - served[at].timestamp == step) {
                ++at;
                continue;
            }
            size_t next = at + 1;
            while (
                !broke && next < served.size() &&
                !(served[next].firstAfterSettings && served[next].timestamp - served[at].timestamp == step))
                ++next;
            if (broke || next >= served.size())
                return false;
            broke = true;
            at = next;
        }
        return true;
    };
    for (size_t start = 0; start < served.size(); ++start) {
        if (stepsFollowFrom(start))
            return true;
    }
    return false;
}
