// Shows the auto-start dialog over its trigger-cycle picture on a real
// (virtual) screen and keeps its picture in both stop modes, for a person
// to check that each control sits on its caption or bracket.

#include "app/dialogs/autostartdialog.h"

#include "support/fakesensor.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <QTest>

TEST(AutoStartDialogScreenshot, BothStopModesOverThePicture)
{
    QSettings().clear();
    FakeSensor sensor({13.56, 2.0}, {3, 1});
    autoStartDialog dialog(&sensor, nullptr, true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 20000));
    EXPECT_FALSE(screenshot::keep(dialog, QStringLiteral("auto-start-dialog-stop-threshold")).isEmpty());
    // The widest units in their brackets.
    dialog.findChild<QComboBox*>(QStringLiteral("startParameter"))->setCurrentText(QStringLiteral("Power"));
    dialog.findChild<QComboBox*>(QStringLiteral("stopParameter"))->setCurrentText(QStringLiteral("Current"));
    EXPECT_FALSE(screenshot::keep(dialog, QStringLiteral("auto-start-dialog-wide-units")).isEmpty());
    dialog.findChild<QComboBox*>(QStringLiteral("stopCondition"))->setCurrentText(QStringLiteral("Duration"));
    EXPECT_FALSE(screenshot::keep(dialog, QStringLiteral("auto-start-dialog-duration")).isEmpty());
}

// At a large desktop font every list entry, number and unit still shows
// whole on its place in the picture.
TEST(AutoStartDialogScreenshot, LargeDesktopFont)
{
    QSettings().clear();
    const QFont platformFont = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 12));
    {
        FakeSensor sensor({13.56, 2.0}, {3, 1});
        autoStartDialog dialog(&sensor, nullptr, true);
        dialog.findChild<QComboBox*>(QStringLiteral("startParameter"))->setCurrentText(QStringLiteral("Current"));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 20000));
        EXPECT_FALSE(screenshot::keep(dialog, QStringLiteral("auto-start-dialog-12pt")).isEmpty());
    }
    QApplication::setFont(platformFont);
}
