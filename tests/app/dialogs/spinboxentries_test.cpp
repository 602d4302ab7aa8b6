// The dialogs' spin boxes read a typed number as the number edits do, in
// the C form the program uses and in a decimal-comma locale: a separator a
// box does not take leaves the text in sight and unfinished, and the box
// then keeps the last number it took instead of reading "1,5" as 15 or
// "0.001" as 1.

#include "app/dialogs/autostartdialog.h"
#include "app/dialogs/displaysettings.h"
#include "support/fakesensor.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QLocale>
#include <QSettings>
#include <QSpinBox>
#include <QTest>

#include <memory>
#include <ostream>

namespace {

enum class Box {
    Threshold, // decimals shown, a range past 1000
    Seconds,   // a decimal box that shows no decimals
    Points     // whole numbers up to 1000
};

struct TypedCase {
    QLocale::Language language;
    Box box;
    const char* text;
    bool taken;
    // What the box holds once left: the number typed where it was taken,
    // else the last number it took while the text was typed.
    double value;
};

std::ostream& operator<<(std::ostream& out, const TypedCase& row)
{
    return out << QLocale::languageToString(row.language).toStdString() << " box "
               << static_cast<int>(row.box) << " \"" << row.text << '"';
}

class SpinBoxEntries : public ::testing::TestWithParam<TypedCase>
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        QLocale::setDefault(QLocale(GetParam().language, QLocale::AnyCountry));
        autoStart = std::make_unique<autoStartDialog>(&sensor, nullptr, true);
        display = std::make_unique<DisplaySettings>();
    }
    void TearDown() override
    {
        autoStart.reset();
        display.reset();
        QSettings().clear();
        QLocale::setDefault(QLocale::c());
    }

    QAbstractSpinBox* boxOf(Box box) const
    {
        switch (box) {
        case Box::Threshold:
            return autoStart->findChild<QDoubleSpinBox*>(QStringLiteral("thresholdStart"));
        case Box::Seconds:
            return autoStart->findChild<QDoubleSpinBox*>(QStringLiteral("preDuration"));
        default:
            return display->findChild<QSpinBox*>(QStringLiteral("SmithChartPoints"));
        }
    }

    static double valueOf(const QAbstractSpinBox& box)
    {
        if (const auto* decimal = qobject_cast<const QDoubleSpinBox*>(&box))
            return decimal->value();
        return qobject_cast<const QSpinBox*>(&box)->value();
    }

    static void setValue(QAbstractSpinBox& box, double value)
    {
        if (auto* decimal = qobject_cast<QDoubleSpinBox*>(&box))
            decimal->setValue(value);
        else
            qobject_cast<QSpinBox*>(&box)->setValue(static_cast<int>(value));
    }

    FakeSensor sensor{{13.56}, {1}};
    std::unique_ptr<autoStartDialog> autoStart;
    std::unique_ptr<DisplaySettings> display;
};

TEST_P(SpinBoxEntries, ReadsWhatWasTypedOrKeepsTheNumberItShowed)
{
    const TypedCase& row = GetParam();
    QAbstractSpinBox* box = boxOf(row.box);
    ASSERT_NE(box, nullptr);
    box->window()->show();
    setValue(*box, 7);
    box->selectAll();
    QTest::keyClicks(box, QString::fromUtf8(row.text));

    // No key vanishes to leave another number in sight.
    EXPECT_EQ(box->text(), QString::fromUtf8(row.text));
    EXPECT_EQ(box->hasAcceptableInput(), row.taken);

    box->interpretText();
    EXPECT_DOUBLE_EQ(valueOf(*box), row.value);
    // What the box hands on is the number it shows.
    EXPECT_DOUBLE_EQ(box->locale().toDouble(box->text()), valueOf(*box)) << box->text().toStdString();
}

constexpr QLocale::Language cForm = QLocale::C;
constexpr QLocale::Language german = QLocale::German;

INSTANTIATE_TEST_SUITE_P(
    Texts, SpinBoxEntries,
    ::testing::Values(
        TypedCase{cForm, Box::Threshold, "1.5", true, 1.5}, TypedCase{cForm, Box::Threshold, "1,5", false, 1},
        TypedCase{cForm, Box::Threshold, "0,001", false, 0},
        TypedCase{cForm, Box::Threshold, "1,000", false, 1},
        TypedCase{cForm, Box::Threshold, "12,345.6", false, 12},
        TypedCase{german, Box::Threshold, "1,5", true, 1.5},
        TypedCase{german, Box::Threshold, "0,001", true, 0.001},
        TypedCase{german, Box::Threshold, "1.5", false, 1},
        TypedCase{german, Box::Threshold, "0.001", false, 0},
        TypedCase{german, Box::Threshold, "1.000", false, 1},
        TypedCase{german, Box::Threshold, "1.000,5", false, 1},
        TypedCase{cForm, Box::Seconds, "12", true, 12}, TypedCase{cForm, Box::Seconds, "1,5", false, 1},
        TypedCase{cForm, Box::Seconds, "1.5", false, 1}, TypedCase{german, Box::Seconds, "1,5", false, 1},
        TypedCase{german, Box::Seconds, "1.5", false, 1}, TypedCase{cForm, Box::Points, "250", true, 250},
        TypedCase{cForm, Box::Points, "1,000", true, 1000}, TypedCase{cForm, Box::Points, "1,5", false, 1},
        TypedCase{cForm, Box::Points, "1.5", false, 1}, TypedCase{cForm, Box::Points, "0,100", false, 0},
        TypedCase{german, Box::Points, "1.000", true, 1000}, TypedCase{german, Box::Points, "1.5", false, 1},
        TypedCase{german, Box::Points, "1,5", false, 1}, TypedCase{german, Box::Points, "0.100", false, 0}));

} // namespace
