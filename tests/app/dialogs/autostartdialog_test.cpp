// The auto-start dialog: what the acquisition tab reads from it, what it
// stores per sensor, and how the "=>" mirror follows the user's presses.

#include "app/dialogs/autostartdialog.h"
#include "app/qstringprinter.h"
#include "support/comboroom.h"
#include "support/editroom.h"
#include "support/fakesensor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Settings are cleared before and after each test, so choices stored by one test never seed the
// next. TearDown also returns the default locale to C, because some tests switch it to German.
class AutoStartDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override
    {
        QSettings().clear();
        QLocale::setDefault(QLocale::c());
    }

    // Each call builds a new dialog on sensor_, which reads whatever the settings hold at that
    // moment. Opening again after an earlier dialog has closed therefore shows what that dialog
    // stored.
    std::unique_ptr<autoStartDialog> open()
    {
        return std::make_unique<autoStartDialog>(&sensor_, nullptr, true);
    }

    // Same lookup as a free function: a missing widget is a non-fatal failure naming it, and null
    // is returned.
    template <typename T> static T* find(const autoStartDialog& dialog, const char* name)
    {
        T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // The mirror button's text is the mirror state the tests read: "=>" when start and stop are
    // not mirrored, "=" when they are.
    static QString mirrorText(const autoStartDialog& dialog)
    {
        return find<QPushButton>(dialog, "useSameThresholdsButton")->text();
    }

    // Serial A123; the second of its three frequencies is not enabled.
    FakeSensor sensor_{{2.0, 13.56, 27.12}, {1, 0, 3}};
};

// The box shows 1.0, its minimum, while scanDuration() reports 0 because the stop condition is a
// threshold. Equal minimum and maximum sizes mean the dialog cannot be resized away from 1027x585.
TEST_F(AutoStartDialogTest, FirstConstructionShowsTheDefaults)
{
    const auto dialog = open();
    EXPECT_EQ(find<QComboBox>(*dialog, "startParameter")->currentText(), "Voltage");
    EXPECT_TRUE(find<QRadioButton>(*dialog, "startOver")->isChecked());
    EXPECT_EQ(find<QComboBox>(*dialog, "stopCondition")->currentText(), "Stop Threshold");
    EXPECT_EQ(find<QComboBox>(*dialog, "stopParameter")->currentText(), "Voltage");
    EXPECT_TRUE(find<QRadioButton>(*dialog, "stopBelow")->isChecked());
    EXPECT_TRUE(find<QRadioButton>(*dialog, "continueMonitoring")->isChecked());
    EXPECT_EQ(find<QLabel>(*dialog, "startUnitLabel")->text(), "Volts");
    EXPECT_EQ(find<QLabel>(*dialog, "stopUnitLabel")->text(), "Volts");
    EXPECT_EQ(mirrorText(*dialog), "=>");
    EXPECT_EQ(find<QDoubleSpinBox>(*dialog, "scanDuration")->value(), 1.0);
    EXPECT_TRUE(find<QDoubleSpinBox>(*dialog, "scanDuration")->isHidden());
    EXPECT_FALSE(find<QDoubleSpinBox>(*dialog, "thresholdStop")->isHidden());
    EXPECT_EQ(dialog->size(), QSize(1027, 585));
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));

    EXPECT_EQ(dialog->startParameterIndex(), 0);
    EXPECT_EQ(dialog->startThreshold(), 0.0);
    EXPECT_TRUE(dialog->startOver());
    EXPECT_EQ(dialog->stopParameterIndex(), 0);
    EXPECT_EQ(dialog->stopThreshold(), 0.0);
    EXPECT_FALSE(dialog->stopOver());
    EXPECT_EQ(dialog->preDuration(), 0.0);
    EXPECT_EQ(dialog->postDuration(), 0.0);
    EXPECT_EQ(dialog->scanDuration(), 0.0);
    EXPECT_TRUE(dialog->continueMonitoring());
    EXPECT_EQ(dialog->frequencyIndex(), 0);
}

// name labels the test instance, and locale is the name passed to QLocale.
struct FontCase {
    const char* name;
    const char* locale;
    // 0: the platform's own font.
    int pointSize;
};

// The dialog at the platform's font, at the usual desktop font and at a
// large one, in a decimal-point and a decimal-comma locale: the places over
// the picture were measured for a narrower font than any of these.
class AtFont : public AutoStartDialogTest, public ::testing::WithParamInterface<FontCase>
{
protected:
    void SetUp() override
    {
        AutoStartDialogTest::SetUp();
        // The locale becomes the default before any dialog is built, so the spin boxes format with
        // a decimal comma under de_DE. The font is only replaced when a point size is given.
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam().locale)));
        if (GetParam().pointSize > 0)
            QApplication::setFont(QFont(QStringLiteral("Sans Serif"), GetParam().pointSize));
    }
    void TearDown() override
    {
        // m_font was captured when the fixture was constructed, before SetUp swapped the
        // application font. It is restored here before the base class resets the settings and
        // locale.
        QApplication::setFont(m_font);
        AutoStartDialogTest::TearDown();
    }

    // The dialog as shown, in the stop mode that shows the most controls.
    std::unique_ptr<autoStartDialog> openShown()
    {
        auto dialog = open();
        // Selecting the threshold stop shows the stop parameter, both stop directions, the stop
        // threshold and the post duration. The scan duration box stays hidden.
        find<QComboBox>(*dialog, "stopCondition")->setCurrentText(QStringLiteral("Stop Threshold"));
        dialog->show();
        return dialog;
    }

    // Inside the dialog, and over no other control shown beside it.
    static void expectInsideAndApart(const autoStartDialog& dialog, const QWidget& control)
    {
        // mapTo gives the control's top-left corner in dialog coordinates. The control's full
        // rectangle from that point must lie within the dialog.
        EXPECT_TRUE(dialog.rect().contains(QRect(control.mapTo(&dialog, QPoint(0, 0)), control.size())));
        // Only direct siblings are compared, in their shared parent's coordinates. Siblings not
        // visible to the dialog are skipped, such as scanDuration in threshold mode.
        const auto neighbours =
            control.parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (const QWidget* other : neighbours) {
            if (other != &control && other->isVisibleTo(&dialog)) {
                EXPECT_FALSE(other->geometry().intersects(control.geometry()))
                    << other->objectName().toStdString();
            }
        }
    }

private:
    const QFont m_font = QApplication::font();
};

// Every choice and every caption over the picture shows its whole text
// inside the dialog.
TEST_P(AtFont, EveryChoiceAndCaptionShowsItsWholeTextInsideTheDialog)
{
    const auto dialog = openShown();
    QList<QWidget*> texts;
    for (QRadioButton* choice : dialog->findChildren<QRadioButton*>())
        texts.append(choice);
    for (QLabel* caption : find<QFrame>(*dialog, "imageFrame")->findChildren<QLabel*>())
        texts.append(caption);
    for (QWidget* text : texts) {
        SCOPED_TRACE(text->objectName().toStdString());
        // A width below the size hint means the control's text is drawn cut. The mapped rectangle
        // then has to sit wholly inside the dialog.
        EXPECT_GE(text->width(), text->sizeHint().width());
        const QRect place(text->mapTo(dialog.get(), QPoint(0, 0)), text->size());
        EXPECT_TRUE(dialog->rect().contains(place));
    }
}

// Every entry of every list shows whole, a frequency with its unit, and the
// lists stay inside the dialog apart from the other controls.
TEST_P(AtFont, EveryListEntryShowsWhole)
{
    const auto dialog = openShown();
    for (const QComboBox* list : dialog->findChildren<QComboBox*>()) {
        SCOPED_TRACE(list->objectName().toStdString());
        // Every list must hold more than one entry. For the frequency list that relies on the
        // fixture sensor having two enabled frequencies.
        EXPECT_GT(list->count(), 1);
        // cutEntries lists the entries too wide for the list, so an empty result means every entry
        // fits.
        EXPECT_EQ(comboroom::cutEntries(*list), QStringList());
        expectInsideAndApart(*dialog, *list);
    }
}

// Every number a field takes shows whole in it: both ends of its range,
// for every parameter a threshold can be in.
TEST_P(AtFont, EveryNumberShowsWhole)
{
    const auto dialog = openShown();
    auto* start = find<QComboBox>(*dialog, "startParameter");
    auto* stop = find<QComboBox>(*dialog, "stopParameter");
    // The same position is set on both lists, and the threshold ranges change with the parameter;
    // power reaches 1e19, for example. So both ends of every field are checked for each parameter.
    for (int position = 0; position < start->count(); ++position) {
        start->setCurrentIndex(position);
        stop->setCurrentIndex(position);
        for (QDoubleSpinBox* field : dialog->findChildren<QDoubleSpinBox*>()) {
            for (const double end : {field->minimum(), field->maximum()}) {
                field->setValue(end);
                // The trace is built after setValue so it shows the text actually displayed and
                // the width it had to fit.
                SCOPED_TRACE(QStringLiteral("%1 %2 in %3 px")
                                 .arg(field->objectName(), field->text())
                                 .arg(field->width())
                                 .toStdString());
                EXPECT_TRUE(editroom::showsWhole(*field->findChild<QLineEdit*>()));
            }
            expectInsideAndApart(*dialog, *field);
        }
    }
}

// Every unit either list can choose is shown whole in its label, which
// stays inside the dialog and covers no other control.
TEST_P(AtFont, ShowEveryUnitWhole)
{
    const auto dialog = openShown();
    const struct {
        const char* list;
        const char* label;
    } sides[] = {{"startParameter", "startUnitLabel"}, {"stopParameter", "stopUnitLabel"}};
    for (const auto& side : sides) {
        auto* list = find<QComboBox>(*dialog, side.list);
        auto* label = find<QLabel>(*dialog, side.label);
        for (int position = 0; position < list->count(); ++position) {
            list->setCurrentIndex(position);
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(side.label), label->text()).toStdString());
            const QFontMetrics metrics = label->fontMetrics();
            // The width needed is the text advance plus the indent, with a negative indent counted
            // as 0. The contents rectangle, less the margin on both sides, must hold that width
            // and one line of height.
            const int needed = metrics.horizontalAdvance(label->text()) + std::max(0, label->indent());
            EXPECT_GE(label->contentsRect().width() - 2 * label->margin(), needed);
            EXPECT_GE(label->contentsRect().height() - 2 * label->margin(), metrics.height());
            expectInsideAndApart(*dialog, *label);
        }
    }
}

// Six instances: three fonts times two locales, where point size 0 keeps the platform font. The
// name lambda turns each case into a readable test name.
INSTANTIATE_TEST_SUITE_P(
    AutoStartDialog, AtFont,
    ::testing::Values(FontCase{"PlatformFont", "C", 0}, FontCase{"PlatformFontGerman", "de_DE", 0},
                      FontCase{"DesktopFont", "C", 9}, FontCase{"DesktopFontGerman", "de_DE", 9},
                      FontCase{"LargeFont", "C", 12}, FontCase{"LargeFontGerman", "de_DE", 12}),
    [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

TEST_F(AutoStartDialogTest, ParameterChoiceSetsIdUnitAndThresholdRange)
{
    const struct {
        int position;
        int id;
        const char* unit;
        double minimum;
        double maximum;
        // Positions and ids differ: the third list entry reports id 5, so the accessors return an
        // id, not a list position. Each tooltip prints the range in %g style, for example 1e+10.
        const char* toolTip;
    } cases[] = {
        {0, 0, "Volts", 0.0, 1e10, "Min: 0, Max: 1e+10"},
        {1, 1, "Amps", -100000.0, 1e10, "Min: -100000, Max: 1e+10"},
        {2, 5, "Watts", -100000.0, 1e19, "Min: -100000, Max: 1e+19"},
    };
    const auto dialog = open();
    auto* start = find<QComboBox>(*dialog, "startParameter");
    auto* stop = find<QComboBox>(*dialog, "stopParameter");
    auto* startBox = find<QDoubleSpinBox>(*dialog, "thresholdStart");
    auto* stopBox = find<QDoubleSpinBox>(*dialog, "thresholdStop");
    // Start from the far end so every case changes the selection.
    start->setCurrentIndex(2);
    stop->setCurrentIndex(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        start->setCurrentIndex(c.position);
        stop->setCurrentIndex(c.position);
        EXPECT_EQ(dialog->startParameterIndex(), c.id);
        EXPECT_EQ(dialog->stopParameterIndex(), c.id);
        EXPECT_EQ(find<QLabel>(*dialog, "startUnitLabel")->text(), c.unit);
        EXPECT_EQ(find<QLabel>(*dialog, "stopUnitLabel")->text(), c.unit);
        for (QDoubleSpinBox* box : {startBox, stopBox}) {
            EXPECT_EQ(box->minimum(), c.minimum);
            EXPECT_EQ(box->maximum(), c.maximum);
            EXPECT_EQ(box->toolTip(), c.toolTip);
            EXPECT_EQ(box->decimals(), 3);
        }
    }
}

TEST_F(AutoStartDialogTest, SecondsBoxesHaveTheirRangesAndDecimals)
{
    const auto dialog = open();
    const struct {
        const char* name;
        double minimum;
        double maximum;
        int decimals;
        const char* toolTip;
    } boxes[] = {
        {"scanDuration", 1.0, 18000.0, 1, "Min: 1, Max: 18000"},
        {"preDuration", 0.0, 600.0, 0, "Min: 0, Max: 600"},
        {"postDuration", 0.0, 600.0, 0, "Min: 0, Max: 600"},
    };
    // All three seconds boxes show no arrow buttons and keep their tooltip for 2000 ms. Only the
    // scan duration takes a decimal place.
    for (const auto& b : boxes) {
        auto* box = find<QDoubleSpinBox>(*dialog, b.name);
        EXPECT_EQ(box->minimum(), b.minimum) << b.name;
        EXPECT_EQ(box->maximum(), b.maximum) << b.name;
        EXPECT_EQ(box->decimals(), b.decimals) << b.name;
        EXPECT_EQ(box->toolTip(), b.toolTip) << b.name;
        EXPECT_EQ(box->buttonSymbols(), QAbstractSpinBox::NoButtons) << b.name;
        EXPECT_EQ(box->toolTipDuration(), 2000) << b.name;
    }
}

TEST_F(AutoStartDialogTest, ScanDurationCountsOnlyWhenTheStopIsADuration)
{
    const auto dialog = open();
    auto* condition = find<QComboBox>(*dialog, "stopCondition");
    // The value is set while the box is hidden. The accessor returns 42.5 only in duration mode
    // and 0 otherwise, even though the box keeps its value.
    find<QDoubleSpinBox>(*dialog, "scanDuration")->setValue(42.5);

    condition->setCurrentText(QStringLiteral("Duration"));
    EXPECT_EQ(dialog->scanDuration(), 42.5);
    EXPECT_FALSE(find<QDoubleSpinBox>(*dialog, "scanDuration")->isHidden());
    for (const char* name : {"stopParameter", "stopOver", "stopBelow", "thresholdStop", "postDuration",
                             "useSameThresholdsButton"})
        EXPECT_TRUE(find<QWidget>(*dialog, name)->isHidden()) << name;

    condition->setCurrentText(QStringLiteral("Stop Threshold"));
    EXPECT_EQ(dialog->scanDuration(), 0.0);
    EXPECT_TRUE(find<QDoubleSpinBox>(*dialog, "scanDuration")->isHidden());
    EXPECT_FALSE(find<QWidget>(*dialog, "useSameThresholdsButton")->isHidden());
}

TEST_F(AutoStartDialogTest, StopButtonsSetTheStopDirectionOnly)
{
    // Unless the mirror is on, each pair of radio buttons moves only its own direction.
    const auto dialog = open();
    find<QRadioButton>(*dialog, "stopOver")->click();
    EXPECT_TRUE(dialog->stopOver());
    EXPECT_TRUE(dialog->startOver());
    find<QRadioButton>(*dialog, "startBelow")->click();
    EXPECT_FALSE(dialog->startOver());
    EXPECT_TRUE(dialog->stopOver());
    find<QRadioButton>(*dialog, "stopBelow")->click();
    EXPECT_FALSE(dialog->stopOver());
    EXPECT_FALSE(dialog->startOver());
}

// The conditions before a press of "=>", the presses, and what shows after.
struct MirrorCase {
    const char* name;
    int startPosition;
    double startValue;
    bool startBelow;
    int stopPosition;
    double stopValue;
    bool stopOverFirst;
    int presses;
    const char* expectedText;
    int expectedStopPosition;
    double expectedStopValue;
    bool expectedStopOver;
};

class MirrorPresses : public AutoStartDialogTest, public ::testing::WithParamInterface<MirrorCase>
{
};

TEST_P(MirrorPresses, LeaveTheModeWhereTheCopyFindsDifferences)
{
    const MirrorCase& c = GetParam();
    const auto dialog = open();
    // Each parameter is set before its threshold, so the value lands in that parameter's range.
    // For example, -5 for power fits its minimum of -100000.
    find<QComboBox>(*dialog, "startParameter")->setCurrentIndex(c.startPosition);
    find<QDoubleSpinBox>(*dialog, "thresholdStart")->setValue(c.startValue);
    if (c.startBelow)
        find<QRadioButton>(*dialog, "startBelow")->click();
    find<QComboBox>(*dialog, "stopParameter")->setCurrentIndex(c.stopPosition);
    find<QDoubleSpinBox>(*dialog, "thresholdStop")->setValue(c.stopValue);
    if (c.stopOverFirst)
        find<QRadioButton>(*dialog, "stopOver")->click();

    for (int press = 0; press < c.presses; ++press)
        find<QPushButton>(*dialog, "useSameThresholdsButton")->click();

    EXPECT_EQ(mirrorText(*dialog), c.expectedText);
    EXPECT_EQ(find<QComboBox>(*dialog, "stopParameter")->currentIndex(), c.expectedStopPosition);
    EXPECT_EQ(dialog->stopThreshold(), c.expectedStopValue);
    EXPECT_EQ(dialog->stopOver(), c.expectedStopOver);
    EXPECT_EQ(find<QRadioButton>(*dialog, "stopOver")->isChecked(), c.expectedStopOver);
}

// Tracing ClampedByTheOldRange: the stop box still has the voltage range, from 0, when -5 arrives,
// so it holds 0. Only then does the stop parameter move to position 2, and the text stays "=>".
// The second press finds the power range and places -5, giving "=".
INSTANTIATE_TEST_SUITE_P(
    AutoStartDialog, MirrorPresses,
    ::testing::Values(
        // Nothing to copy: the mode holds.
        MirrorCase{"AlreadyMirrored", 0, 0.0, false, 0, 0.0, false, 1, "=", 0, 0.0, false},
        // Only the direction differs; setting it from code emits no click.
        MirrorCase{"OnlyDirection", 1, 2.0, false, 1, 2.0, true, 1, "=", 1, 2.0, false},
        MirrorCase{"BelowStartGivesOverStop", 1, 2.0, true, 1, 2.0, false, 1, "=", 1, 2.0, true},
        // The threshold copy meets different parameters, then unmirrored
        // directions; a second press finds everything copied.
        MirrorCase{"ParameterDiffers", 1, 2.0, false, 0, 0.0, false, 1, "=>", 1, 2.0, false},
        MirrorCase{"ParameterDiffersTwice", 1, 2.0, false, 0, 0.0, false, 2, "=", 1, 2.0, false},
        MirrorCase{"DirectionAndThreshold", 0, 3.0, false, 0, 1.0, true, 1, "=>", 0, 3.0, false},
        MirrorCase{"DirectionAndThresholdTwice", 0, 3.0, false, 0, 1.0, true, 2, "=", 0, 3.0, false},
        // The parameter copy alone, with the thresholds equal already.
        MirrorCase{"ParameterOnly", 2, 4.0, false, 1, 4.0, false, 1, "=", 2, 4.0, false},
        // A negative power threshold is clamped by the voltage range of the
        // stop box before its parameter follows; the second press copies it.
        MirrorCase{"ClampedByTheOldRange", 2, -5.0, false, 0, 1.0, false, 1, "=>", 2, 0.0, false},
        MirrorCase{"ClampedByTheOldRangeTwice", 2, -5.0, false, 0, 1.0, false, 2, "=", 2, -5.0, false}),
    [](const ::testing::TestParamInfo<MirrorCase>& info) { return std::string(info.param.name); });

// Each change comes right after one press has set "=". Touching the stop side leaves the mirror,
// while a start threshold edit keeps it. Clicking stopBelow keeps it because stopBelow is already
// checked, and index 0 of the stop condition is the duration stop.
TEST_F(AutoStartDialogTest, ChangingTheStopSideLeavesTheMirror)
{
    const struct {
        const char* name;
        std::function<void(autoStartDialog&)> change;
        const char* expectedText;
    } changes[] = {
        {"other stop direction", [](autoStartDialog& d) { find<QRadioButton>(d, "stopOver")->click(); },
         "=>"},
        {"same stop direction", [](autoStartDialog& d) { find<QRadioButton>(d, "stopBelow")->click(); }, "="},
        {"stop threshold",
         [](autoStartDialog& d) { find<QDoubleSpinBox>(d, "thresholdStop")->setValue(7.0); }, "=>"},
        {"stop parameter",
         [](autoStartDialog& d) { find<QComboBox>(d, "stopParameter")->setCurrentIndex(1); }, "=>"},
        {"start threshold",
         [](autoStartDialog& d) { find<QDoubleSpinBox>(d, "thresholdStart")->setValue(7.0); }, "="},
        {"duration", [](autoStartDialog& d) { find<QComboBox>(d, "stopCondition")->setCurrentIndex(0); },
         "=>"},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        const auto dialog = open();
        find<QPushButton>(*dialog, "useSameThresholdsButton")->click();
        ASSERT_EQ(mirrorText(*dialog), "=");
        c.change(*dialog);
        EXPECT_EQ(mirrorText(*dialog), c.expectedText);
    }
}

TEST_F(AutoStartDialogTest, MirroredStartDirectionTurnsTheStopDirection)
{
    // With the mirror on, a start direction click sets the opposite stop direction and leaves the
    // mode at "=".
    const auto dialog = open();
    find<QPushButton>(*dialog, "useSameThresholdsButton")->click();
    find<QRadioButton>(*dialog, "startBelow")->click();
    EXPECT_FALSE(dialog->startOver());
    EXPECT_TRUE(dialog->stopOver());
    EXPECT_TRUE(find<QRadioButton>(*dialog, "stopOver")->isChecked());
    EXPECT_EQ(mirrorText(*dialog), "=");
    find<QRadioButton>(*dialog, "startOver")->click();
    EXPECT_FALSE(dialog->stopOver());
    EXPECT_TRUE(find<QRadioButton>(*dialog, "stopBelow")->isChecked());
}

TEST_F(AutoStartDialogTest, OkAndCancelBothStoreTheChoices)
{
    for (const char* button : {"okButton", "cancelButton"}) {
        SCOPED_TRACE(button);
        // Settings are cleared for each button, and the inner scope ends that dialog before the
        // next is opened from what it stored.
        QSettings().clear();
        {
            const auto dialog = open();
            find<QComboBox>(*dialog, "startParameter")->setCurrentIndex(2);
            find<QDoubleSpinBox>(*dialog, "thresholdStart")->setValue(12.5);
            find<QDoubleSpinBox>(*dialog, "preDuration")->setValue(4);
            find<QComboBox>(*dialog, "stopCondition")->setCurrentIndex(0);
            find<QDoubleSpinBox>(*dialog, "scanDuration")->setValue(90.5);
            find<QComboBox>(*dialog, "stopParameter")->setCurrentIndex(1);
            find<QDoubleSpinBox>(*dialog, "thresholdStop")->setValue(-3.25);
            find<QDoubleSpinBox>(*dialog, "postDuration")->setValue(6);
            find<QRadioButton>(*dialog, "stopMonitoring")->click();
            find<QPushButton>(*dialog, button)->click();
            EXPECT_EQ(dialog->result(),
                      QString(button) == "okButton" ? QDialog::Accepted : QDialog::Rejected);
        }
        const auto again = open();
        // Position 2 is read back as id 5. Clicking stopMonitoring is stored as continueMonitoring
        // false.
        EXPECT_EQ(again->startParameterIndex(), 5);
        EXPECT_EQ(again->startThreshold(), 12.5);
        EXPECT_EQ(again->preDuration(), 4.0);
        EXPECT_EQ(again->scanDuration(), 90.5);
        EXPECT_EQ(again->stopParameterIndex(), 1);
        EXPECT_EQ(again->stopThreshold(), -3.25);
        EXPECT_EQ(again->postDuration(), 6.0);
        EXPECT_FALSE(again->continueMonitoring());
        // Directions are not stored.
        EXPECT_TRUE(again->startOver());
        EXPECT_FALSE(again->stopOver());
    }
}

TEST_F(AutoStartDialogTest, EscapeRejectsWithoutStoring)
{
    const auto dialog = open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    find<QDoubleSpinBox>(*dialog, "thresholdStart")->setValue(9.0);
    // Escape rejects and hides the dialog. The settings group is the sensor serial, A123, since no
    // nickname is set, and no threshold key appears under it.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(QSettings().contains(QStringLiteral("A123/startthresholdvalue")));
}

TEST_F(AutoStartDialogTest, StoredIndexOutsideTheListSelectsNothing)
{
    QSettings settings;
    // Position 7 is beyond the list, so the list selects nothing while startParameterIndex falls
    // back to 0 with the Volts label. The start box minimum stays at -100000, so -20 is kept. Text
    // that is not a number, "abc", leaves the scan box at its minimum 1.0, which counts because
    // stopcondition 0 is the duration stop.
    settings.setValue(QStringLiteral("A123/startparameterindex"), 7);
    settings.setValue(QStringLiteral("A123/startthresholdvalue"), QStringLiteral("-20"));
    settings.setValue(QStringLiteral("A123/scanduration"), QStringLiteral("abc"));
    settings.setValue(QStringLiteral("A123/stopcondition"), 0);
    settings.sync();
    const auto dialog = open();
    EXPECT_EQ(find<QComboBox>(*dialog, "startParameter")->currentIndex(), -1);
    EXPECT_EQ(dialog->startParameterIndex(), 0);
    EXPECT_EQ(find<QLabel>(*dialog, "startUnitLabel")->text(), "Volts");
    EXPECT_EQ(find<QDoubleSpinBox>(*dialog, "thresholdStart")->minimum(), -100000.0);
    EXPECT_EQ(dialog->startThreshold(), -20.0);
    EXPECT_EQ(dialog->scanDuration(), 1.0);
}

TEST_F(AutoStartDialogTest, NicknameChoosesTheSettingsGroup)
{
    {
        const auto dialog = open();
        find<QDoubleSpinBox>(*dialog, "thresholdStart")->setValue(2.0);
        find<QPushButton>(*dialog, "okButton")->click();
    }
    // A nickname replaces the serial as the group, so the second dialog starts from 0 and stores
    // apart. Thresholds are stored as text with three decimals. Clearing the nickname returns to
    // the serial group.
    sensor_.setNickname(QStringLiteral("Chamber 2"));
    {
        const auto dialog = open();
        EXPECT_EQ(dialog->startThreshold(), 0.0);
        find<QDoubleSpinBox>(*dialog, "thresholdStart")->setValue(3.0);
        find<QPushButton>(*dialog, "okButton")->click();
    }
    QSettings settings;
    EXPECT_EQ(settings.value(QStringLiteral("A123/startthresholdvalue")).toString(), "2.000");
    EXPECT_EQ(settings.value(QStringLiteral("Chamber 2/startthresholdvalue")).toString(), "3.000");
    sensor_.setNickname(QString());
    EXPECT_EQ(open()->startThreshold(), 2.0);
}

TEST_F(AutoStartDialogTest, FrequencyListHoldsTheEnabledFrequencies)
{
    const auto dialog = open();
    auto* box = find<QComboBox>(*dialog, "frequencyBox");
    // The fixture's frequency at flag 0 is left out, and flags 1 and 3 both count as enabled.
    // Entries show two integer digits, as in "02.00 MHz". A sensor with no enabled frequency
    // reports -1.
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "02.00 MHz");
    EXPECT_EQ(box->itemText(1), "27.12 MHz");
    EXPECT_EQ(box->itemData(1).toInt(), 1);
    box->setCurrentIndex(1);
    EXPECT_EQ(dialog->frequencyIndex(), 1);

    FakeSensor noFrequency({13.56}, {0});
    const autoStartDialog empty(&noFrequency, nullptr, false);
    EXPECT_EQ(empty.frequencyIndex(), -1);
}

TEST_F(AutoStartDialogTest, ThresholdsSurviveADecimalCommaLocale)
{
    // The box shows the German form "0,500", but the stored text uses a decimal point. Reading
    // accepts both the point and the comma form.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        const auto dialog = open();
        find<QDoubleSpinBox>(*dialog, "thresholdStart")->setValue(0.5);
        find<QDoubleSpinBox>(*dialog, "thresholdStop")->setValue(1234.25);
        find<QDoubleSpinBox>(*dialog, "preDuration")->setValue(12);
        ASSERT_EQ(find<QDoubleSpinBox>(*dialog, "thresholdStart")->text(), "0,500");
        find<QPushButton>(*dialog, "okButton")->click();
    }
    EXPECT_EQ(QSettings().value(QStringLiteral("A123/startthresholdvalue")).toString(), "0.500");
    {
        const auto dialog = open();
        EXPECT_EQ(dialog->startThreshold(), 0.5);
        EXPECT_EQ(dialog->stopThreshold(), 1234.25);
        EXPECT_EQ(dialog->preDuration(), 12.0);
    }
    // Values stored by earlier versions as the displayed text.
    QSettings().setValue(QStringLiteral("A123/startthresholdvalue"), QStringLiteral("0,500"));
    QSettings().setValue(QStringLiteral("A123/stopthresholdvalue"), QStringLiteral("1234,250"));
    const auto dialog = open();
    EXPECT_EQ(dialog->startThreshold(), 0.5);
    EXPECT_EQ(dialog->stopThreshold(), 1234.25);
}

} // namespace
