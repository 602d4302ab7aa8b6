// The sensor tile: what it shows of a sensor, how a click selects it, and
// how it follows its sensor's signals and disconnection.

#include "app/tabs/quvixdisplaywidget.h"

#include "scans/cwscan.h"
#include "support/fakesensor.h"
#include "ui_quvixdisplaywidget.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <thread>

namespace {

// The exact style sheet of a selected tile. The tests compare it character for character, so a
// change of spacing in the widget's style fails them.
const QString selectedLook = QStringLiteral(
    "QFrame#frame {background-color:white;border: 1px solid gray ;border-radius: 5px;margin-top: 1ex;}");
// The grey background and inset border of a deselected tile. An unavailable tile carries the same
// sheet, whether or not it is selected.
const QString deselectedLook =
    QStringLiteral("QFrame{background-color:rgb(163, 163, 163);}QFrame#frame {border: 1px solid gray "
                   ";border-radius: 5px;margin-top: 1ex; border-style:inset;} ");

// Joins each frequency label's text and tool tip as "text [tip]", so one comparison checks both.
// For example, "13.56 MHz" with the tip "3 h" gives "13.56 MHz [3 h]".
QStringList labelTexts(const quvixDisplayWidget& tile)
{
    QStringList texts;
    for (const QLabel* label : tile.frequencyLabels())
        texts << label->text() + QStringLiteral(" [") + label->toolTip() + QStringLiteral("]");
    return texts;
}

// Checks shared by a tile whose sensor went away and a placeholder: status text, grey sheet,
// sunken frame, no sensor and a disabled serial label.
void expectUnavailable(const quvixDisplayWidget& tile)
{
    EXPECT_FALSE(tile.isAvailable());
    EXPECT_EQ(tile.form().statusLabel->text(), QStringLiteral("Disconnected"));
    EXPECT_EQ(tile.styleSheet(), deselectedLook);
    EXPECT_EQ(tile.statusTip(), QStringLiteral("Unavailable"));
    EXPECT_EQ(tile.form().frame->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(tile.sensor(), nullptr);
    EXPECT_FALSE(tile.form().serialLabel->isEnabled());
}

TEST(SensorTile, ShowsNameFrequenciesAndConnection)
{
    // Three frequencies paired with 3, 5 and 0. Only the first two appear in the expected labels
    // below; the 40.68 entry, paired with 0, gets none.
    FakeSensor sensor({13.56, 27.12, 40.68}, {3, 5, 0});
    sensor.setSerialNumber(QStringLiteral("QX1"));
    quvixDisplayWidget tile(&sensor);

    EXPECT_EQ(tile.form().serialLabel->text(), QStringLiteral("QX1"));
    EXPECT_EQ(labelTexts(tile),
              (QStringList{QStringLiteral("13.56 MHz [3 h]"), QStringLiteral("27.12 MHz [5 h]")}));
    EXPECT_EQ(tile.form().statusLabel->text(), QStringLiteral("Monitoring"));
    EXPECT_EQ(tile.form().lb_connTypeText->text(), QStringLiteral("USB"));
    EXPECT_FALSE(tile.form().lb_connTypeIcon->pixmap(Qt::ReturnByValue).isNull());
    // A new tile starts selected and available.
    EXPECT_TRUE(tile.isSelected());
    EXPECT_TRUE(tile.isAvailable());
    EXPECT_EQ(tile.serial(), QStringLiteral("QX1"));
    EXPECT_EQ(tile.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(tile.form().frame->frameShape(), QFrame::Panel);
    EXPECT_EQ(tile.form().frame->frameShadow(), QFrame::Raised);
    EXPECT_EQ(tile.layout()->contentsMargins(), QMargins(2, 2, 2, 2));
    EXPECT_EQ(tile.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);

    // One frequency paired with 0 reads "NO CAL" with an empty tool tip. Connection kind 1 reads
    // "Web".
    FakeSensor web({2.0}, {0});
    web.setConnectionKind(1);
    // The nickname is set before the tile is built, and the serial label shows it in place of the
    // serial.
    web.setNicknameQuietly(QStringLiteral("Chamber A"));
    quvixDisplayWidget webTile(&web);
    EXPECT_EQ(webTile.form().serialLabel->text(), QStringLiteral("Chamber A"));
    EXPECT_TRUE(webTile.hasNickname());
    EXPECT_EQ(labelTexts(webTile), QStringList{QStringLiteral("NO CAL []")});
    EXPECT_EQ(webTile.form().lb_connTypeText->text(), QStringLiteral("Web"));
    // Pixmaps are compared through their images.
    EXPECT_EQ(webTile.form().lb_connTypeIcon->pixmap(Qt::ReturnByValue).toImage(),
              QPixmap(QStringLiteral(":/images/Images/ethernet_icon.png")).toImage());
    EXPECT_EQ(tile.form().lb_connTypeIcon->pixmap(Qt::ReturnByValue).toImage(),
              QPixmap(QStringLiteral(":/images/Images/usb_icon.png")).toImage());
}

TEST(SensorTile, LeftClickFlipsTheSelectionRightClickDoesNot)
{
    FakeSensor sensor({13.56}, {1});
    quvixDisplayWidget tile(&sensor);
    tile.show();
    EXPECT_EQ(tile.styleSheet(), selectedLook);

    // A left click deselects: the grey sheet, and the status and frequency labels disabled.
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_FALSE(tile.isSelected());
    EXPECT_EQ(tile.styleSheet(), deselectedLook);
    EXPECT_FALSE(tile.form().statusLabel->isEnabled());
    EXPECT_FALSE(tile.frequencyLabels().front()->isEnabled());

    // The right button leaves the selection as it is.
    QTest::mouseClick(&tile, Qt::RightButton);
    EXPECT_FALSE(tile.isSelected());

    // The middle button flips the selection back, as the left one did.
    QTest::mouseClick(&tile, Qt::MiddleButton);
    EXPECT_TRUE(tile.isSelected());
    EXPECT_EQ(tile.styleSheet(), selectedLook);
    EXPECT_TRUE(tile.frequencyLabels().front()->isEnabled());
}

TEST(SensorTile, DisconnectedTileIsGreyAndIgnoresClicks)
{
    FakeSensor sensor({13.56}, {1});
    quvixDisplayWidget tile(&sensor);
    tile.show();
    // The signal is emitted by hand, as the sensor would when it drops.
    emit sensor.SensorDisconnected(&sensor);
    expectUnavailable(tile);
    // Going unavailable keeps the selection it had.
    EXPECT_TRUE(tile.isSelected());

    // An unavailable tile ignores the click and stays grey.
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_TRUE(tile.isSelected());
    EXPECT_EQ(tile.styleSheet(), deselectedLook);

    // A refresh without a sensor changes nothing.
    tile.sensorConfigUpdated();
    EXPECT_EQ(tile.form().statusLabel->text(), QStringLiteral("Disconnected"));
}

TEST(SensorTile, ReconnectHandsTheNicknameToTheNewSensorObject)
{
    FakeSensor first({13.56}, {1});
    first.setNicknameQuietly(QStringLiteral("Etch 2"));
    quvixDisplayWidget tile(&first);
    // Called directly rather than through the signal.
    tile.sensorDisconnected();

    FakeSensor returned({13.56, 27.12}, {1, 2});
    // A different sensor object with the first one's serial.
    returned.setSerialNumber(first.serialNumber());
    QSignalSpy configUpdates(&returned, &QuvixSensor::configUpdated);
    // Reconnecting hands the old nickname to the new object and makes it emit configUpdated
    // exactly once.
    tile.sensorReconnected(&returned);

    EXPECT_EQ(returned.nickname(), QStringLiteral("Etch 2"));
    EXPECT_EQ(configUpdates.count(), 1);
    EXPECT_TRUE(tile.isAvailable());
    EXPECT_EQ(tile.sensor(), &returned);
    // The labels are rebuilt from the new sensor's two frequencies.
    EXPECT_EQ(tile.frequencyLabels().size(), 2);
    EXPECT_EQ(tile.styleSheet(), selectedLook);
    // The overview replaces the card right after.
    EXPECT_EQ(tile.statusTip(), QStringLiteral("Unavailable"));

    // Without a nickname, nothing is handed over.
    FakeSensor plain({13.56}, {1});
    quvixDisplayWidget plainTile(&plain);
    plainTile.sensorDisconnected();
    FakeSensor plainBack({13.56}, {1});
    // With no nickname before, the new sensor's nickname stays empty.
    plainTile.sensorReconnected(&plainBack);
    EXPECT_TRUE(plainBack.nickname().isEmpty());
}

TEST(SensorTile, ScanStartAndCompletionFromTheSensorThreadRefreshTheState)
{
    FakeSensor sensor({13.56}, {1});
    quvixDisplayWidget tile(&sensor);
    CWScan scan(&sensor, QStringLiteral("cw"), 100);
    scan.start();

    // The current scan is set before each start signal and cleared before the completion, so the
    // sensor's state matches each step.
    sensor.setCurrentScan(&scan);
    // Emitted on another thread, so the tile's reaction is queued to the event loop. qWaitFor runs
    // that loop and polls for up to 20000 ms.
    std::thread([&] { emit sensor.ScanStarted(&scan); }).join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return tile.form().statusLabel->text() == QStringLiteral("Scanning"); },
                                20000));

    sensor.setCurrentScan(nullptr);
    std::thread([&] { emit sensor.ScanComplete(&scan); }).join();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return tile.form().statusLabel->text() == QStringLiteral("Monitoring"); }, 20000));

    // Only a triggered recording that waits for its start shows as such.
    CWScan triggered(&sensor, QStringLiteral("auto"), 100);
    // Set up as a triggered recording, so the status reads "AutoStart" rather than "Scanning".
    triggered.setTriggerRecording(0, 1.0, true, 0, 0.5, false, 0.0, 0.0, 1.0, true, 0, nullptr);
    triggered.start();
    sensor.setCurrentScan(&triggered);
    std::thread([&] { emit sensor.ScanStarted(&triggered); }).join();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return tile.form().statusLabel->text() == QStringLiteral("AutoStart"); }, 20000));
    sensor.setCurrentScan(nullptr);

    // A nickname set on the sensor's thread reaches the card too.
    std::thread([&] { sensor.setNickname(QStringLiteral("Bench")); }).join();
    // A nickname set on another thread reaches the serial label once the event loop runs.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return tile.form().serialLabel->text() == QStringLiteral("Bench"); }, 20000));
}

// A placeholder knows no frequencies, and reads as the kind of sensor it
// stands for.
TEST(SensorTile, PlaceholderIsAnUnavailableCardOfItsSerialAndKind)
{
    // Each connection kind with the text and icon it should show.
    const struct {
        int connectionKind;
        const char* kindText;
        const char* icon;
    } cases[] = {{0, "USB", ":/images/Images/usb_icon.png"}, {1, "Web", ":/images/Images/ethernet_icon.png"}};
    for (const auto& c : cases) {
        // A placeholder is built from a serial and a connection kind, with no sensor behind it.
        quvixDisplayWidget tile(QStringLiteral("QX-REMEMBERED"), c.connectionKind);
        expectUnavailable(tile);
        EXPECT_EQ(tile.serial(), QStringLiteral("QX-REMEMBERED"));
        EXPECT_EQ(tile.form().serialLabel->text(), QStringLiteral("QX-REMEMBERED"));
        EXPECT_TRUE(tile.form().type->text().isEmpty());
        // On failure, the labels that do exist are printed.
        EXPECT_TRUE(tile.frequencyLabels().isEmpty()) << labelTexts(tile).join(", ").toStdString();
        EXPECT_EQ(tile.form().lb_connTypeText->text(), QString::fromLatin1(c.kindText));
        EXPECT_EQ(tile.form().lb_connTypeIcon->pixmap(Qt::ReturnByValue).toImage(),
                  QPixmap(QString::fromLatin1(c.icon)).toImage());
    }
}

} // namespace
