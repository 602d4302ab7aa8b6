// The "Sensors Hub" form on a plain dialog: what the dialog relies on it to
// set up by itself.

#include "app/qstringprinter.h"
#include "ui_addnetworksensordialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

class AddNetworkSensorFormTest : public ::testing::Test
{
protected:
    // setupUi builds every widget of the form onto a plain QDialog, so each test sees only what
    // the form sets up by itself, with no dialog class code behind it.
    AddNetworkSensorFormTest() { form.setupUi(&dialog); }

    // Two sensors, each with its name and address.
    void fillTwoRows()
    {
        QTableWidget* table = form.sensorTable;
        table->setRowCount(2);
        for (int row = 0; row < 2; ++row) {
            // setItem hands each new item to the table, which deletes it with the table.
            table->setItem(row, 0, new QTableWidgetItem(QStringLiteral("S%1").arg(row)));
            table->setItem(row, 1, new QTableWidgetItem(QStringLiteral("192.0.2.%1").arg(row + 2)));
        }
    }

    QDialog dialog;
    // After setupUi the form holds only pointers to widgets that the dialog owns, so it must not
    // outlive the dialog.
    Ui_addNetworkSensorDialog form;
};

TEST_F(AddNetworkSensorFormTest, StartsEmptyWithPlaceholdersAndADisabledOk)
{
    EXPECT_EQ(dialog.objectName(), "addNetworkSensorDialog");
    EXPECT_EQ(dialog.windowTitle(), "Sensors Hub");
    EXPECT_EQ(dialog.size(), QSize(595, 424));
    EXPECT_EQ(form.sensorTable->columnCount(), 2);
    EXPECT_EQ(form.sensorTable->rowCount(), 0);
    // A null header item means the form gives the columns no header labels.
    EXPECT_EQ(form.sensorTable->horizontalHeaderItem(0), nullptr);
    EXPECT_TRUE(form.urlEdit->text().isEmpty());
    for (const QLabel* value :
         {form.statuslabel, form.serial, form.firmware, form.fpga, form.model, form.frequencies}) {
        // The object name is streamed into the message so a failure shows which of the six labels
        // is wrong.
        EXPECT_EQ(value->text(), "---") << value->objectName().toStdString();
        EXPECT_EQ(value->alignment(), Qt::AlignCenter) << value->objectName().toStdString();
    }
    EXPECT_FALSE(form.autoCheckBox->isChecked());
    EXPECT_FALSE(form.okButton->isEnabled());
    EXPECT_TRUE(form.connectedSensorsBox->title().isEmpty());
    // The group box may hold its layout object but no child widgets.
    EXPECT_TRUE(form.connectedSensorsBox->children().size() <= 1); // only its empty layout

    // The focus follows the creation order.
    dialog.show();
    form.okButton->setEnabled(true);
    const QList<QWidget*> order = {form.sensorTable,     form.urlEdit,        form.connectButton,
                                   form.b_disconnectUSB, form.scanNetworkBtn, form.autoCheckBox,
                                   form.okButton};
    QList<QWidget*> chain;
    // The focus chain is circular, so the walk starts at the table and stops after seven
    // Tab-focusable widgets rather than at an end; extra widgets after okButton are never looked
    // at.
    for (QWidget* w = form.sensorTable; chain.size() < order.size(); w = w->nextInFocusChain()) {
        // Labels and group boxes lack Tab focus and are skipped, so only the Tab order is
        // compared, not the whole chain.
        if (w->focusPolicy() & Qt::TabFocus)
            chain.append(w);
    }
    EXPECT_EQ(chain, order);
}

TEST_F(AddNetworkSensorFormTest, TableSelectsWholeRowsAndNeverEdits)
{
    QTableWidget* table = form.sensorTable;
    fillTwoRows();
    dialog.show();
    // Item rectangles and mouse clicks need a shown, laid-out viewport; the wait allows up to
    // 20000 ms.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 20000));

    // The point is in viewport coordinates, which is where the clicks are sent.
    const QPoint cell = table->visualItemRect(table->item(1, 1)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
    // One selected row, with both of its cells selected, shows that a click on one cell selects
    // the whole row.
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(table->item(1, 0)->isSelected());
    EXPECT_TRUE(table->item(1, 1)->isSelected());

    // Double click, typing and F2 are the usual ways into editing; none of them may open a
    // QLineEdit editor or change the text.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell);
    QTest::keyClicks(table, "x");
    QTest::keyClick(table, Qt::Key_F2);
    EXPECT_TRUE(table->viewport()->findChildren<QLineEdit*>().isEmpty());
    EXPECT_EQ(table->item(1, 1)->text(), "192.0.2.3");
}

// Tab and Shift+Tab leave the table for the controls beside it; the arrow
// keys move between its rows.
TEST_F(AddNetworkSensorFormTest, TheKeyboardLeavesTheTableByTabAndMovesBetweenRowsByArrows)
{
    QTableWidget* table = form.sensorTable;
    fillTwoRows();
    form.okButton->setEnabled(true);
    dialog.show();
    // Key events move focus only in the active window, so the dialog is made active and the test
    // waits until it is.
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 20000));
    table->setFocus();
    // Starting at row 0 lets Down reach row 1 and Up come back.
    table->setCurrentCell(0, 0);

    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->currentRow(), 1);
    QTest::keyClick(table, Qt::Key_Up);
    EXPECT_EQ(table->currentRow(), 0);

    const QList<QWidget*> afterTable = {form.urlEdit,        form.connectButton, form.b_disconnectUSB,
                                        form.scanNetworkBtn, form.autoCheckBox,  form.okButton};
    for (QWidget* expected : afterTable) {
        // Each Tab is sent to whatever has focus now, so a wrong step is reported with the name of
        // the widget that took focus instead.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << "expected " << qPrintable(expected->objectName()) << ", at "
            << qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                      : QString());
    }
    form.urlEdit->setFocus();
    QTest::keyClick(form.urlEdit, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), table);
    // Shift+Tab from the table wraps to the last control, okButton, which can take focus only
    // because it was enabled above.
    QTest::keyClick(table, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), form.okButton);
}

TEST_F(AddNetworkSensorFormTest, LastColumnStretchesAndOkStaysNarrow)
{
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 20000));
    dialog.resize(1400, 600);
    // The wait lasts until the layout has followed the resize, with the group box grown past 600
    // px.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.groupBox->width() > 600; }, 20000));
    QTableWidget* table = form.sensorTable;
    EXPECT_EQ(table->columnWidth(0), 200);
    // The first column keeps 200 px and the last one stretches, so together they fill the viewport
    // exactly.
    EXPECT_EQ(table->columnWidth(0) + table->columnWidth(1), table->viewport()->width());
    // Even in a 1400 px wide dialog, OK stays at most 100 px wide.
    EXPECT_LE(form.okButton->width(), 100);
}

} // namespace
