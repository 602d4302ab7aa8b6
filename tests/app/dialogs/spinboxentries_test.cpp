// The dialogs' spin boxes read a typed number as the number edits do, in
// the C form the program uses and in a decimal-comma locale: a separator a
// box does not take leaves the text in sight and unfinished, and the box
// then keeps the last number it took instead of reading "1,5" as 15 or
// "0.001" as 1.

#include "app/dialogs/autostartdialog.h"
#include "app/dialogs/displaysettings.h"
#include "app/entryvalidator.h"
#include "app/numberfield.h"
#include "app/qstringprinter.h"
#include "support/fakesensor.h"
#include "support/messageboxanswer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>

#include <memory>
#include <optional>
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

// --- The Auto Start Menu against the tabs' reading ---

struct AutoStartCase {
    QLocale::Language language;
    const char* text;
};

std::ostream& operator<<(std::ostream& out, const AutoStartCase& row)
{
    return out << QLocale::languageToString(row.language).toStdString() << " \"" << row.text << '"';
}

class AutoStartNumbers : public ::testing::TestWithParam<AutoStartCase>
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        QLocale::setDefault(QLocale(GetParam().language, QLocale::AnyCountry));
    }
    void TearDown() override
    {
        QSettings().clear();
        QLocale::setDefault(QLocale::c());
    }

    // The tabs' number field with the box's range and decimals: what it
    // takes from the text, or none where it refuses it.
    static std::optional<double> tabsReading(const QDoubleSpinBox& box, const QString& text)
    {
        QLineEdit edit;
        edit.setValidator(new EntryDoubleValidator(box.minimum(), box.maximum(), box.decimals(), &edit));
        edit.setText(text);
        const NumberField field(edit, box.accessibleName());
        if (!field.isAcceptable())
            return std::nullopt;
        return field.value();
    }

    FakeSensor sensor{{13.56}, {1}};
};

// Each number field of the menu takes a typed text as the tabs' fields take
// it, or keeps it in sight and refuses it at OK with its own name: never is
// "1,000" read as 1.
TEST_P(AutoStartNumbers, EveryFieldReadsATextAsTheTabsDo)
{
    struct Field {
        const char* name;
        int stopCondition; // 0 Duration, 1 Stop Threshold: where the field counts
        double (autoStartDialog::*read)() const;
    };
    const Field fields[] = {{"thresholdStart", 1, &autoStartDialog::startThreshold},
                            {"preDuration", 1, &autoStartDialog::preDuration},
                            {"scanDuration", 0, &autoStartDialog::scanDuration},
                            {"thresholdStop", 1, &autoStartDialog::stopThreshold},
                            {"postDuration", 1, &autoStartDialog::postDuration}};
    const QString typed = QString::fromUtf8(GetParam().text);
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        QSettings().clear();
        autoStartDialog dialog(&sensor, nullptr, true);
        dialog.findChild<QComboBox*>(QStringLiteral("stopCondition"))->setCurrentIndex(field.stopCondition);
        auto* box = dialog.findChild<QDoubleSpinBox*>(QString::fromLatin1(field.name));
        ASSERT_NE(box, nullptr);
        const std::optional<double> expected = tabsReading(*box, typed);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Tab);
        ASSERT_FALSE(box->hasFocus());
        // Left, the box shows the number it took, or the text as typed.
        EXPECT_EQ(box->text(), expected ? box->textFromValue(*expected) : typed);

        MessageBoxAnswers answers({QMessageBox::Ok});
        dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        if (expected) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(answers.seen().isEmpty());
            EXPECT_DOUBLE_EQ((dialog.*field.read)(), *expected);
            continue;
        }
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(answers.seen().size(), 1);
        EXPECT_EQ(answers.seen()[0].title, box->accessibleName());
        EXPECT_TRUE(answers.seen()[0].text.contains(typed)) << answers.seen()[0].text.toStdString();
        EXPECT_EQ(box->text(), typed);
        EXPECT_EQ(dialog.focusWidget(), box);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, AutoStartNumbers,
                         ::testing::Values(AutoStartCase{cForm, "1,000"}, AutoStartCase{cForm, "1,000,000"},
                                           AutoStartCase{cForm, "1.5"}, AutoStartCase{cForm, "1,5"},
                                           AutoStartCase{german, "1,000"}, AutoStartCase{german, "1,000,000"},
                                           AutoStartCase{german, "1.5"}, AutoStartCase{german, "1,5"}));

} // namespace
