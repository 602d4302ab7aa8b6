// The main window with the sensor handler and simulated USB sensors from the
// stand-in driver beside this test. Building the window starts discovery, so
// this runs only inside the private network namespace.

#include "app/dialogs/addnetworksensordialog.h"
#include "app/dialogs/autosaveinputdialog.h"
#include "app/dialogs/autosaveparsegenerator.h"
#include "app/dialogs/autostartdialog.h"
#include "app/dialogs/displaysettings.h"
#include "app/dialogs/ionfluxfactorsdialog.h"
#include "app/dialogs/preferencedialog.h"
#include "app/mainwindow.h"
#include "app/recordingkeepawake.h"
#include "app/sensorloops.h"
#include "app/tabs/overviewtab.h"
#include "app/tabs/pulsetrendscantab.h"
#include "app/tabs/timeresolvedscantab.h"
#include "app/tabs/timetrendscantab.h"
#include "sensors/quvixsensor.h"
#include "sensors/sensorhandler.h"
#include "sensors/usbsimcontrol.h"
#include "support/fieldnames.h"
#include "support/testenvironment.h"
#include "ui_mainwindow.h"
#include "ui_overviewtab.h"
#include "ui_scantab.h"
#include "views/sampleratewidget.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <QThread>

namespace {

const char* const serials[] = {"WIN-1", "WIN-2", "WIN-3"};

TEST(MainWindowWithSensors, StatusFollowsConnectedSensors)
{
    QUVIX_REQUIRE_NETLAB();
    UsbSimControl control;
    ASSERT_TRUE(control.isComplete());
    ASSERT_EQ(control.configure("[sensor]\nserial = WIN-1\nfrequency = 13560000 2 50 0\n"
                                "[sensor]\nserial = WIN-2\nfrequency = 2000000 1 30 -5\n"
                                "[sensor]\nserial = WIN-3\nfrequency = 40680000 3 75 20\n"),
              3);

    MainWindow window(nullptr, std::make_unique<RecordingKeepAwake>());
    const QLabel* status = window.form().lbComms;
    const QImage onState = QPixmap(QStringLiteral(":/images/Images/on-state.png")).toImage();
    const QImage offState = QPixmap(QStringLiteral(":/images/Images/off-state.png")).toImage();

    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == QStringLiteral("Connected (3)"); }, 30000))
        << status->text().toStdString();
    EXPECT_EQ(window.form().lbStatus->pixmap(Qt::ReturnByValue).toImage(), onState);

    std::vector<QPointer<QThread>> sensorThreads;
    for (QuvixSensor* sensor : SensorHandler::getInstance()->sensors())
        sensorThreads.emplace_back(sensor->thread());

    for (const char* serial : serials)
        control.setAttached(serial, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == QStringLiteral("Disconnected"); }, 30000))
        << status->text().toStdString();
    EXPECT_EQ(window.form().lbStatus->pixmap(Qt::ReturnByValue).toImage(), offState);

    // Every sensor loop ends before the process (and the stand-in) goes away.
    for (const QPointer<QThread>& thread : sensorThreads)
        EXPECT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 30000));
}

// A two-frequency sensor, so that the acquisition tabs show their harmonic
// lists once it is chosen in each.
class MainWindowWithATwoFrequencySensor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUVIX_REQUIRE_NETLAB();
        ASSERT_TRUE(control.isComplete());
        ASSERT_EQ(control.configure("[sensor]\nserial = KEYS-1\n"
                                    "capabilities = Pulse=Y;Vi=Y;MultipleFrequency=Y\n"
                                    "frequency = 13560000 3 40 25\nfrequency = 2000000 2 60 -30\n"),
                  1);
        window = std::make_unique<MainWindow>(nullptr, std::make_unique<RecordingKeepAwake>());
        for (scanTab* tab : tabs()) {
            QComboBox& sensors = *tab->form().sensorList;
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return sensors.findText(QStringLiteral("KEYS-1")) >= 0; }, 20000));
            sensors.setCurrentIndex(sensors.findText(QStringLiteral("KEYS-1")));
            ASSERT_EQ(tab->harmonicCombos().size(), 2);
        }
    }
    void TearDown() override
    {
        if (!window)
            return;
        window.reset();
        detachAndAwaitSensorLoops(control, {QStringLiteral("KEYS-1")});
    }

    QList<scanTab*> tabs() const
    {
        return {window->timeTrend(), window->pulseTrend(), window->timeResolved()};
    }

    UsbSimControl control;
    std::unique_ptr<MainWindow> window;
};

// Every field of the window, its tabs and their windows, and of every dialog
// is announced by the label that names it, or by a name of its own where no
// single label does; none by the title of the box around it or by nothing.
TEST_F(MainWindowWithATwoFrequencySensor, EveryFieldIsAnnouncedByItsLabel)
{
    QuvixSensor* sensor = SensorHandler::getInstance()->sensors().value(0);
    ASSERT_NE(sensor, nullptr);
    addNetworkSensorDialog hub;
    autosaveInputDialog autosave(QStringLiteral("/data"), QStringLiteral("<serial>"));
    autosaveParseGenerator pattern(QStringLiteral("<serial>"), QString());
    autoStartDialog autostart(sensor);
    ionFluxFactorsDialog ionFlux;
    PreferenceDialog preferences;
    QStringList misnamed = fieldnames::misnamedFields(*window);
    for (QWidget* dialog : std::initializer_list<QWidget*>{window->displaySettings(), &hub, &autosave,
                                                           &pattern, &autostart, &ionFlux, &preferences})
        misnamed += fieldnames::misnamedFields(*dialog);
    EXPECT_TRUE(misnamed.isEmpty()) << misnamed.size() << " fields:\n" << qPrintable(misnamed.join('\n'));
}

} // namespace
