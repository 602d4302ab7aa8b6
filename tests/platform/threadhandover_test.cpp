// The ThreadSanitizer stage against races planted where Qt runs our code on
// a worker thread (platform_handover_child): it reports each one, and passes
// the same writes once they are ordered the way the program orders them.

#include "platform/threadhandover.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

struct HandOverCase {
    const char* scenario;
    // What the report names as the raced-on memory; empty: no report expected.
    const char* racedOn;
    // A frame one of the report's two accesses runs in, or empty.
    const char* inFrame = "";
};

// A global of platform_handover_child, as the report names it.
#define GLOBAL(name) "global '(anonymous namespace)::" name "'"

std::ostream& operator<<(std::ostream& out, const HandOverCase& c)
{
    return out << c.scenario;
}

class ThreadSanitizerStage : public ::testing::TestWithParam<HandOverCase>
{
};

TEST_P(ThreadSanitizerStage, ReportsARaceOnlyWhereNothingOrdersTheWrites)
{
#ifndef QUVIX_THREAD_SANITIZER
    GTEST_SKIP() << "needs the ThreadSanitizer build";
#endif
    const HandOverCase& c = GetParam();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("TSAN_OPTIONS")))
        environment.insert(QStringLiteral("TSAN_OPTIONS"),
                           QStringLiteral("halt_on_error=1:suppressions=") +
                               environment.value(QStringLiteral("QUVIX_SOURCE_DIR")) +
                               QStringLiteral("/scripts/tsan.supp"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(HANDOVER_CHILD), {QString::fromLatin1(c.scenario)});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    if (c.racedOn[0] == '\0') {
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        EXPECT_FALSE(output.contains("ThreadSanitizer")) << output.toStdString();
    } else {
        EXPECT_TRUE(output.contains("WARNING: ThreadSanitizer: data race")) << output.toStdString();
        EXPECT_TRUE(output.contains(QByteArray("Location is ") + c.racedOn)) << output.toStdString();
        EXPECT_TRUE(output.contains(c.inFrame)) << output.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(PlantedAndOrdered, ThreadSanitizerStage,
                         ::testing::Values(HandOverCase{"slot-race", GLOBAL("writtenBySlot")},
                                           HandOverCase{"started-race", GLOBAL("writtenByLoop")},
                                           HandOverCase{"reemitted-race", GLOBAL("writtenAfterEmit")},
                                           HandOverCase{"unconnected-race",
                                                        GLOBAL("writtenBeforeUnconnected")},
                                           // The copy Qt makes of the argument reads the elements.
                                           HandOverCase{"argument-race", "heap block", "QMetaType::create"},
                                           HandOverCase{"slot", ""}, HandOverCase{"started", ""},
                                           HandOverCase{"reemitted", ""}, HandOverCase{"unconnected", ""},
                                           HandOverCase{"argument", ""}, HandOverCase{"orphaned", ""}),
                         [](const ::testing::TestParamInfo<HandOverCase>& info) {
                             std::string name = info.param.scenario;
                             for (char& c : name) {
                                 if (c == '-')
                                     c = '_';
                             }
                             return name;
                         });

} // namespace
