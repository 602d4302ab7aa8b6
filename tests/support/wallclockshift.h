#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <dlfcn.h>

#include <cstddef>

// Steps the wall clock of this test's process, through the library that the
// test's environment preloads (quvix_wall_clock_shift, see
// tests/CMakeLists.txt); steady clocks are left as they are. Back at the
// machine's clock when it goes. Test thread only.
class WallClockShift
{
public:
    WallClockShift()
    {
        using PathOf = int (*)(char*, std::size_t);
        const auto pathOf = reinterpret_cast<PathOf>(::dlsym(RTLD_DEFAULT, "quvixWallClockShiftFile"));
        char path[4096];
        if (pathOf && pathOf(path, sizeof path))
            m_file = QString::fromLocal8Bit(path);
    }
    ~WallClockShift() { set(0); }
    WallClockShift(const WallClockShift&) = delete;
    WallClockShift& operator=(const WallClockShift&) = delete;

    // Whether the library is there to step the clock.
    bool isAvailable() const { return !m_file.isEmpty(); }

    // From now on the wall clock reads `seconds` away from the machine's.
    bool set(long long seconds)
    {
        if (m_file.isEmpty())
            return false;
        QFile file(m_file);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(QByteArray::number(seconds)) > 0;
    }

private:
    QString m_file;
};
