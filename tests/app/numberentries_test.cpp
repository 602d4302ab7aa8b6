// The numeric entries of the acquisition tabs and the display options with
// fake sensors: a number is read in the locale its field's validator
// follows, and a text the field does not take (out of range, no number, a
// minus the field has none of) is refused at Start with the field's name
// and range: nothing reaches the sensor, and nothing of it is kept.

#include "app/dialogs/autostartdialog.h"
#include "app/dialogs/displaysettings.h"
#include "app/numberfield.h"
#include "app/qstringprinter.h"
#include "app/tabs/pulsetrendscantab.h"
#include "app/tabs/timeresolvedscantab.h"
#include "app/tabs/timetrendscantab.h"

#include "scans/pulseprofilescan.h"
#include "scans/scanhandler.h"
#include "support/fakesensor.h"
#include "support/messageboxanswer.h"
#include "ui_scantab.h"
#include "views/sampleratewidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <ostream>

namespace {

enum class Tab { TimeTrend, PulseTrend, TimeResolved };

// The three acquisition tabs, each bound to a fake sensor of its own, built
// once the test has chosen its locale.
class EntryTabs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearSettings();
        for (FakeSensor* sensor : {&trendSensor, &pulseSensor, &profileSensor}) {
            sensor->setFirmware(QStringLiteral("v6.0"), 6, 0);
            sensor->setConnected(true);
            sensor->setLastPeak(0.0);
        }
    }

    void TearDown() override
    {
        timeTrend.reset();
        pulseTrend.reset();
        timeResolved.reset();
        for (FakeSensor* sensor : {&trendSensor, &pulseSensor, &profileSensor})
            delete sensor->pendingScan();
        // A scan replaced in the queue is deleted by a call posted to the
        // application; nothing else runs the event loop after the test.
        QCoreApplication::sendPostedEvents();
        clearSettings();
        QLocale::setDefault(originalLocale);
    }

    static void clearSettings()
    {
        QSettings settings;
        settings.remove(QStringLiteral("Settings"));
        settings.remove(QStringLiteral("TrendSettings"));
        settings.remove(QStringLiteral("DisplayOptions"));
    }

    void makeTabs()
    {
        timeTrend = std::make_unique<timeTrendScanTab>(&displaySettings);
        pulseTrend = std::make_unique<pulseTrendScanTab>(&displaySettings);
        timeResolved = std::make_unique<timeResolvedScanTab>(&displaySettings);
        bind(*timeTrend, trendSensor);
        bind(*pulseTrend, pulseSensor);
        bind(*timeResolved, profileSensor);
    }

    static void bind(scanTab& tab, FakeSensor& sensor)
    {
        QList<QuvixSensor*> sensors{&sensor};
        tab.updateSensorList(sensors);
    }

    scanTab& tabOf(Tab tab) const
    {
        switch (tab) {
        case Tab::TimeTrend:
            return *timeTrend;
        case Tab::PulseTrend:
            return *pulseTrend;
        default:
            return *timeResolved;
        }
    }

    FakeSensor& sensorOf(Tab tab)
    {
        return tab == Tab::TimeTrend ? trendSensor : tab == Tab::PulseTrend ? pulseSensor : profileSensor;
    }

    // The edit a field's name stands for on that tab.
    QLineEdit* editOf(Tab tab, const QString& field) const
    {
        const Ui_scanTab& form = tabOf(tab).form();
        if (field == QLatin1String("Scan Duration"))
            return form.scanDuration;
        if (field == QLatin1String("Resistance"))
            return form.ifResistance;
        if (field == QLatin1String("Voltage Drop"))
            return form.ifVoltDrop;
        if (field == QLatin1String("Electrode Area"))
            return form.ifEArea;
        if (tab == Tab::PulseTrend)
            return field == QLatin1String("Level") ? &pulseTrend->levelEdit() : nullptr;
        const timeResolvedScanTab::Controls& controls = timeResolved->controls();
        const QList<QPair<QString, QLineEdit*>> edits = {
            {QStringLiteral("Level"), controls.level},
            {QStringLiteral("Pulse Frequency"), controls.pulseFrequency},
            {QStringLiteral("Start Time"), controls.startTime},
            {QStringLiteral("End Time"), controls.endTime},
            {QStringLiteral("Time Step"), controls.stepTime},
            {QStringLiteral("Averages"), controls.averages}};
        for (const auto& edit : edits)
            if (edit.first == field)
                return edit.second;
        return nullptr;
    }

    // 100 kHz: a 10 µs period, the window's limits that follow from it, and
    // a window inside them.
    void useTenMicrosecondPeriod()
    {
        const timeResolvedScanTab::Controls& controls = timeResolved->controls();
        controls.pulseFrequency->setText(QStringLiteral("100"));
        timeResolved->pulseTimeChanged();
        controls.startTime->setText(QStringLiteral("0"));
        controls.endTime->setText(QStringLiteral("10"));
        controls.stepTime->setText(QStringLiteral("1"));
    }

    // The tabs go, the one of interest last: each writes the keys the tabs
    // share as it goes, and the last one's are kept.
    void destroyTabsEndingWith(Tab last)
    {
        for (Tab tab : {Tab::TimeTrend, Tab::PulseTrend, Tab::TimeResolved})
            if (tab != last)
                destroy(tab);
        destroy(last);
    }

    void destroy(Tab tab)
    {
        if (tab == Tab::TimeTrend)
            timeTrend.reset();
        else if (tab == Tab::PulseTrend)
            pulseTrend.reset();
        else
            timeResolved.reset();
    }

    // Starts a scan on the tab; the sensor's record of it, or null when
    // nothing was queued.
    const FakeSensor::QueuedScan* start(Tab tab)
    {
        FakeSensor& sensor = sensorOf(tab);
        sensor.queued.clear();
        sensor.calls.clear();
        tabOf(tab).form().startScan->click();
        return sensor.queued.isEmpty() ? nullptr : &sensor.queued.last();
    }

    void stop(Tab tab) { tabOf(tab).form().stopScan->click(); }

    const QLocale originalLocale;
    DisplaySettings displaySettings;
    FakeSensor trendSensor{{13.56}, {1}};
    FakeSensor pulseSensor{{13.56}, {1}};
    FakeSensor profileSensor{{13.56}, {1}};
    std::unique_ptr<timeTrendScanTab> timeTrend;
    std::unique_ptr<pulseTrendScanTab> pulseTrend;
    std::unique_ptr<timeResolvedScanTab> timeResolved;
};

// --- Numbers in the user's locale ---

struct LocaleCase {
    const char* name;
    QLocale locale;
};

void PrintTo(const LocaleCase& c, std::ostream* out)
{
    *out << c.name;
}

class LocaleEntries : public EntryTabs, public ::testing::WithParamInterface<LocaleCase>
{
protected:
    void SetUp() override
    {
        EntryTabs::SetUp();
        QLocale::setDefault(GetParam().locale);
        makeTabs();
    }

    bool decimalComma() const { return GetParam().locale.decimalPoint() == QLatin1Char(','); }
    // A number as the user of this locale types it.
    QString typed(const char* cText) const
    {
        QString text = QString::fromLatin1(cText);
        return decimalComma() ? text.replace(QLatin1Char('.'), QLatin1Char(',')) : text;
    }

    static void type(QLineEdit& edit, const QString& text)
    {
        edit.clear();
        QTest::keyClicks(&edit, text);
    }
};

TEST_P(LocaleEntries, EveryEntryOfAStartIsReadInTheUserLocale)
{
    struct Case {
        Tab tab;
        const char* field;
        const char* number;
        double (*received)(const FakeSensor::QueuedScan&);
    };
    const Case cases[] = {
        {Tab::TimeTrend, "Scan Duration", "3.5", [](const FakeSensor::QueuedScan& q) { return q.duration; }},
        {Tab::TimeTrend, "Resistance", "2.25",
         [](const FakeSensor::QueuedScan& q) { return q.scan->seriesResistance; }},
        {Tab::TimeTrend, "Voltage Drop", "0.5",
         [](const FakeSensor::QueuedScan& q) { return q.scan->voltageDrop; }},
        {Tab::TimeTrend, "Electrode Area", "1.75",
         [](const FakeSensor::QueuedScan& q) { return q.scan->electrodeArea; }},
        {Tab::PulseTrend, "Scan Duration", "0.75",
         [](const FakeSensor::QueuedScan& q) { return q.duration; }},
        {Tab::PulseTrend, "Level", "12.5", [](const FakeSensor::QueuedScan& q) { return q.triggerLevel; }},
        {Tab::TimeResolved, "Level", "40.5", [](const FakeSensor::QueuedScan& q) { return q.triggerLevel; }},
        // The holdoff is nine tenths of the period: 1800 µs at 0.5 kHz.
        {Tab::TimeResolved, "Pulse Frequency", "0.5",
         [](const FakeSensor::QueuedScan& q) {
             return 900.0 / qobject_cast<PulseProfileScan*>(q.scan)->pulseTime;
         }},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.field) + " " + c.number;
        QLineEdit* edit = editOf(c.tab, QString::fromLatin1(c.field));
        ASSERT_NE(edit, nullptr) << label;
        type(*edit, typed(c.number));
        ASSERT_EQ(edit->text(), typed(c.number)) << label;
        const FakeSensor::QueuedScan* queued = start(c.tab);
        ASSERT_NE(queued, nullptr) << label;
        EXPECT_NEAR(c.received(*queued), QString::fromLatin1(c.number).toDouble(), 1e-9) << label;
        stop(c.tab);
    }
}

TEST_P(LocaleEntries, NumbersWrittenIntoEditsAreInTheUserLocale)
{
    const timeResolvedScanTab::Controls& controls = timeResolved->controls();
    type(*controls.pulseFrequency, typed("0.5"));
    timeResolved->pulseTimeChanged();
    EXPECT_EQ(controls.pulseFrequency->text(), typed("0.5"));
    controls.autoset->click();
    EXPECT_EQ(controls.endTime->text(), QStringLiteral("2000"));
    EXPECT_EQ(controls.stepTime->text(), QStringLiteral("50"));

    type(*controls.pulseFrequency, QStringLiteral("0"));
    timeResolved->pulseTimeChanged();
    EXPECT_EQ(controls.pulseFrequency->text(), typed("0.005"));

    // The pulse-trend tab's frequency reaches the other tab's edit readable
    // there, as the main window connects them.
    QObject::connect(pulseTrend.get(), &pulseTrendScanTab::freqSet, timeResolved.get(),
                     &timeResolvedScanTab::setFreq);
    pulseTrend->pulseFrequency().setValue(0.5);
    EXPECT_EQ(controls.pulseFrequency->text(), typed("0.5"));
    controls.autoset->click();
    EXPECT_EQ(controls.endTime->text(), QStringLiteral("2000"));
}

TEST_P(LocaleEntries, SettingsKeepTheCFormAndShowTheUserForm)
{
    type(*timeTrend->form().ifVoltDrop, typed("3.5"));
    type(pulseTrend->levelEdit(), typed("12.5"));
    type(*timeResolved->controls().level, typed("40.5"));
    type(*timeResolved->controls().pulseFrequency, typed("0.25"));
    destroyTabsEndingWith(Tab::TimeTrend);
    {
        QSettings settings;
        EXPECT_EQ(settings.value(QStringLiteral("Settings/IFVoltDrop")).toString(), QStringLiteral("3.5"));
        EXPECT_EQ(settings.value(QStringLiteral("TrendSettings/m_levelValue")).toString(),
                  QStringLiteral("12.5"));
        EXPECT_EQ(settings.value(QStringLiteral("Settings/m_levelValue")).toString(), QStringLiteral("40.5"));
        EXPECT_EQ(settings.value(QStringLiteral("Settings/m_pulseTime")).toString(), QStringLiteral("0.25"));
    }
    makeTabs();
    EXPECT_EQ(timeTrend->form().ifVoltDrop->text(), typed("3.5"));
    EXPECT_EQ(pulseTrend->levelEdit().text(), typed("12.5"));
    EXPECT_EQ(timeResolved->controls().level->text(), typed("40.5"));
    EXPECT_EQ(timeResolved->controls().pulseFrequency->text(), typed("0.25"));
}

TEST_P(LocaleEntries, TheKeptScanLimitIsReadInTheUserLocale)
{
    const int before = ScanHandler::getInstance()->scanLimit();
    DisplaySettings dialog;
    auto* limit = dialog.findChild<QLineEdit*>(QStringLiteral("scanLimit"));
    ASSERT_NE(limit, nullptr);
    // With the locale's group separator, as the field takes it.
    const QString thousand = GetParam().locale.toString(1000);
    type(*limit, thousand);
    ASSERT_EQ(limit->text(), thousand);
    dialog.findChild<QPushButton*>(QStringLiteral("pbApply"))->click();
    EXPECT_EQ(ScanHandler::getInstance()->scanLimit(), 1000);
    ScanHandler::getInstance()->setScanLimit(before);
}

// A separator is read only where the field uses it: a decimal field takes
// no group separator, a whole field only well-formed groups, so no text is
// ever read as a thousand times what was meant. Each text stays as typed
// and is either read as written or refused at Start with the field's name.
TEST_P(LocaleEntries, SeparatorsAreReadOnlyWhereTheFieldUsesThem)
{
    const double refused = std::nan("");
    struct Case {
        const char* text;
        // Electrode Area (three decimals) and Averages (whole), in a
        // decimal-comma locale and in a decimal-point one.
        double commaDecimal;
        double commaWhole;
        double pointDecimal;
        double pointWhole;
    };
    const Case cases[] = {
        {"0.001", refused, refused, 0.001, refused},
        {"0.010", refused, refused, 0.01, refused},
        {"0.125", refused, refused, 0.125, refused},
        {"0,001", 0.001, refused, refused, refused},
        {"1.000", refused, 1000, 1, refused},
        {"1,000", 1, refused, refused, 1000},
        {"1.000,5", refused, refused, refused, refused},
        {"12.345,6", refused, refused, refused, refused},
        {"0.100", refused, refused, 0.1, refused},
        {"1.00", refused, refused, 1, refused},
        {"1.234", refused, 1234, 1.234, refused},
        {"-1.000", refused, refused, -1, refused},
    };
    struct Field {
        Tab tab;
        const char* name;
        double (*received)(const FakeSensor::QueuedScan&);
        bool whole;
    };
    const Field fields[] = {{Tab::TimeTrend, "Electrode Area",
                             [](const FakeSensor::QueuedScan& q) { return q.scan->electrodeArea; }, false},
                            {Tab::TimeResolved, "Averages",
                             [](const FakeSensor::QueuedScan& q) { return double(q.averages); }, true}};
    for (const Field& field : fields) {
        QLineEdit* edit = editOf(field.tab, QString::fromLatin1(field.name));
        ASSERT_NE(edit, nullptr) << field.name;
        for (const Case& c : cases) {
            const std::string label = std::string(field.name) + " " + c.text;
            const double expected = decimalComma() ? (field.whole ? c.commaWhole : c.commaDecimal)
                                                   : (field.whole ? c.pointWhole : c.pointDecimal);
            type(*edit, QString::fromLatin1(c.text));
            // Left as a user leaves it, whose Return or click elsewhere lets
            // the field tidy a text it does not take.
            QTest::keyClick(edit, Qt::Key_Return);
            ASSERT_EQ(edit->text(), QString::fromLatin1(c.text)) << label;
            MessageBoxAnswers answers({QMessageBox::Ok});
            const FakeSensor::QueuedScan* queued = start(field.tab);
            if (std::isnan(expected)) {
                EXPECT_EQ(queued, nullptr) << label;
                ASSERT_EQ(answers.seen().size(), 1) << label;
                EXPECT_EQ(answers.seen()[0].title, QString::fromLatin1(field.name)) << label;
                continue;
            }
            EXPECT_TRUE(answers.seen().isEmpty()) << label;
            ASSERT_NE(queued, nullptr) << label;
            EXPECT_NEAR(field.received(*queued), expected, 1e-9 * std::max(1.0, std::abs(expected))) << label;
            stop(field.tab);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleEntries,
    ::testing::Values(LocaleCase{"C", QLocale::c()},
                      LocaleCase{"German", QLocale(QLocale::German, QLocale::Germany)},
                      LocaleCase{"English", QLocale(QLocale::English, QLocale::UnitedStates)}),
    [](const ::testing::TestParamInfo<LocaleCase>& info) { return std::string(info.param.name); });

// --- Texts a field does not take ---

struct FieldCase {
    const char* label;
    Tab tab;
    const char* field;
    // The outermost numbers the field takes, and the nearest it does not.
    const char* lowest;
    const char* highest;
    const char* belowLowest;
    const char* aboveHighest;
    bool emptyTaken;
    // What the sensor was handed for the number typed.
    double (*received)(const FakeSensor::QueuedScan&);
    bool externalTrigger = false;
};

void PrintTo(const FieldCase& c, std::ostream* out)
{
    *out << c.label;
}

double durationOf(const FakeSensor::QueuedScan& q)
{
    return q.timed ? q.duration : 0.0;
}
double resistanceOf(const FakeSensor::QueuedScan& q)
{
    return q.scan->seriesResistance;
}
double voltageDropOf(const FakeSensor::QueuedScan& q)
{
    return q.scan->voltageDrop;
}
double electrodeAreaOf(const FakeSensor::QueuedScan& q)
{
    return q.scan->electrodeArea;
}
double levelOf(const FakeSensor::QueuedScan& q)
{
    return q.triggerLevel;
}
// The window as the scan keeps it for its file and axis: as typed, even
// where it begins before the trigger and the sensor sweeps it a period later.
double startOf(const FakeSensor::QueuedScan& q)
{
    return q.startTime;
}
double endOf(const FakeSensor::QueuedScan& q)
{
    return q.endTime;
}
double stepOf(const FakeSensor::QueuedScan& q)
{
    return q.resolution;
}
double averagesOf(const FakeSensor::QueuedScan& q)
{
    return q.averages;
}
double frequencyOf(const FakeSensor::QueuedScan& q)
{
    return 900.0 / qobject_cast<PulseProfileScan*>(q.scan)->pulseTime;
}

class EntryRanges : public EntryTabs, public ::testing::WithParamInterface<FieldCase>
{
protected:
    void SetUp() override
    {
        EntryTabs::SetUp();
        QLocale::setDefault(QLocale::c());
        makeTabs();
        useTenMicrosecondPeriod();
        if (GetParam().externalTrigger)
            timeResolved->controls().externalTrigger->click();
    }
};

TEST_P(EntryRanges, OnlyNumbersTheFieldTakesReachTheSensor)
{
    const FieldCase& field = GetParam();
    const double lowest = QString::fromLatin1(field.lowest).toDouble();
    const double highest = QString::fromLatin1(field.highest).toDouble();
    struct Entry {
        QString text;
        bool taken;
    };
    const Entry entries[] = {{QString::fromLatin1(field.lowest), true},
                             {QString::fromLatin1(field.highest), true},
                             {QString::fromLatin1(field.belowLowest), false},
                             {QString::fromLatin1(field.aboveHighest), false},
                             {QStringLiteral("99999999999999999999"), false},
                             {QStringLiteral("-123456"), -123456 >= lowest && -123456 <= highest},
                             {QStringLiteral("1e309"), false},
                             {QStringLiteral("nan"), false},
                             // No field takes an exponent, each reads a number
                             // without the blanks around it.
                             {QStringLiteral("1e1"), false},
                             {QStringLiteral("1e3"), false},
                             {QString::fromLatin1(field.highest) + QLatin1Char(' '), true},
                             {QLatin1Char(' ') + QString::fromLatin1(field.lowest), true},
                             {QString(), field.emptyTaken}};
    QLineEdit* edit = editOf(field.tab, QString::fromLatin1(field.field));
    ASSERT_NE(edit, nullptr);
    for (const Entry& entry : entries) {
        const std::string label = entry.text.toStdString();
        edit->setText(entry.text);
        MessageBoxAnswers answers({QMessageBox::Ok});
        const FakeSensor::QueuedScan* queued = start(field.tab);
        if (!entry.taken) {
            EXPECT_EQ(queued, nullptr) << label;
            EXPECT_TRUE(sensorOf(field.tab).calls.isEmpty())
                << label << " " << sensorOf(field.tab).calls.join(',').toStdString();
            ASSERT_EQ(answers.seen().size(), 1) << label;
            EXPECT_EQ(answers.seen()[0].title, QString::fromLatin1(field.field)) << label;
            EXPECT_TRUE(answers.seen()[0].text.contains(QStringLiteral("not started"))) << label;
            EXPECT_TRUE(tabOf(field.tab).form().startScan->isEnabled()) << label;
            EXPECT_EQ(edit->text(), entry.text) << label;
            continue;
        }
        EXPECT_TRUE(answers.seen().isEmpty()) << label;
        ASSERT_NE(queued, nullptr) << label;
        const double number = entry.text.trimmed().toDouble();
        if (!entry.text.isEmpty()) {
            EXPECT_NEAR(field.received(*queued), number, 1e-9 * std::max(1.0, std::abs(number))) << label;
        }
        stop(field.tab);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, EntryRanges,
    ::testing::Values(
        FieldCase{"TimeTrendDuration", Tab::TimeTrend, "Scan Duration", "0", "3600", "-0.01", "3600.01", true,
                  durationOf},
        FieldCase{"Resistance", Tab::TimeTrend, "Resistance", "-1000000", "1000000", "-1000000.001",
                  "1000000.001", false, resistanceOf},
        FieldCase{"VoltageDrop", Tab::TimeTrend, "Voltage Drop", "-1000000", "1000000", "-1000000.001",
                  "1000000.001", false, voltageDropOf},
        FieldCase{"ElectrodeArea", Tab::TimeTrend, "Electrode Area", "-1000000", "1000000", "-1000000.001",
                  "1000000.001", false, electrodeAreaOf},
        FieldCase{"PulseTrendDuration", Tab::PulseTrend, "Scan Duration", "0", "3600", "-0.01", "3600.01",
                  true, durationOf},
        FieldCase{"PulseTrendLevel", Tab::PulseTrend, "Level", "0", "100", "-0.01", "100.01", true, levelOf},
        FieldCase{"TimeResolvedLevel", Tab::TimeResolved, "Level", "0", "100", "-0.01", "100.01", true,
                  levelOf},
        FieldCase{"PulseFrequency", Tab::TimeResolved, "Pulse Frequency", "0.00001", "5000", "-0.00001",
                  "5000.00001", false, frequencyOf},
        FieldCase{"StartTime", Tab::TimeResolved, "Start Time", "-10", "10", "-11", "11", false, startOf},
        // With the external trigger the field reaches far, but a start may
        // still lie no more than a period before the trigger.
        FieldCase{"StartTimeExternalTrigger", Tab::TimeResolved, "Start Time", "-10", "2000000", "-10.1",
                  "2000000.1", false, startOf, true},
        FieldCase{"EndTime", Tab::TimeResolved, "End Time", "-10", "10", "-11", "11", false, endOf},
        FieldCase{"TimeStep", Tab::TimeResolved, "Time Step", "1", "10", "-1", "11", false, stepOf},
        FieldCase{"Averages", Tab::TimeResolved, "Averages", "0", "10000", "-1", "10001", false, averagesOf}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.label); });

class NumberEntries : public EntryTabs
{
protected:
    void SetUp() override
    {
        EntryTabs::SetUp();
        QLocale::setDefault(QLocale::c());
    }
};

// A text a field does not take is not kept; the number kept before stays,
// and a text an older version kept is shown and refused again.
TEST_F(NumberEntries, ATextAFieldDoesNotTakeIsNeitherKeptNorSentAfterARestart)
{
    struct Case {
        Tab tab;
        const char* field;
        const char* key;
    };
    const Case cases[] = {{Tab::TimeTrend, "Voltage Drop", "Settings/IFVoltDrop"},
                          {Tab::PulseTrend, "Level", "TrendSettings/m_levelValue"},
                          {Tab::TimeResolved, "Level", "Settings/m_levelValue"},
                          {Tab::TimeResolved, "Start Time", "Settings/m_startTime"},
                          {Tab::TimeResolved, "Averages", "Settings/m_averages"}};
    const QString outOfRange = QStringLiteral("99999999999999999999");
    for (const Case& c : cases) {
        const std::string label = c.key;
        const QString key = QString::fromLatin1(c.key);
        QSettings().setValue(key, QStringLiteral("5"));
        makeTabs();
        editOf(c.tab, QString::fromLatin1(c.field))->setText(outOfRange);
        destroyTabsEndingWith(c.tab);
        EXPECT_EQ(QSettings().value(key).toString(), QStringLiteral("5")) << label;

        QSettings().setValue(key, outOfRange);
        makeTabs();
        EXPECT_EQ(editOf(c.tab, QString::fromLatin1(c.field))->text(), outOfRange) << label;
        MessageBoxAnswers answers({QMessageBox::Ok});
        EXPECT_EQ(start(c.tab), nullptr) << label;
        ASSERT_EQ(answers.seen().size(), 1) << label;
        EXPECT_EQ(answers.seen()[0].title, QString::fromLatin1(c.field)) << label;
        destroyTabsEndingWith(c.tab);
        clearSettings();
    }
}

// Where Qt's validator would drop a key without a word, the text stays as
// typed and the start says what the field takes.
TEST_F(NumberEntries, AMinusOrDigitsTheFieldCannotTakeStayInSightAndAreRefused)
{
    makeTabs();
    useTenMicrosecondPeriod();
    struct Case {
        Tab tab;
        const char* field;
        const char* typed;
        const char* range;
    };
    const Case cases[] = {
        {Tab::PulseTrend, "Level", "-123456", "numbers from 0 to 100 %"},
        {Tab::TimeTrend, "Scan Duration", "-5", "numbers from 0 to 3600 s"},
        {Tab::TimeResolved, "Averages", "99999999999999999999", "whole numbers from 0 to 10000"},
        {Tab::TimeResolved, "Start Time", "-123456", "whole numbers from -10 to 10 µs"}};
    for (const Case& c : cases) {
        const std::string label = std::string(c.field) + " " + c.typed;
        QLineEdit* edit = editOf(c.tab, QString::fromLatin1(c.field));
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed)) << label;
        MessageBoxAnswers answers({QMessageBox::Ok});
        EXPECT_EQ(start(c.tab), nullptr) << label;
        ASSERT_EQ(answers.seen().size(), 1) << label;
        EXPECT_TRUE(answers.seen()[0].text.contains(QString::fromUtf8(c.range)))
            << answers.seen()[0].text.toStdString();
        edit->clear();
    }
}

// A spin box left with a text it does not take keeps the text in sight, where
// Qt would show the last number it took instead ("1,5" became 1), and the
// start or Apply that reads it refuses it with its name.
TEST_F(NumberEntries, ASpinBoxLeftWithATextItDoesNotTakeKeepsItAndIsRefusedWhereItIsRead)
{
    makeTabs();
    struct Case {
        const char* field;
        QAbstractSpinBox* box;
        QPushButton* use;
    };
    auto& rates = *qobject_cast<QComboBox*>(timeTrend->rateSelector().part(0));
    rates.setCurrentText(SampleRateWidget::setEntryText());
    const Case cases[] = {
        {"Sample Rate", qobject_cast<QAbstractSpinBox*>(timeTrend->rateSelector().part(2)),
         timeTrend->form().startScan},
        {"Trend 1 Value", pulseTrend->trendValueBox(0), pulseTrend->form().startScan},
        {"Averages", &pulseTrend->averages(), pulseTrend->form().startScan},
        {"Pulse Frequency", &pulseTrend->pulseFrequency(), pulseTrend->form().startScan},
        {"Smith Chart Points",
         displaySettings.findChild<QAbstractSpinBox*>(QStringLiteral("SmithChartPoints")),
         displaySettings.findChild<QPushButton*>(QStringLiteral("pbApply"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_NE(c.box, nullptr);
        ASSERT_TRUE(c.box->isEnabled());
        c.box->selectAll();
        QTest::keyClicks(c.box, QStringLiteral("1,5"));
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(c.box, &leave);
        EXPECT_EQ(c.box->text(), QStringLiteral("1,5"));

        trendSensor.queued.clear();
        pulseSensor.queued.clear();
        displaySettings.setResult(QDialog::Rejected);
        MessageBoxAnswers answers({QMessageBox::Ok});
        c.use->click();
        EXPECT_TRUE(trendSensor.queued.isEmpty());
        EXPECT_TRUE(pulseSensor.queued.isEmpty());
        EXPECT_NE(displaySettings.result(), QDialog::Accepted);
        ASSERT_EQ(answers.seen().size(), 1);
        EXPECT_EQ(answers.seen()[0].title, QString::fromLatin1(c.field));
        EXPECT_TRUE(answers.seen()[0].text.contains(QStringLiteral("not \"1,5\"")))
            << answers.seen()[0].text.toStdString();
        EXPECT_EQ(c.box->text(), QStringLiteral("1,5"));
        c.box->selectAll();
        QTest::keyClicks(c.box, QStringLiteral("2"));
    }
}

// A factor out of range is named with its rows shown, even where the
// sensor measures no ion flux and keeps the switch off: its scans still
// carry the factors into their files.
TEST_F(NumberEntries, ARefusedIonFluxFactorIsShownAndGivenTheCursor)
{
    makeTabs();
    timeTrend->show();
    ASSERT_FALSE(timeTrend->form().enableIonFlux->isChecked());
    timeTrend->form().ifEArea->setText(QStringLiteral("1e309"));
    MessageBoxAnswers answers({QMessageBox::Ok});
    EXPECT_EQ(start(Tab::TimeTrend), nullptr);
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_TRUE(answers.seen()[0].text.startsWith(
        QStringLiteral("Electrode Area takes numbers from -1000000 to 1000000 m²")));
    EXPECT_TRUE(timeTrend->form().ifEArea->isVisible());
    EXPECT_EQ(timeTrend->focusWidget(), timeTrend->form().ifEArea);

    // The live factors of the running scan keep their last numbers meanwhile.
    timeTrend->form().ifEArea->setText(QStringLiteral("2"));
    const FakeSensor::QueuedScan* queued = start(Tab::TimeTrend);
    ASSERT_NE(queued, nullptr);
    timeTrend->form().ifEArea->setText(QStringLiteral("1e309"));
    EXPECT_EQ(queued->scan->electrodeArea, 2.0);
    timeTrend->form().ifEArea->setText(QStringLiteral("4"));
    EXPECT_EQ(queued->scan->electrodeArea, 4.0);
}

// A start on a sensor gone since it was bound says so in the status line,
// on every tab, and hands nothing over.
TEST_F(NumberEntries, AStartOnASensorThatHasGoneSaysSo)
{
    makeTabs();
    for (Tab tab : {Tab::TimeTrend, Tab::PulseTrend, Tab::TimeResolved}) {
        FakeSensor& sensor = sensorOf(tab);
        sensor.setConnected(false);
        QSignalSpy said(&tabOf(tab), &scanTab::statusMessage);
        EXPECT_EQ(start(tab), nullptr);
        EXPECT_TRUE(sensor.calls.isEmpty()) << sensor.calls.join(',').toStdString();
        ASSERT_EQ(said.size(), 1);
        EXPECT_EQ(said[0][0].toString(),
                  QStringLiteral("A123 is no longer connected: the scan was not started."));
        EXPECT_TRUE(tabOf(tab).form().startScan->isEnabled());
        EXPECT_FALSE(tabOf(tab).getCurScan());
    }
}

// --- Blanks and exponents in every spin box ---

struct BoxTextCase {
    const char* name;
    QLocale locale;
    const char* text;
    // The number the text stands for read whole; none where the text is no
    // number a field takes (an inner blank, an exponent).
    std::optional<double> number;
};

void PrintTo(const BoxTextCase& c, std::ostream* out)
{
    *out << c.name;
}

class EverySpinBox : public EntryTabs, public ::testing::WithParamInterface<BoxTextCase>
{
protected:
    void SetUp() override
    {
        EntryTabs::SetUp();
        QLocale::setDefault(GetParam().locale);
        makeTabs();
        display = std::make_unique<DisplaySettings>();
        autoStart = std::make_unique<autoStartDialog>(&trendSensor, nullptr, true);
        // The rate boxes take a number only with "Set" chosen.
        for (scanTab* tab : {static_cast<scanTab*>(timeTrend.get()), static_cast<scanTab*>(pulseTrend.get()),
                             static_cast<scanTab*>(timeResolved.get())})
            qobject_cast<QComboBox*>(tab->rateSelector().part(0))
                ->setCurrentText(SampleRateWidget::setEntryText());
    }
    void TearDown() override
    {
        autoStart.reset();
        display.reset();
        EntryTabs::TearDown();
    }

    // Every spin box of the tabs, their windows and the dialogs with one.
    QList<QAbstractSpinBox*> boxes() const
    {
        QList<QAbstractSpinBox*> all;
        for (QWidget* root : std::initializer_list<QWidget*>{
                 timeTrend.get(), pulseTrend.get(), timeResolved.get(), display.get(), autoStart.get()})
            all += root->findChildren<QAbstractSpinBox*>();
        return all;
    }

    static double valueOf(const QAbstractSpinBox& box)
    {
        if (const auto* decimal = qobject_cast<const QDoubleSpinBox*>(&box))
            return decimal->value();
        return qobject_cast<const QSpinBox*>(&box)->value();
    }
    static double minimumOf(const QAbstractSpinBox& box)
    {
        if (const auto* decimal = qobject_cast<const QDoubleSpinBox*>(&box))
            return decimal->minimum();
        return qobject_cast<const QSpinBox*>(&box)->minimum();
    }
    static double maximumOf(const QAbstractSpinBox& box)
    {
        if (const auto* decimal = qobject_cast<const QDoubleSpinBox*>(&box))
            return decimal->maximum();
        return qobject_cast<const QSpinBox*>(&box)->maximum();
    }
    static void setValue(QAbstractSpinBox& box, double value)
    {
        if (auto* decimal = qobject_cast<QDoubleSpinBox*>(&box))
            decimal->setValue(value);
        else
            qobject_cast<QSpinBox*>(&box)->setValue(static_cast<int>(value));
    }

    // Typed key by key; a tab, which the Tab key would not put into the
    // box, pasted.
    static void type(QAbstractSpinBox& box, const QString& text)
    {
        for (const QChar c : text) {
            if (c == QLatin1Char('\t'))
                box.findChild<QLineEdit*>()->insert(QString(c));
            else
                QTest::keyClicks(&box, QString(c));
        }
    }

    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<autoStartDialog> autoStart;
};

// A blank before or after a number is no part of it, an inner blank or an
// exponent makes the text no number: left, each box holds the number read
// whole, or keeps the text in sight and refuses it with its name and range.
// It never falls back to a number taken on the way ("6000 " was 600, "1e3"
// was 13).
TEST_P(EverySpinBox, ReadsTheTextWholeOrKeepsAndRefusesIt)
{
    const BoxTextCase& c = GetParam();
    const QString typed = QString::fromUtf8(c.text);
    const QList<QAbstractSpinBox*> all = boxes();
    ASSERT_GE(all.size(), 18);
    for (QAbstractSpinBox* box : all) {
        const QString name = box->accessibleName().isEmpty() ? box->objectName() : box->accessibleName();
        SCOPED_TRACE(box->window()->metaObject()->className() + std::string(" ") + name.toStdString());
        box->setEnabled(true);
        setValue(*box, minimumOf(*box));
        box->selectAll();
        type(*box, typed);
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &leave);

        const NumberField field(*box, name);
        const bool taken = c.number && *c.number >= minimumOf(*box) && *c.number <= maximumOf(*box);
        if (taken) {
            EXPECT_TRUE(field.isAcceptable()) << box->text().toStdString();
            EXPECT_DOUBLE_EQ(valueOf(*box), *c.number);
            EXPECT_DOUBLE_EQ(field.value(), *c.number);
            continue;
        }
        EXPECT_EQ(box->text(), typed);
        EXPECT_FALSE(field.isAcceptable());
        EXPECT_TRUE(field.refusal().startsWith(name)) << field.refusal().toStdString();
        EXPECT_TRUE(field.refusal().contains(QLatin1Char('"') + typed + QLatin1Char('"')))
            << field.refusal().toStdString();
    }
}

const QLocale germanLocale(QLocale::German, QLocale::Germany);

INSTANTIATE_TEST_SUITE_P(
    Texts, EverySpinBox,
    ::testing::Values(BoxTextCase{"C_TrailingBlank", QLocale::c(), "6000 ", 6000},
                      BoxTextCase{"C_LeadingBlank", QLocale::c(), " 6000", 6000},
                      BoxTextCase{"C_TrailingTab", QLocale::c(), "6000\t", 6000},
                      BoxTextCase{"C_InnerBlank", QLocale::c(), "6 000", std::nullopt},
                      BoxTextCase{"C_Exponent", QLocale::c(), "1e3", std::nullopt},
                      BoxTextCase{"C_SmallWithBlank", QLocale::c(), "2 ", 2},
                      BoxTextCase{"German_TrailingBlank", germanLocale, "6000 ", 6000},
                      BoxTextCase{"German_LeadingBlank", germanLocale, " 6000", 6000},
                      BoxTextCase{"German_TrailingTab", germanLocale, "6000\t", 6000},
                      BoxTextCase{"German_InnerBlank", germanLocale, "6 000", std::nullopt},
                      BoxTextCase{"German_Exponent", germanLocale, "1e3", std::nullopt},
                      BoxTextCase{"German_SmallWithBlank", germanLocale, "2 ", 2}),
    [](const ::testing::TestParamInfo<BoxTextCase>& info) { return std::string(info.param.name); });

} // namespace
