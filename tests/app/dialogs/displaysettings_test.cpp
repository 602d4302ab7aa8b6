/*
 * Tests the DisplaySettings dialog with GoogleTest and QtTest by building a dialog, driving its
 * widgets by object name (clicks, key presses, preset choices, Apply and Cancel) and then checking
 * its pending and applied flag sets, the DisplayOptions keys in QSettings, the global CSV options,
 * its signals and the shared scan limit. The fixture clears QSettings around every test, saves and
 * restores the CSV options in view, and resets the ScanHandler singleton's limit to 30, so no test
 * sees another's state. Index-to-name helpers and flagsOf build the expected option sets.
 * Parameterized suites cover stored CSV columns, displayedParameterAt, stored delimiters and
 * scan-limit entries. The last test exports a scan to a temporary file to check that the applied
 * columns and delimiter reach the CSV header.
 */
#include "app/dialogs/displaysettings.h"

#include "scans/csvoptions.h"
#include "scans/parameternames.h"
#include "scans/scanhandler.h"
#include "support/messageboxanswer.h"
#include "support/scanfactory.h"
#include "ui_displaysettings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

namespace {

// Display box names by option index, as the dialog looks them up.
QString displayBoxName(int index)
{
    // Only the listed indices have a name here; any other gives an empty name, and findChild
    // treats an empty name as matching any object, so callers must pass listed indices only.
    switch (index) {
    case 0:
        return QStringLiteral("voltageHCheckBox");
    case 1:
        return QStringLiteral("powerCheckBox");
    case 2:
        return QStringLiteral("frequencyCheckBox");
    case 3:
        return QStringLiteral("phaseHCheckBox");
    case 4:
        return QStringLiteral("currentHCheckBox");
    case 5:
        return QStringLiteral("forwardPowerCheckBox");
    case 6:
        return QStringLiteral("reflectedPowerCheckBox");
    case 7:
        return QStringLiteral("impedanceHComplexCheckBox");
    case 11:
        return QStringLiteral("swrCheckBox");
    case 15:
        return QStringLiteral("voltagePhaseCheckBox");
    case 36:
        return QStringLiteral("pulseFrequencyCheckBox");
    case 37:
        return QStringLiteral("pulseDutyCycleCheckBox");
    default:
        return QString();
    }
}

// Covers just the first five CSV boxes; tests reach the other CSV boxes by their literal object
// names.
QString csvBoxName(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("voltageToCSVCheckBox");
    case 1:
        return QStringLiteral("powerToCSVCheckBox");
    case 2:
        return QStringLiteral("frequencyToCSVCheckBox");
    case 3:
        return QStringLiteral("phaseToCSVCheckBox");
    case 4:
        return QStringLiteral("currentToCSVCheckBox");
    default:
        return QString();
    }
}

// The 21 option indices the dialog offers: 0 to 15 and 33 to 37. Many counts below derive from it,
// for example 21 enabled display boxes, 42 option boxes in both columns, and 2 * 21 Display_ and
// Csv_ keys.
const int usedIndices[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 33, 34, 35, 36, 37};

// Builds an expected flag set from indices, for example flagsOf({0, 1, 2, 3, 4}) for the five
// options a fresh dialog displays; every index must lie within OptionFlags.
DisplaySettings::OptionFlags flagsOf(std::initializer_list<int> indices)
{
    // Value-initialised, so every index not passed in stays false.
    DisplaySettings::OptionFlags flags{};
    for (int i : indices)
        flags[static_cast<size_t>(i)] = true;
    return flags;
}

// The base fixture for every test here, parameterized suites included.
class DisplaySettingsTest : public ::testing::Test
{
protected:
    // Every dialog in a test is built after this, so it loads from empty settings unless the test
    // stores keys first.
    void SetUp() override
    {
        QSettings().clear();
        savedCsv = csvOptionsInView();
        // ScanHandler is a singleton shared by all tests, and several tests expect 30 as the limit
        // left in place, such as the refused scan-limit entries and the language-change test.
        ScanHandler::getInstance()->setScanLimit(30);
    }
    // Undoes what a test may have applied: stored keys, the global CSV options and the scan limit.
    void TearDown() override
    {
        QSettings().clear();
        applyCsvOptions(savedCsv);
        ScanHandler::getInstance()->setScanLimit(30);
    }

    // Every key the dialog reads or writes lives under the DisplayOptions group, so keys are
    // written with that prefix.
    static void store(const QString& key, const QVariant& value)
    {
        QSettings settings;
        settings.setValue(QStringLiteral("DisplayOptions/") + key, value);
    }
    // Stores a display set: exactly the given options ticked.
    static void storeDisplayed(const std::vector<const char*>& keys)
    {
        // Writes the five default options off first, because a fresh store displays exactly these;
        // the keys passed in then form the whole set, and storeDisplayed({}) leaves nothing
        // displayed.
        for (const char* key : {"Voltage", "Power", "Frequency", "Phase", "Current"})
            store(QStringLiteral("Display_") + key, false);
        for (const char* key : keys)
            store(QStringLiteral("Display_") + key, true);
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void; a missing widget is reported with its name and null is still returned.
    template <typename T> static T* child(const DisplaySettings& dialog, const QString& name)
    {
        T* widget = dialog.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << qPrintable(name);
        return widget;
    }
    static QCheckBox* displayBox(const DisplaySettings& dialog, int index)
    {
        return child<QCheckBox>(dialog, displayBoxName(index));
    }
    static QCheckBox* csvBox(const DisplaySettings& dialog, int index)
    {
        return child<QCheckBox>(dialog, csvBoxName(index));
    }
    // The combo's text, not a stored value, is what the user sees as the active preset.
    static QString presetShown(const DisplaySettings& dialog)
    {
        return child<QComboBox>(dialog, QStringLiteral("cbPresets"))->currentText();
    }
    // ASSERT_GE here only returns from this helper on a missing entry; the failure is still
    // recorded for the test.
    static void choosePreset(DisplaySettings& dialog, const QString& text)
    {
        auto* presets = child<QComboBox>(dialog, QStringLiteral("cbPresets"));
        const int index = presets->findText(text);
        ASSERT_GE(index, 0);
        presets->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which QComboBox only sends on user
        // interaction, so the signal is emitted by hand to run the dialog's handler as a real
        // choice would.
        emit presets->activated(text);
    }
    // Counts enabled display-column boxes by dropping every name containing CSV and the
    // short-names box; with no cap in force this gives 21, and with eight displayed only those
    // eight stay enabled.
    static int enabledDisplayBoxes(const DisplaySettings& dialog)
    {
        int enabled = 0;
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
            const QString name = box->objectName();
            if (!name.contains(QLatin1String("CSV")) && name != QLatin1String("rbUseShortNames") &&
                name != QLatin1String("cb_FullTimestampToCSV") && box->isEnabled())
                ++enabled;
        }
        return enabled;
    }

    // Filled in SetUp and reapplied in TearDown, since tests change global CSV options such as the
    // delimiter and short names.
    CsvOptionSet savedCsv;
};

} // namespace

TEST_F(DisplaySettingsTest, FreshSettings)
{
    // Set before construction so the limit field can be shown to read the live limit rather than a
    // default.
    ScanHandler::getInstance()->setScanLimit(17);
    DisplaySettings dialog;
    EXPECT_EQ(dialog.displayedCount, 5u);
    EXPECT_EQ(dialog.displayFlags(), flagsOf({0, 1, 2, 3, 4}));
    EXPECT_EQ(presetShown(dialog), QStringLiteral("Custom"));
    for (int index : usedIndices)
        EXPECT_TRUE(dialog.isCsvOptionEnabled(index)) << index;
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        if (box->objectName().contains(QLatin1String("ToCSV")) &&
            box->objectName() != "cb_FullTimestampToCSV")
            EXPECT_TRUE(box->isChecked()) << qPrintable(box->objectName());
    }
    // Indices outside the option set, negative included, report no enabled CSV column.
    for (int index : {16, 17, 32, 38, -1})
        EXPECT_FALSE(dialog.isCsvOptionEnabled(index)) << index;
    EXPECT_EQ(child<QComboBox>(dialog, QStringLiteral("delimiterComboBox"))->currentText(),
              QStringLiteral(";"));
    // The dialog's loaded delimiter is also the global one used by exports.
    EXPECT_EQ(csvDelimiter, QStringLiteral(";"));
    EXPECT_EQ(child<QComboBox>(dialog, QStringLiteral("legendOptions"))->currentText(),
              QStringLiteral("Bottom Right"));
    EXPECT_EQ(dialog.smithPoints(), 0);
    EXPECT_FALSE(dialog.isSimpleSmith());
    EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("scanLimit"))->text(), QStringLiteral("17"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Display Options"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    // Preset entries are checked by position, so their order is part of what is tested.
    const QStringList presets = {"Pre-Match", "Post-Match", "Pulse", "Moduli", "Custom"};
    auto* presetBox = child<QComboBox>(dialog, QStringLiteral("cbPresets"));
    for (int i = 0; i < presets.size(); ++i)
        EXPECT_EQ(presetBox->itemText(i), presets[i]);
    auto* delimiters = child<QComboBox>(dialog, QStringLiteral("delimiterComboBox"));
    EXPECT_EQ(delimiters->count(), 3);
    EXPECT_EQ(delimiters->itemText(2), QStringLiteral("Tab"));
    EXPECT_EQ(child<QComboBox>(dialog, QStringLiteral("legendOptions"))->count(), 6);
}

TEST_F(DisplaySettingsTest, TheLegendBoxShowsEachPositionWhole)
{
    DisplaySettings dialog;
    // Shown so the combo gets its real laid-out width before it is measured.
    dialog.show();
    auto* positions = child<QComboBox>(dialog, QStringLiteral("legendOptions"));
    QStyleOptionComboBox option;
    option.initFrom(positions);
    option.frame = true;
    // Compares each item against the edit field's area from the style, not the whole combo, so the
    // arrow and frame are left out of the width the text may use.
    const QRect field = positions->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, positions);
    for (int i = 0; i < positions->count(); ++i)
        EXPECT_LE(positions->fontMetrics().horizontalAdvance(positions->itemText(i)), field.width())
            << positions->itemText(i).toStdString() << " in a box " << positions->width() << " px wide";
}

// Each option's row is named in the font of the others: the first row once
// had a smaller one of its own.
TEST_F(DisplaySettingsTest, EveryOptionRowIsNamedInOneFont)
{
    // Rows are found through the layout, not by widget names, so the test follows the grid as laid
    // out.
    DisplaySettings dialog;
    auto* grid = dialog.findChild<QGridLayout*>(QStringLiteral("optionsGrid"));
    ASSERT_NE(grid, nullptr);
    QList<QLabel*> names;
    // For each checkbox, finds the row whose column 2 holds a layout containing it and takes the
    // label in column 0 of that row as the row's name.
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        for (int row = 0; row < grid->rowCount(); ++row) {
            QLayoutItem* cell = grid->itemAtPosition(row, 2);
            QLayoutItem* name = grid->itemAtPosition(row, 0);
            if (cell && cell->layout() && cell->layout()->indexOf(box) >= 0 && name &&
                qobject_cast<QLabel*>(name->widget()))
                names.append(qobject_cast<QLabel*>(name->widget()));
        }
    }
    // One named row per option index is expected, so a row with a missing or non-label name fails
    // here.
    ASSERT_EQ(names.size(), static_cast<int>(std::size(usedIndices)));
    for (const QLabel* name : names)
        EXPECT_EQ(name->font(), dialog.font())
            << name->text().toStdString() << " in " << name->font().pointSizeF() << " pt";
}

TEST_F(DisplaySettingsTest, EighthTickDisablesTheRestAndANinthIsRefused)
{
    DisplaySettings dialog;
    // Default five plus two gives seven displayed, still below the cap, so all 21 display boxes
    // stay enabled.
    displayBox(dialog, 5)->click();
    displayBox(dialog, 6)->click();
    EXPECT_EQ(enabledDisplayBoxes(dialog), 21);
    displayBox(dialog, 7)->click();
    EXPECT_EQ(dialog.displayedCount, 8u);
    // At eight displayed only the ticked boxes stay enabled: 8 of 21.
    EXPECT_EQ(enabledDisplayBoxes(dialog), 8);
    EXPECT_FALSE(displayBox(dialog, 11)->isEnabled());

    // A ninth tick (a box enabled some other way) is taken back.
    displayBox(dialog, 11)->setEnabled(true);
    // The box was enabled by hand above; the click is undone and neither the count nor the pending
    // flags change.
    displayBox(dialog, 11)->click();
    EXPECT_FALSE(displayBox(dialog, 11)->isChecked());
    EXPECT_EQ(dialog.displayedCount, 8u);
    EXPECT_FALSE(dialog.pendingDisplayFlags()[11]);

    // Dropping to seven lifts the cap, so all 21 boxes are enabled again.
    displayBox(dialog, 0)->click();
    EXPECT_EQ(dialog.displayedCount, 7u);
    EXPECT_EQ(enabledDisplayBoxes(dialog), 21);
    // A hand edit is kept as the custom set, which the Custom preset later brings back.
    EXPECT_EQ(dialog.customFlags(), flagsOf({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(presetShown(dialog), QStringLiteral("Custom"));
}

namespace {

// Sums the ticks in both pending sets, so each key press can be shown to change exactly one flag.
int tickedOptions(const DisplaySettings& dialog)
{
    const auto& display = dialog.pendingDisplayFlags();
    const auto& csv = dialog.pendingCsvFlags();
    return static_cast<int>(std::count(display.begin(), display.end(), true) +
                            std::count(csv.begin(), csv.end(), true));
}

} // namespace

// Every option box is reached by Tab and by the arrow keys, and Space ticks
// it under the dialog's rules as a click does.
TEST_F(DisplaySettingsTest, EveryOptionBoxIsReachedAndToggledFromTheKeyboard)
{
    DisplaySettings dialog;
    dialog.show();
    // The window must be active for key clicks and focus changes to act as a user's would.
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QSet<QCheckBox*> optionBoxes;
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        if (box->objectName() != QLatin1String("rbUseShortNames") &&
            box->objectName() != QLatin1String("cb_FullTimestampToCSV"))
            optionBoxes.insert(box);
    }
    // 21 display boxes and 21 CSV boxes; the short-names and full-timestamp boxes are not options.
    ASSERT_EQ(optionBoxes.size(), 42);

    auto* presets = child<QComboBox>(dialog, QStringLiteral("cbPresets"));
    presets->setFocus();
    ASSERT_TRUE(presets->hasFocus());
    QSet<QCheckBox*> reached;
    // The 200 presses bound the loop in case focus never returns to the preset combo; reaching it
    // again means the whole tab cycle was walked.
    for (int press = 0; press < 200; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        if (focused == presets)
            break;
        auto* box = qobject_cast<QCheckBox*>(focused);
        // Focus on non-option widgets and on boxes already tried is passed over.
        if (!optionBoxes.contains(box) || reached.contains(box))
            continue;
        reached.insert(box);
        const bool wasTicked = box->isChecked();
        // The tick count before the first Space press is the baseline for a change of exactly one
        // up or down.
        const int ticked = tickedOptions(dialog);
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_NE(box->isChecked(), wasTicked) << qPrintable(box->objectName());
        EXPECT_EQ(tickedOptions(dialog), ticked + (wasTicked ? -1 : 1)) << qPrintable(box->objectName());
        // The second press restores the box, so every later box is tested from the starting state
        // and no cap or last-CSV rule is hit along the way.
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_EQ(box->isChecked(), wasTicked) << qPrintable(box->objectName());
        EXPECT_EQ(tickedOptions(dialog), ticked) << qPrintable(box->objectName());
    }
    EXPECT_EQ(reached.size(), optionBoxes.size());

    QCheckBox* voltage = displayBox(dialog, 0);
    voltage->setFocus();
    // Arrow keys move row by row through both columns: Down from display box 0 reaches CSV box 0,
    // then display box 1, and Up goes back.
    QTest::keyClick(voltage, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), csvBox(dialog, 0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), displayBox(dialog, 1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), csvBox(dialog, 0));
}

// Return in any field applies what was entered, as the main button of a
// dialog does; it never throws the entries away.
TEST_F(DisplaySettingsTest, ReturnInAFieldAppliesTheEntries)
{
    // One entry per kind of field: a line edit, a spin box and a checkbox, where typing a space
    // toggles the box.
    const struct {
        const char* field;
        const char* typed;
    } fields[] = {{"scanLimit", "250"}, {"SmithChartPoints", "250"}, {"voltageHCheckBox", " "}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        DisplaySettings dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto* field = child<QWidget>(dialog, QString::fromLatin1(f.field));
        field->setFocus();
        // Selecting all makes the typed text replace the field's contents instead of adding to it.
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->selectAll();
        if (auto* box = qobject_cast<QSpinBox*>(field))
            box->selectAll();
        // Made before typing so any emission from the keystrokes or from Return is counted.
        QSignalSpy points(&dialog, &DisplaySettings::smithPointsChanged);
        QTest::keyClicks(field, QString::fromLatin1(f.typed));
        // Return must accept the dialog as Apply does, whichever field has focus.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
        // Accepting announces the Smith chart points exactly once, even when the field edited was
        // not the points field.
        ASSERT_EQ(points.size(), 1);
        if (f.field == QLatin1String("scanLimit"))
            EXPECT_EQ(ScanHandler::getInstance()->scanLimit(), 250);
        if (f.field == QLatin1String("SmithChartPoints"))
            EXPECT_EQ(points[0][0].toInt(), 250);
        if (f.field == QLatin1String("voltageHCheckBox"))
            EXPECT_FALSE(QSettings().value(QStringLiteral("DisplayOptions/Display_Voltage")).toBool());
    }
}

TEST_F(DisplaySettingsTest, TheLastCsvBoxCannotBeUnticked)
{
    DisplaySettings dialog;
    // Ticks a known set of CSV columns so the test can untick all but one.
    choosePreset(dialog, QStringLiteral("Post-Match")); // CSV: 0, 1, 2, 3, 4, 7
    for (int index : {1, 2, 3, 4})
        csvBox(dialog, index)->click();
    auto* impedance = child<QCheckBox>(dialog, QStringLiteral("impedanceComplexToCSVCheckBox"));
    impedance->click();
    // Index 7 is the complex-impedance column, reached by its literal name; unticking it leaves
    // only column 0.
    EXPECT_EQ(dialog.pendingCsvFlags(), flagsOf({0}));
    // Clicking the last ticked CSV box leaves it ticked and the set unchanged.
    csvBox(dialog, 0)->click();
    EXPECT_TRUE(csvBox(dialog, 0)->isChecked());
    EXPECT_EQ(dialog.pendingCsvFlags(), flagsOf({0}));
    EXPECT_EQ(presetShown(dialog), QStringLiteral("Custom"));
}

TEST_F(DisplaySettingsTest, ACsvTickWithNoneTickedTicksCurrentAndTheBoxClicked)
{
    storeDisplayed({});
    DisplaySettings dialog;
    // Custom with nothing displayed leaves both columns empty.
    choosePreset(dialog, QStringLiteral("Custom")); // nothing displayed: no CSV column either
    ASSERT_EQ(dialog.pendingCsvFlags(), flagsOf({}));
    // With no CSV column ticked, one click ticks the box clicked plus column 4, the current
    // column.
    csvBox(dialog, 1)->click();
    EXPECT_EQ(dialog.pendingCsvFlags(), flagsOf({1, 4}));
    EXPECT_TRUE(csvBox(dialog, 1)->isChecked());
    EXPECT_TRUE(csvBox(dialog, 4)->isChecked());
}

TEST_F(DisplaySettingsTest, ModuliAfterAThreeOptionCustomSetFillsBothColumns)
{
    DisplaySettings dialog;
    // Clicking 3 and 4 unticks two of the five defaults, leaving {0, 1, 2} as the hand-edited set.
    displayBox(dialog, 3)->click();
    displayBox(dialog, 4)->click();
    ASSERT_EQ(dialog.displayedCount, 3u);
    // Moduli sets the same eight options in both columns, which reaches the cap of eight.
    choosePreset(dialog, QStringLiteral("Moduli"));
    const DisplaySettings::OptionFlags moduli = flagsOf({0, 1, 2, 3, 4, 15, 36, 37});
    EXPECT_EQ(dialog.displayedCount, 8u);
    EXPECT_EQ(dialog.pendingDisplayFlags(), moduli);
    EXPECT_EQ(dialog.pendingCsvFlags(), moduli);
    // At eight displayed only the eight ticked display boxes stay enabled.
    EXPECT_EQ(enabledDisplayBoxes(dialog), 8);
    EXPECT_TRUE(displayBox(dialog, 15)->isChecked());
    EXPECT_FALSE(csvBox(dialog, 0) == nullptr);
    EXPECT_TRUE(child<QCheckBox>(dialog, QStringLiteral("voltagePhaseToCSV"))->isChecked());
    EXPECT_FALSE(child<QCheckBox>(dialog, QStringLiteral("swrToCSVCheckBox"))->isChecked());

    // Custom brings back the last set edited by hand, in both columns.
    choosePreset(dialog, QStringLiteral("Custom"));
    // Custom restores {0, 1, 2} in both columns, not only in the display column.
    EXPECT_EQ(dialog.pendingDisplayFlags(), flagsOf({0, 1, 2}));
    EXPECT_EQ(dialog.pendingCsvFlags(), flagsOf({0, 1, 2}));
    EXPECT_FALSE(csvBox(dialog, 3)->isChecked());
    // Back under eight, every display box is enabled again.
    EXPECT_EQ(enabledDisplayBoxes(dialog), 21);
}

TEST_F(DisplaySettingsTest, AStoredSetOfMoreThanEightDropsTheHighestIndices)
{
    // Ten options: indices 0 to 5, 11, 33, 36 and 37.
    storeDisplayed({"Voltage", "Power", "Frequency", "Phase", "Current", "ForwardPower", "SWR", "Energy",
                    "PulseDutyCycle", "PulseFrequency"});
    DisplaySettings dialog;
    EXPECT_EQ(dialog.displayedCount, 8u);
    // The eight lowest indices are kept and 36 and 37, the two highest, are dropped.
    EXPECT_EQ(dialog.displayFlags(), flagsOf({0, 1, 2, 3, 4, 5, 11, 33}));
}

TEST_F(DisplaySettingsTest, AnEmptyPresetAppliedKeepsTheDefaultCsvColumns)
{
    storeDisplayed({});
    DisplaySettings dialog;
    // Custom with nothing displayed leaves no CSV column ticked.
    choosePreset(dialog, QStringLiteral("Custom")); // nothing displayed: no CSV box ticked
    ASSERT_EQ(dialog.pendingCsvFlags(), flagsOf({}));
    // Applying an empty CSV set replaces it with all 21 columns rather than storing it empty.
    child<QPushButton>(dialog, QStringLiteral("pbApply"))->click();
    DisplaySettings::OptionFlags defaults{};
    for (int index : usedIndices)
        defaults[static_cast<size_t>(index)] = true;
    EXPECT_EQ(dialog.pendingCsvFlags(), defaults);
    for (int index : usedIndices)
        EXPECT_TRUE(dialog.isCsvOptionEnabled(index)) << index;
    EXPECT_TRUE(csvBox(dialog, 3)->isChecked());
    // A new dialog reading the stored keys shows the defaults as well.
    DisplaySettings reopened;
    EXPECT_EQ(reopened.pendingCsvFlags(), defaults);
}

// One stored CSV case: the keys stored on and the columns the dialog is then expected to load.
struct StoredCsvCase {
    const char* name;
    std::vector<const char*> stored; // the Csv_ keys stored on, every other one off
    std::vector<int> columns;        // the option indices exported
};

class StoredCsvColumns : public DisplaySettingsTest, public ::testing::WithParamInterface<StoredCsvCase>
{
};

// The boxes keep at least one column ticked; a store with none (damaged or
// edited by hand) gets the defaults rather than files with a time column only.
TEST_P(StoredCsvColumns, LoadWithAtLeastOneColumn)
{
    // All 21 Csv_ keys are written off, so the case's keys alone decide the loaded columns.
    for (const char* key : {"Voltage",        "Power",          "Frequency",      "Phase",
                            "Current",        "ForwardPower",   "ReflectedPower", "ImpedanceComplex",
                            "ImpedancePolar", "GammaComplex",   "GammaPolar",     "SWR",
                            "CurrentPolar",   "CurrentComplex", "IonFlux",        "VoltagePolar",
                            "Energy",         "PulsePeriod",    "PulseOnTime",    "PulseFrequency",
                            "PulseDutyCycle"})
        store(QStringLiteral("Csv_") + key, false);
    // "None" leaves every key off, which the dialog replaces with all 21 columns.
    for (const char* key : GetParam().stored)
        store(QStringLiteral("Csv_") + key, true);
    DisplaySettings dialog;
    DisplaySettings::OptionFlags expected{};
    for (int index : GetParam().columns)
        expected[static_cast<size_t>(index)] = true;
    EXPECT_EQ(dialog.pendingCsvFlags(), expected);
    // Enabled CSV options mirror the loaded set exactly, index by index.
    for (int index : usedIndices)
        EXPECT_EQ(dialog.isCsvOptionEnabled(index), expected[static_cast<size_t>(index)]) << index;
    EXPECT_EQ(csvBox(dialog, 0)->isChecked(), expected[0]);
    EXPECT_EQ(csvBox(dialog, 3)->isChecked(), expected[3]);
}

// Cases: no column stored gives the defaults, SWR alone gives {11}, and Phase with PulseDutyCycle
// gives {3, 37}.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredCsvColumns,
    ::testing::Values(
        StoredCsvCase{"None", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 33, 34, 35, 36, 37}},
        StoredCsvCase{"One", {"SWR"}, {11}}, StoredCsvCase{"Two", {"Phase", "PulseDutyCycle"}, {3, 37}}),
    [](const ::testing::TestParamInfo<StoredCsvCase>& info) { return std::string(info.param.name); });

// n is the position among the displayed options; parameterId is the parameter expected at that
// position.
struct ParameterAtCase {
    const char* name;
    std::vector<const char*> displayed;
    int n;
    int parameterId;
};

class DisplayedParameterAt : public DisplaySettingsTest, public ::testing::WithParamInterface<ParameterAtCase>
{
};

// Stores the case's display set before the dialog is built, so the lookup runs on loaded flags.
TEST_P(DisplayedParameterAt, CountsTickedOptionsUpwards)
{
    storeDisplayed(GetParam().displayed);
    DisplaySettings dialog;
    EXPECT_EQ(dialog.displayedParameterAt(GetParam().n), GetParam().parameterId);
}

// Nothing displayed and n of -1 both give 0; with Power, SWR and PulsePeriod displayed, position 1
// gives StandingWaveRatio and position 5 gives PulsePeriod; VoltagePolar alone gives Harmonic.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayedParameterAt,
    ::testing::Values(ParameterAtCase{"OnlyCurrent", {"Current"}, 0, Current},
                      ParameterAtCase{"Nothing", {}, 0, 0}, ParameterAtCase{"MinusOne", {"Power"}, -1, 0},
                      ParameterAtCase{"BeyondTheCount", {"Power", "SWR", "PulsePeriod"}, 5, PulsePeriod},
                      ParameterAtCase{"Second", {"Power", "SWR", "PulsePeriod"}, 1, StandingWaveRatio},
                      ParameterAtCase{"HarmonicPhase", {"VoltagePolar"}, 0, Harmonic}),
    [](const ::testing::TestParamInfo<ParameterAtCase>& info) { return std::string(info.param.name); });

// stored is the raw setting, shown the combo text expected, delimiter the global delimiter
// expected.
struct DelimiterCase {
    const char* name;
    const char* stored;
    const char* shown;
    const char* delimiter;
};

class StoredDelimiter : public DisplaySettingsTest, public ::testing::WithParamInterface<DelimiterCase>
{
};

TEST_P(StoredDelimiter, SelectsItsEntry)
{
    store(QStringLiteral("csvdelimiter"), QString::fromLatin1(GetParam().stored));
    DisplaySettings dialog;
    auto* delimiters = child<QComboBox>(dialog, QStringLiteral("delimiterComboBox"));
    EXPECT_EQ(delimiters->currentText(), QString::fromLatin1(GetParam().shown));
    EXPECT_EQ(csvDelimiter, QString::fromLatin1(GetParam().delimiter));
    // Apply keeps the resolved delimiter and writes it back, so a stored value the dialog does not
    // offer is replaced by ";".
    child<QPushButton>(dialog, QStringLiteral("pbApply"))->click();
    EXPECT_EQ(csvDelimiter, QString::fromLatin1(GetParam().delimiter));
    EXPECT_EQ(QSettings().value(QStringLiteral("DisplayOptions/csvdelimiter")).toString(),
              QString::fromLatin1(GetParam().delimiter));
}

// A tab is shown as "Tab"; "|" and an empty value fall back to ";".
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredDelimiter,
    ::testing::Values(DelimiterCase{"Tab", "\t", "Tab", "\t"}, DelimiterCase{"Comma", ",", ",", ","},
                      DelimiterCase{"Unknown", "|", ";", ";"}, DelimiterCase{"Empty", "", ";", ";"}),
    [](const ::testing::TestParamInfo<DelimiterCase>& info) { return std::string(info.param.name); });

TEST_F(DisplaySettingsTest, ShortNamesFollowTheBoxAtOnceAndCancelRestoresThem)
{
    DisplaySettings dialog;
    auto* shortNames = child<QCheckBox>(dialog, QStringLiteral("rbUseShortNames"));
    auto* fullTime = child<QCheckBox>(dialog, QStringLiteral("cb_FullTimestampToCSV"));
    // Both options take effect on the click, without Apply.
    shortNames->click();
    fullTime->click();
    EXPECT_TRUE(csvUseShortNames);
    EXPECT_TRUE(csvUseFullTimestamp);
    // Cancel resets the globals and unticks the boxes again, with the dialog rejected.
    child<QPushButton>(dialog, QStringLiteral("pbCancel"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(csvUseShortNames);
    EXPECT_FALSE(csvUseFullTimestamp);
    EXPECT_FALSE(shortNames->isChecked());
    EXPECT_FALSE(fullTime->isChecked());
}

TEST_F(DisplaySettingsTest, CancelDiscardsEditsOfBothSets)
{
    DisplaySettings dialog;
    displayBox(dialog, 5)->click();
    csvBox(dialog, 0)->click();
    // Index 1 is the comma; the global delimiter must not change before Apply.
    child<QComboBox>(dialog, QStringLiteral("delimiterComboBox"))->setCurrentIndex(1);
    child<QPushButton>(dialog, QStringLiteral("pbCancel"))->click();
    EXPECT_EQ(dialog.pendingDisplayFlags(), flagsOf({0, 1, 2, 3, 4}));
    EXPECT_TRUE(csvBox(dialog, 0)->isChecked());
    EXPECT_FALSE(displayBox(dialog, 5)->isChecked());
    // Cancel puts the combo back on the stored entry and keeps the global delimiter at ";".
    EXPECT_EQ(child<QComboBox>(dialog, QStringLiteral("delimiterComboBox"))->currentIndex(), 0);
    EXPECT_EQ(csvDelimiter, QStringLiteral(";"));
}

// Escape and the window's close button are Cancel: the edits, the
// immediate options included, give way to what was stored, and the dialog
// shows that when it opens again.
TEST_F(DisplaySettingsTest, EscapeAndClosingTheWindowDiscardEditsAsCancelDoes)
{
    // Escape and closing the window are run through the same checks, each on a new dialog.
    const struct {
        const char* name;
        std::function<void(DisplaySettings&)> dismiss;
    } ways[] = {{"Escape", [](DisplaySettings& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
                {"close button", [](DisplaySettings& d) { d.close(); }}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        DisplaySettings dialog;
        dialog.show();
        // Made before any edit so that both the change and its undoing are counted.
        QSignalSpy legend(&dialog, &DisplaySettings::legendChanged);
        QSignalSpy simple(&dialog, &DisplaySettings::simpleSmithChanged);
        displayBox(dialog, 5)->click();
        child<QCheckBox>(dialog, QStringLiteral("rbUseShortNames"))->click();
        child<QCheckBox>(dialog, QStringLiteral("cb_FullTimestampToCSV"))->click();
        child<QComboBox>(dialog, QStringLiteral("legendOptions"))->setCurrentIndex(3);
        child<QRadioButton>(dialog, QStringLiteral("simpleSmithButton"))->click();
        ASSERT_TRUE(csvUseShortNames);

        // Dismissing must act as Cancel for the immediate options too, not only for the pending
        // sets.
        way.dismiss(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(csvUseShortNames);
        EXPECT_FALSE(csvUseFullTimestamp);
        // Two emissions per signal: one on the change and one back to the stored value on
        // dismissal.
        ASSERT_EQ(legend.size(), 2);
        EXPECT_EQ(legend.last().front().toInt(), 0);
        ASSERT_EQ(simple.size(), 2);
        EXPECT_FALSE(simple.last().front().toBool());

        // Showing again proves the dialog itself reloads the stored state, not only the globals.
        dialog.show();
        EXPECT_EQ(dialog.pendingDisplayFlags(), flagsOf({0, 1, 2, 3, 4}));
        EXPECT_FALSE(displayBox(dialog, 5)->isChecked());
        EXPECT_FALSE(child<QCheckBox>(dialog, QStringLiteral("rbUseShortNames"))->isChecked());
        EXPECT_FALSE(child<QCheckBox>(dialog, QStringLiteral("cb_FullTimestampToCSV"))->isChecked());
        EXPECT_EQ(child<QComboBox>(dialog, QStringLiteral("legendOptions"))->currentIndex(), 0);
        EXPECT_FALSE(dialog.isSimpleSmith());
    }
}

TEST_F(DisplaySettingsTest, ApplyWritesEveryKeyAndAnnouncesThePointsOnce)
{
    DisplaySettings dialog;
    QSignalSpy points(&dialog, &DisplaySettings::smithPointsChanged);
    QSignalSpy legend(&dialog, &DisplaySettings::legendChanged);
    QSignalSpy simple(&dialog, &DisplaySettings::simpleSmithChanged);
    displayBox(dialog, 5)->click();
    csvBox(dialog, 2)->click();
    child<QComboBox>(dialog, QStringLiteral("delimiterComboBox"))->setCurrentIndex(2);
    child<QSpinBox>(dialog, QStringLiteral("SmithChartPoints"))->setValue(250);
    child<QComboBox>(dialog, QStringLiteral("legendOptions"))->setCurrentIndex(4);
    child<QRadioButton>(dialog, QStringLiteral("simpleSmithButton"))->setChecked(true);
    // Legend and simple chart take effect as they change, the points on Apply.
    ASSERT_EQ(legend.size(), 1);
    EXPECT_EQ(legend.front().front().toInt(), 4);
    ASSERT_EQ(simple.size(), 1);
    EXPECT_TRUE(simple.front().front().toBool());
    EXPECT_TRUE(points.isEmpty());
    EXPECT_TRUE(dialog.isCsvOptionEnabled(2)); // not applied yet

    // Apply also accepts the dialog, so it closes as the main button would.
    child<QPushButton>(dialog, QStringLiteral("pbApply"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(points.front().front().toInt(), 250);
    EXPECT_FALSE(dialog.isCsvOptionEnabled(2));
    // With options 0 to 5 displayed after Apply, position 5 is ForwardPower.
    EXPECT_EQ(dialog.displayedParameterAt(5), ForwardPower);

    QSettings settings;
    settings.beginGroup(QStringLiteral("DisplayOptions"));
    // 21 Display_ keys, 21 Csv_ keys and six single keys: csvdelimiter, smithChartPoints,
    // legendPosition, simpleSmith, csvUseShortNames and csvUseFullTimestamp.
    EXPECT_EQ(settings.childKeys().size(), 2 * 21 + 6);
    EXPECT_TRUE(settings.value(QStringLiteral("Display_ForwardPower")).toBool());
    EXPECT_FALSE(settings.value(QStringLiteral("Display_SWR")).toBool());
    EXPECT_FALSE(settings.value(QStringLiteral("Csv_Frequency")).toBool());
    EXPECT_TRUE(settings.value(QStringLiteral("Csv_VoltagePolar")).toBool());
    EXPECT_EQ(settings.value(QStringLiteral("csvdelimiter")).toString(), QStringLiteral("\t"));
    EXPECT_EQ(settings.value(QStringLiteral("smithChartPoints")).toInt(), 250);
    EXPECT_EQ(settings.value(QStringLiteral("legendPosition")).toInt(), 4);
    EXPECT_TRUE(settings.value(QStringLiteral("simpleSmith")).toBool());
    EXPECT_FALSE(settings.value(QStringLiteral("csvUseShortNames")).toBool());
    EXPECT_FALSE(settings.value(QStringLiteral("csvUseFullTimestamp")).toBool());
    settings.endGroup();

    // What was stored comes back in a new dialog, announced as it loads.
    DisplaySettings reloaded;
    // The new dialog reads back the set applied above: the five defaults plus index 5.
    EXPECT_EQ(reloaded.displayFlags(), flagsOf({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(reloaded.smithPoints(), 250);
    EXPECT_TRUE(reloaded.isSimpleSmith());
    QSignalSpy reloadedLegend(&reloaded, &DisplaySettings::legendChanged);
    // Emitting the position on request lets the stored legend position, 4 here, be announced to
    // listeners after loading.
    reloaded.emitLegendPosition();
    ASSERT_EQ(reloadedLegend.size(), 1);
    EXPECT_EQ(reloadedLegend.front().front().toInt(), 4);
}

TEST_F(DisplaySettingsTest, TheSimpleSmithChartCanBeSwitchedOffAgain)
{
    DisplaySettings dialog;
    QSignalSpy simple(&dialog, &DisplaySettings::simpleSmithChanged);
    auto* button = child<QRadioButton>(dialog, QStringLiteral("simpleSmithButton"));
    button->click();
    EXPECT_TRUE(dialog.isSimpleSmith());
    // A second click turns the simple chart off again, so the button acts as a toggle.
    button->click();
    EXPECT_FALSE(dialog.isSimpleSmith());
    button->click();
    child<QPushButton>(dialog, QStringLiteral("pbCancel"))->click(); // back to the stored "off"
    EXPECT_FALSE(dialog.isSimpleSmith());
    // Four emissions: on, off, on, then Cancel back to the stored off.
    ASSERT_EQ(simple.size(), 4);
    EXPECT_FALSE(simple.last().front().toBool());
}

// text is typed in the limit field, limit is the limit expected after Apply, refused says whether
// a message box must appear.
struct LimitCase {
    const char* name;
    const char* text;
    int limit;
    bool refused;
};

class ScanLimitEntry : public DisplaySettingsTest, public ::testing::WithParamInterface<LimitCase>
{
};

// An entry the field does not take is refused with its range and the dialog
// stays open; whatever Apply does, the field then reads the limit in effect.
TEST_P(ScanLimitEntry, OnlyANumberInRangeChangesTheLimitAndTheFieldShowsTheLimitInEffect)
{
    DisplaySettings dialog;
    dialog.show();
    auto* field = child<QLineEdit>(dialog, QStringLiteral("scanLimit"));
    field->setText(QString::fromLatin1(GetParam().text));
    // Answers each message box with Ok and records the boxes shown, so a refusal can be checked
    // without blocking the test.
    MessageBoxAnswers answers({QMessageBox::Ok});
    child<QPushButton>(dialog, QStringLiteral("pbApply"))->click();
    EXPECT_EQ(ScanHandler::getInstance()->scanLimit(), GetParam().limit);
    // A refused entry keeps the dialog open with the typed text; Cancel then closes it so it can
    // be shown again.
    if (GetParam().refused) {
        ASSERT_EQ(answers.seen().size(), 1);
        EXPECT_EQ(answers.seen().front().title, QStringLiteral("Max Acquired Scans"));
        EXPECT_TRUE(answers.seen().front().text.contains(QLatin1String("from 1 to 1000")))
            << qPrintable(answers.seen().front().text);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(field->text(), QString::fromLatin1(GetParam().text));
        child<QPushButton>(dialog, QStringLiteral("pbCancel"))->click();
    } else {
        EXPECT_TRUE(answers.seen().isEmpty());
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // Showing again must put the limit in effect into the field: 30 after a refusal, the entry
    // after acceptance.
    dialog.show();
    EXPECT_EQ(field->text(), QString::number(ScanHandler::getInstance()->scanLimit()));
}

// "025" is taken as 25; empty, letters, 0 and 5000 are refused and leave 30; 1 and 1000 are the
// accepted bounds.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanLimitEntry,
    ::testing::Values(LimitCase{"Number", "25", 25, false}, LimitCase{"LeadingZero", "025", 25, false},
                      LimitCase{"Empty", "", 30, true}, LimitCase{"Letters", "abc", 30, true},
                      LimitCase{"Zero", "0", 30, true}, LimitCase{"AboveTheRange", "5000", 30, true},
                      LimitCase{"Largest", "1000", 1000, false}, LimitCase{"Smallest", "1", 1, false}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST_F(DisplaySettingsTest, ALanguageChangeKeepsTheLimitFieldAndTheLimit)
{
    DisplaySettings dialog;
    // Sent by hand as the application would on a new translation, so the dialog retranslates its
    // widgets.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&dialog, &change);
    EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("scanLimit"))->text(), QStringLiteral("30"));
    // Retranslation keeps both the label text and the limit field's value.
    EXPECT_EQ(child<QLabel>(dialog, QStringLiteral("label_2"))->text(), QStringLiteral("Max Acquired Scans"));
    child<QPushButton>(dialog, QStringLiteral("pbApply"))->click();
    EXPECT_EQ(ScanHandler::getInstance()->scanLimit(), 30);
}

namespace {

// Exports into a temporary folder and returns the file's lines; a failed export or open gives an
// empty list, which headingOf turns into an empty heading.
QStringList exportedLines(BaseScan& scan, const CsvColumnOptions& options)
{
    // The folder is removed when this function returns, after the file is read and closed, so
    // nothing is left behind.
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("export.csv"));
    if (!scan.exportCsv(path, QStringLiteral("test"), &options))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The whole file is read before returning, since it is deleted afterwards.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// The heading line of the samples: the one starting with the time column.
QString headingOf(const QStringList& lines)
{
    // Returns the first line starting with "Time", or an empty string if there is none.
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("Time")))
            return line;
    }
    return QString();
}

} // namespace

TEST_F(DisplaySettingsTest, TheExportWritesTheAppliedColumnsWithTheAppliedDelimiter)
{
    // One sensor value, used to build a scan with data to export.
    FakeSensor sensor({13.56}, {1});
    auto scan = scantest::cwScan(sensor, 4);
    DisplaySettings dialog;
    // Unticks CSV columns 2 to 4 and then every named column below, leaving only voltage and
    // power.
    for (int index : {2, 3, 4})
        csvBox(dialog, index)->click();
    for (const char* name :
         {"fwdPowerToCSVCheckBox", "reflectedPowerToCSVCheckBox", "impedanceComplexToCSVCheckBox",
          "impedanceVectorToCSVCheckBox", "gammaComplexToCSVCheckBox", "gammaVectorToCSVCheckBox",
          "swrToCSVCheckBox", "currentVectorToCSVCheckBox", "currentComplexToCSVCheckBox",
          "voltagePhaseToCSV", "ionFluxToCSVCheckBox", "pulsePeriodToCSVCheckBox",
          "pulseFrequencyToCSVCheckBox", "pulseOnTimeToCSVCheckBox", "pulseDutyCycleToCSVCheckBox",
          "energyToCSVCheckBox"})
        child<QCheckBox>(dialog, QString::fromLatin1(name))->click();
    ASSERT_EQ(dialog.pendingCsvFlags(), flagsOf({0, 1}));
    // Index 1 is the comma, applied below together with the columns.
    child<QComboBox>(dialog, QStringLiteral("delimiterComboBox"))->setCurrentIndex(1);
    child<QPushButton>(dialog, QStringLiteral("pbApply"))->click();

    const ParameterNames& names = ParameterNames::shared();
    // The export reads the columns and delimiter the dialog applied.
    const QString heading = headingOf(exportedLines(*scan, dialog));
    const QStringList cells = heading.split(QLatin1Char(','));
    ASSERT_EQ(cells.size(), 4) << qPrintable(heading); // time, the two columns, the final delimiter
    EXPECT_TRUE(cells[1].contains(names.name(Power) + " " + names.unit(Power))) << qPrintable(heading);
    EXPECT_TRUE(cells[2].contains(names.name(Voltage) + " " + names.unit(Voltage))) << qPrintable(heading);
    EXPECT_FALSE(heading.contains(QLatin1Char(';')));

    // Short names reach the next export at once, without Apply.
    child<QCheckBox>(dialog, QStringLiteral("rbUseShortNames"))->click();
    // The short-names click takes effect without Apply, and the next export uses it.
    const QString shortHeading = headingOf(exportedLines(*scan, dialog));
    EXPECT_NE(shortHeading, heading);
    EXPECT_TRUE(shortHeading.contains(names.shortName(Voltage) + " "));
    // Short names change only the headings: three commas, so still time and two columns.
    EXPECT_EQ(shortHeading.count(QLatin1Char(',')), 3);
}
