// Crashes a child process in each handled way and reads what it left behind.

#include "platform/crashreporter.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

namespace {

// One way the child is made to fail: kind goes to the child as its third argument, and signalLine
// and reasonLine are text the report must contain.
struct CrashCase {
    const char* kind;
    const char* signalLine;
    const char* reasonLine; // empty when none is expected
};

// Lets gtest print a case by its kind in failure messages.
std::ostream& operator<<(std::ostream& out, const CrashCase& c)
{
    return out << c.kind;
}

// Waits for a file the child's notifier writes, polling with a deadline.
QByteArray waitForFile(const QString& path, int timeoutMs)
{
    // A file counts as written only once it ends with a newline, so a failed open or a partial
    // read retries after 20 ms; on timeout the empty result makes the caller's comparison fail.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray content = file.readAll();
            if (content.endsWith('\n'))
                return content;
        }
        QThread::msleep(20);
    }
    return {};
}

// Each test gets its own temporary directory holding the report folder, the notifier script and
// the notice it writes.
class CrashReporterChild : public ::testing::TestWithParam<CrashCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        // The trailing slash matters: the notice is expected to be this exact string and the
        // report name joined by a single bar.
        folder_ = temp_.filePath(QStringLiteral("Crash Logs")) + QStringLiteral("/");
        ASSERT_TRUE(QDir().mkpath(folder_));
        notifier_ = temp_.filePath(QStringLiteral("notifier.sh"));
        noticeFile_ = temp_.filePath(QStringLiteral("notice.txt"));
        QFile script(notifier_);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes its first two arguments as one "first|second" line to a .part file and
        // then renames it onto the notice, so waitForFile sees either no notice or the whole line.
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$2\" > '%1.part'\nmv '%1.part' '%1'\n")
                .arg(noticeFile_)
                .toUtf8());
        script.close();
        // Owner-only read, write and execute, so the script can be run directly by its path.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir temp_;
    QString folder_;
    QString notifier_;
    QString noticeFile_;
};

TEST_P(CrashReporterChild, WritesReportAndStartsNotifier)
{
    const CrashCase& c = GetParam();
    QProcess child;
    child.start(QStringLiteral(CRASH_CHILD), {folder_, notifier_, QString::fromLatin1(c.kind)});
    ASSERT_TRUE(child.waitForFinished(60000));
    // CrashExit means the child was ended by a signal; had it printed "survived" and returned, its
    // output is shown.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();

    const QStringList reports = QDir(folder_).entryList({QStringLiteral("*.dmp")}, QDir::Files);
    // Exactly one report is allowed per crash.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().startsWith(QStringLiteral("Quvix Software V.2.8.0 D.")));

    QFile reportFile(folder_ + reports.first());
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly));
    const QByteArray report = reportFile.readAll();
    // Only the head of the report is printed on failure, where the signal and reason lines are
    // expected.
    EXPECT_TRUE(report.contains(c.signalLine)) << report.left(400).toStdString();
    // An empty reasonLine skips this check; only the terminate case sets one.
    if (c.reasonLine[0] != '\0') {
        EXPECT_TRUE(report.contains(c.reasonLine)) << report.left(600).toStdString();
    }
    EXPECT_TRUE(report.contains("\nBacktrace:\n"));
    // The program's name may come from either the backtrace or the memory map.
    EXPECT_TRUE(report.contains("platform_crash_child")) << "backtrace or map names the program";
    EXPECT_TRUE(report.contains("\nMemory map:\n"));
    // "[stack]" is the label Linux gives the stack in a process's maps, so its presence is taken
    // to mean the map was copied in full.
    EXPECT_TRUE(report.contains("[stack]")) << "the memory map is copied whole";

    // The notifier may still be running after the child has ended, so the notice is polled for.
    const QByteArray notice = waitForFile(noticeFile_, 30000);
    // For a folder ".../Crash Logs/" and a report "R.dmp", the expected notice is ".../Crash
    // Logs/|R.dmp" followed by a newline.
    EXPECT_EQ(notice, (folder_ + QStringLiteral("|") + reports.first() + QStringLiteral("\n")).toUtf8());
}

INSTANTIATE_TEST_SUITE_P(
    EachHandledFailure, CrashReporterChild,
    ::testing::Values(CrashCase{"segv", "Signal: 11 SIGSEGV", ""},
                      CrashCase{"abort", "Signal: 6 SIGABRT", ""}, CrashCase{"fpe", "Signal: 8 SIGFPE", ""},
                      CrashCase{"bus", "Signal: 7 SIGBUS", ""}, CrashCase{"ill", "Signal: 4 SIGILL", ""},
                      CrashCase{"terminate", "Signal: 6 SIGABRT",
                                "Reason: uncaught exception (std::runtime_error): scan buffer exhausted"}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.kind); });

// The report's name gives the local time of the crash, also when the
// offset from UTC changed since the reporter was installed. The child's wall
// clock is stepped to just before a daylight saving change in Berlin, and
// past it before the crash.
struct OffsetChangeCase {
    const char* name;
    qint64 changeUtc; // seconds since the epoch
    const char* expectedNameStart;
};

class CrashReportAcrossAnOffsetChange : public ::testing::TestWithParam<OffsetChangeCase>
{
};

TEST_P(CrashReportAcrossAnOffsetChange, IsNamedByTheLocalTimeOfTheCrash)
{
    const OffsetChangeCase& c = GetParam();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.path() + QStringLiteral("/");
    const QString shiftFile = temp.filePath(QStringLiteral("wall-clock-shift"));
    // Stores the wanted wall time as an offset from now, in seconds; a write of zero bytes counts
    // as failure.
    const auto shiftTo = [&](qint64 wallSeconds) {
        QFile file(shiftFile);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(QByteArray::number(wallSeconds - QDateTime::currentSecsSinceEpoch())) > 0;
    };
    // Sixty seconds before the change, so the reporter is installed under the old UTC offset.
    ASSERT_TRUE(shiftTo(c.changeUtc - 60));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(WALL_CLOCK_SHIFT_LIBRARY));
    environment.insert(QStringLiteral("QUVIX_WALL_CLOCK_SHIFT_FILE"), shiftFile);
    child.setProcessEnvironment(environment);
    // No notifier is given; the child prints "installed" and then waits for a line before it
    // aborts.
    child.start(QStringLiteral(CRASH_CHILD), {folder, QString(), QStringLiteral("abort-on-input")});
    ASSERT_TRUE(child.waitForReadyRead(60000));
    // Once "installed" is read, installing is done, so the clock is stepped only after it.
    ASSERT_EQ(child.readLine().trimmed(), QByteArray("installed"));
    ASSERT_TRUE(shiftTo(c.changeUtc + 30));
    child.write("crash\n");
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    const QStringList reports = QDir(folder).entryList({QStringLiteral("*.dmp")}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    // At the change plus 30 s, 01:00:30 UTC is 03:00:30 CEST when daylight saving begins and
    // 02:00:30 CET when it ends, hence hours 3 and 2.
    EXPECT_TRUE(reports.first().startsWith(QLatin1String(c.expectedNameStart)))
        << reports.first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    DaylightSaving, CrashReportAcrossAnOffsetChange,
    ::testing::Values(
        // 2026-03-29 01:00 UTC: 02:00 CET becomes 03:00 CEST.
        OffsetChangeCase{"Begins", 1774746000, "Quvix Software V.2.8.0 D.29-3-2026 T.3-"},
        // 2026-10-25 01:00 UTC: 03:00 CEST becomes 02:00 CET.
        OffsetChangeCase{"Ends", 1792890000, "Quvix Software V.2.8.0 D.25-10-2026 T.2-"}),
    [](const ::testing::TestParamInfo<OffsetChangeCase>& info) { return std::string(info.param.name); });

TEST(CrashReporter, MissingFolderLeavesNoReportAndStillEndsTheProcess)
{
    QTemporaryDir temp;
    // This folder is never created; the reporter must not create it either.
    const QString missing = temp.filePath(QStringLiteral("missing/"));
    QProcess child;
    child.start(QStringLiteral(CRASH_CHILD), {missing, QString(), QStringLiteral("abort")});
    ASSERT_TRUE(child.waitForFinished(60000));
    // Even without a report, the abort still ends the child by its signal.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(QDir(missing).exists());
}

} // namespace
