// The main window's "Data Display" page: the plot tools, the scan tree and
// the curve list, and what they feed, with scans completed through the scan
// handler as finished scans are.

#include "app/mainwindow.h"

#include "app/curvecolourcounter.h"
#include "app/recordingkeepawake.h"
#include "app/tabs/timetrendscantab.h"
#include "scans/quantitytree.h"
#include "scans/scanhandler.h"
#include "support/messageboxanswer.h"
#include "support/scanfactory.h"
#include "support/scriptedquestions.h"
#include "support/testenvironment.h"
#include "ui_mainwindow.h"
#include "ui_scantab.h"
#include "views/barchart.h"
#include "views/datadisplayplot.h"
#include "views/rangepicker.h"
#include "views/smithchartdialog.h"
#include "views/smithchartv2.h"
#include "views/waveform.h"

#include <gtest/gtest.h>

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_histogram.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_picker.h>
#include <qwt_plot_zoneitem.h>
#include <qwt_plot_zoomer.h>

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Drives the main window's data display page the way a user would: scans are recorded on fake
// sensors and finished through the scan handler. Double clicks, menus, buttons and the Delete
// shortcut are then aimed at the scan tree and the curve list, and the plot, its axes, the bar
// chart, the Smith chart, the waveform view and the clipboard are checked. The DataDisplayTest
// fixture builds a fresh window for each test and keeps a QPointer to every scan it makes, so
// TearDown deletes only those the window and handler left alive. Popup menus and colour dialogs
// block in their own event loops, so helpers arm polling timers before the call that opens them. A
// parameterised suite pushes a scan beyond a scan limit of one while a dialog about it is open,
// and checks that the scan goes exactly once, after the dialog. As the fill step, halfSecondTicks
// puts the samples at 0, 0.5, 1.0 seconds and so on, as the interval test checks.
constexpr int halfSecondTicks = 12000000;

class DataDisplayTest : public ::testing::Test
{
protected:
    // Building the window starts the sensor handler, which broadcasts.
    void SetUp() override
    {
        QUVIX_REQUIRE_NETLAB();
        // Stored settings are wiped before the window exists, so each test's window starts from
        // the same empty settings whatever an earlier test saved.
        QSettings().clear();
        // The handler comes from getInstance rather than from the fixture, and some tests lower
        // its limit to one or two, so every SetUp raises it again to a value above the number of
        // scans any test makes without lowering it.
        handler()->setScanLimit(30);
        // The window is built only after the settings and the limit are in place.
        window = std::make_unique<MainWindow>(nullptr, std::make_unique<RecordingKeepAwake>());
        // The spy is made once the window exists and counts every scanDeleted emission from here
        // on, so a test can tell how many scans the window let go.
        deleted = std::make_unique<QSignalSpy>(window.get(), &MainWindow::scanDeleted);
    }
    void TearDown() override
    {
        // The window goes first; its teardown may still delete scans, which then become null
        // QPointers below.
        window.reset();
        // What the window did not discard goes before its sensors do.
        for (const QPointer<BaseScan>& scan : scans)
            delete scan.data();
        // Cleared again so nothing this test stored reaches the next one.
        QSettings().clear();
    }

    // Always asked for afresh instead of stored, so every test reaches the same object that the
    // window itself uses.
    static ScanHandler* handler() { return ScanHandler::getInstance(); }
    Ui_MainWindow& form() { return window->form(); }
    DataDisplayPlot& plot() { return *form().DisplayPlot; }
    QListWidget& curveList() { return *form().DisplayCurveList; }
    QTreeWidget& tree() { return *form().DisplayListTree; }

    // Each call adds a new sensor, with one entry of 1 per frequency in the second vector, so a
    // two-frequency sensor gets {1, 1}.
    FakeSensor& sensor(const QVector<double>& frequencies = {13.56}, int sensorType = 1)
    {
        // The sensors are heap objects held by unique_ptr, so the reference returned below stays
        // valid when later calls make the vector grow and move its pointers.
        sensors.push_back(
            std::make_unique<FakeSensor>(frequencies, QVector<int>(frequencies.size(), 1), sensorType));
        return *sensors.back();
    }

    // A CW scan of `samples` samples half a second apart, whose fundamental
    // voltage rises by one volt a sample, finished through the handler.
    BaseScan* finishedScan(const QString& nickname, FakeSensor& from, int samples = 4,
                           double firstVoltage = 10.0)
    {
        // With samples 4 and firstVoltage 10 the fundamental voltages are 10, 11, 12 and 13 at 0,
        // 0.5, 1.0 and 1.5 seconds, as the copy tests read back.
        BaseScan* finished = recordedScan(nickname, from, samples, firstVoltage);
        // Completion goes through the handler, which is what puts the scan in the window's tree;
        // itemOf finds it only after this call.
        handler()->scanComplete(finished);
        return finished;
    }
    // The same scan, recorded but not yet finished.
    BaseScan* recordedScan(const QString& nickname, FakeSensor& from, int samples = 4,
                           double firstVoltage = 10.0)
    {
        // The scan is built on the given sensor, so its frequencies and sensor type follow that
        // sensor.
        auto scan = std::make_unique<CWScan>(&from, QStringLiteral("cw"), 100);
        scan->serialNumber = from.serialNumber();
        scan->nickname = nickname;
        // The scan is started before it is filled.
        scan->start();
        scantest::Load load;
        load.voltage = firstVoltage;
        // The tick step of halfSecondTicks sets the spacing of the sample times.
        scantest::fill(*scan, from, samples, load, {}, 1.0, halfSecondTicks);
        // A guard is kept before ownership is given up, so TearDown can delete the scan if the
        // window and handler never do, and skip it if they already have.
        scans.append(scan.get());
        // Released rather than destroyed: the raw pointer goes to the handler, and the fixture
        // keeps only the guard.
        return scan.release();
    }
    BaseScan* finishedScan(const QString& nickname) { return finishedScan(nickname, sensor()); }

    QTreeWidgetItem* itemOf(const BaseScan* scan)
    {
        // Top-level items carry their scan as a void pointer under ScanRole, so a scan is found by
        // pointer identity, not by name.
        for (int i = 0; i < tree().topLevelItemCount(); ++i)
            if (tree().topLevelItem(i)->data(0, ScanRole).value<void*>() == scan)
                return tree().topLevelItem(i);
        // Null means the scan is not in the tree, which several tests use to check that a scan has
        // left.
        return nullptr;
    }
    // The scan's channels that a double click sends, in tree order.
    QList<QTreeWidgetItem*> channelsOf(const BaseScan* scan)
    {
        QList<QTreeWidgetItem*> found;
        // A std::function rather than a plain lambda, so the walk can call itself for each child.
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
            // Only leaves that carry a series count as channels; group items and the scan item
            // itself are passed over, though their children are still walked.
            if (item->childCount() == 0 && item->data(0, SeriesRole).value<void*>())
                found.append(item);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i));
        };
        // A scan missing from the tree yields an empty list, not a failure.
        if (QTreeWidgetItem* top = itemOf(scan))
            walk(top);
        return found;
    }
    // The first channel of the scan's tree with this curve title ending.
    QTreeWidgetItem* channel(const BaseScan* scan, const QString& titleEnd, int skip = 0)
    {
        // Because && stops early, skip counts down only on titles that match, so skip 1 returns
        // the second matching channel in tree order; on a two-frequency sensor, voltage(scan, 1)
        // is the voltage of the second frequency.
        for (QTreeWidgetItem* item : channelsOf(scan))
            if (item->data(0, CurveTitleRole).toString().endsWith(titleEnd) && skip-- == 0)
                return item;
        // Null when fewer channels match, which doubleClick then reports as a failure.
        return nullptr;
    }
    QTreeWidgetItem* voltage(const BaseScan* scan, int frequency = 0)
    {
        return channel(scan, QStringLiteral("Fund V (Volts)"), frequency);
    }
    void doubleClick(QTreeWidgetItem* item)
    {
        // A fatal assertion here returns only from this helper: the failure is recorded and the
        // signal below is not emitted, while the calling test goes on.
        ASSERT_NE(item, nullptr);
        // The item becomes current first, because the tree context menu tests later act on
        // whatever doubleClick left current.
        tree().setCurrentItem(item);
        // The signal is emitted directly rather than through mouse events, so neither the widget's
        // geometry nor its visibility matters.
        emit tree().itemDoubleClicked(item, 0);
    }
    void setOnRightAxis(int row, bool right)
    {
        QListWidgetItem* entry = curveList().item(row);
        // A checked entry means the right axis: after this call the curve reports yRight and
        // CurveAxisRole 1.
        entry->setCheckState(right ? Qt::Checked : Qt::Unchecked);
        // Setting the check state does not emit itemClicked, and the window reacts to the click,
        // so the click is emitted by hand.
        emit curveList().itemClicked(entry);
    }
    // Chooses the action with this text in the next popup menu that opens.
    static void chooseInNextMenu(const QString& text, int pollsLeft = 1500)
    {
        // Menus run their own event loop, so this timer has to be armed before the call that opens
        // the menu. It retries every 20 ms, up to 1500 times, roughly 30 seconds, until a popup
        // appears.
        QTimer::singleShot(20, [text, pollsLeft] {
            // A popup that is not a QMenu, or no popup at all, counts as not open yet.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) {
                // Each retry schedules a new timer with one poll fewer, so the polling ends when
                // the count reaches zero, even if no menu ever opens.
                if (pollsLeft > 0)
                    chooseInNextMenu(text, pollsLeft - 1);
                return;
            }
            // Only an exact text match is chosen, so trailing spaces such as the one in "Remove
            // Scan " matter.
            for (QAction* action : menu->actions())
                if (action->text() == text) {
                    // The action is made active and then activated with Return, which triggers it
                    // the way a keyboard user would.
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            // With no matching action the menu is still closed, so the blocking call returns and
            // the test can fail on its own checks rather than hang.
            menu->close();
        });
    }
    // Picks this colour in the next colour dialog that opens.
    static void answerNextColourDialog(QColor colour, int pollsLeft = 1500)
    {
        // Polls in the same way as chooseInNextMenu. Armed before a menu opens, it keeps polling
        // while the menu is up, because a menu is not the active modal widget, and it catches the
        // dialog that the chosen action opens.
        QTimer::singleShot(20, [colour, pollsLeft] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (pollsLeft > 0)
                    answerNextColourDialog(colour, pollsLeft - 1);
                return;
            }
            // The colour is set, then the dialog is accepted, so the window reads the chosen
            // colour as the user's answer.
            dialog->setCurrentColor(colour);
            dialog->accept();
        });
    }
    // The menu's texts, and the menu closed without a choice.
    static void readNextMenu(QStringList* texts, int pollsLeft = 1500)
    {
        // Only the pointer is captured, so the list must outlive the poll; each test keeps it as a
        // local that lives through the call that opens the menu.
        QTimer::singleShot(20, [texts, pollsLeft] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) {
                if (pollsLeft > 0)
                    readNextMenu(texts, pollsLeft - 1);
                return;
            }
            // Every action's text is recorded, including separators, whose text is empty; that is
            // why the expected lists contain QString() entries.
            for (QAction* action : menu->actions())
                texts->append(action->text());
            // Closing without triggering anything lets the blocking call return with no action
            // taken.
            menu->close();
        });
    }
    // Counts only items whose rtti marks them as curves, so zones, grids and other plot items are
    // not counted.
    int plotCurveCount() { return plot().itemList(QwtPlotItem::Rtti_PlotCurve).size(); }
    // QColor matches named colours without regard to case, so "Darkorchid" and "darkslateblue"
    // both resolve.
    static QColor colourNamed(const char* name) { return QColor(QString::fromLatin1(name)); }

    // Reset first in TearDown, before any scan the fixture guards is deleted.
    std::unique_ptr<MainWindow> window;
    // Made in SetUp after the window, so it sees every scanDeleted emission in the test.
    std::unique_ptr<QSignalSpy> deleted;
    // Destroyed with the fixture, after TearDown has dealt with any scans left alive.
    std::vector<std::unique_ptr<FakeSensor>> sensors;
    // Guarded pointers: a scan deleted by the window or handler reads as null here, and TearDown's
    // delete of null does nothing.
    QList<QPointer<BaseScan>> scans;
};

TEST_F(DataDisplayTest, PlotToolButtonsSetThePlotsMode)
{
    // Pan mode shows the open hand cursor and turns the zoomer off.
    form().DisplayPanButton->click();
    EXPECT_EQ(plot().canvas()->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_FALSE(plot().zoomer()->isEnabled());
    form().DisplaySelectAreaButton->click();
    EXPECT_EQ(plot().canvas()->cursor().shape(), Qt::SplitHCursor);
    // The tool buttons exclude one another: choosing point selection unchecks pan.
    form().DisplaySelectPointButton->click();
    EXPECT_TRUE(plot().pointPicker()->isEnabled());
    EXPECT_FALSE(form().DisplayPanButton->isChecked());
    // Returning to zoom turns the zoomer back on and the point picker off.
    form().DisplayZoomButton->click();
    EXPECT_TRUE(plot().zoomer()->isEnabled());
    EXPECT_FALSE(plot().pointPicker()->isEnabled());
}

TEST_F(DataDisplayTest, DoubleClicksSendEachChannelOnceInTheNextColour)
{
    // The colour names expected below hold only when the counter starts at one.
    ASSERT_EQ(CurveColourCounter::value(), 1) << "the first curves of the run";
    BaseScan* first = finishedScan(QStringLiteral("one"));
    BaseScan* second = finishedScan(QStringLiteral("two"));
    ASSERT_EQ(tree().topLevelItemCount(), 2);

    // A scan item carries no series, so a double click on it adds nothing to the list.
    doubleClick(itemOf(first)); // a scan item sends nothing
    EXPECT_EQ(curveList().count(), 0);
    doubleClick(voltage(first));
    doubleClick(channel(first, QStringLiteral("Fund I (Amps)")));
    doubleClick(voltage(second));
    // A channel already on display is not sent again, so three double clicks on distinct channels
    // leave three curves, and the third colour goes to the second scan.
    doubleClick(voltage(first)); // displayed already
    ASSERT_EQ(curveList().count(), 3);
    EXPECT_EQ(plotCurveCount(), 3);

    // Colours follow the order the curves were sent in, and each colour appears on the list entry,
    // the tree item and the curve pen. The list entry and the tree item point at each other
    // through their roles.
    const char* expected[] = {"DarkGreen", "Darkorchid", "Darkred"};
    for (int row = 0; row < 3; ++row) {
        QListWidgetItem* entry = curveList().item(row);
        EXPECT_EQ(entry->foreground().color(), colourNamed(expected[row])) << row;
        auto* channelItem = static_cast<QTreeWidgetItem*>(entry->data(ChannelItemRole).value<void*>());
        EXPECT_EQ(channelItem->foreground(0).color(), colourNamed(expected[row]));
        EXPECT_EQ(channelItem->data(0, CurveEntryRole).value<void*>(), entry);
        auto* curve = static_cast<QwtPlotCurve*>(entry->data(PlotCurveRole).value<void*>());
        EXPECT_EQ(curve->pen().color(), colourNamed(expected[row]));
        EXPECT_EQ(curve->dataSize(), 4u);
        EXPECT_EQ(entry->checkState(), Qt::Unchecked);
    }
    EXPECT_EQ(curveList().item(0)->text(), QStringLiteral("F13.56 Fund V (Volts) -one"));
    EXPECT_EQ(curveList().item(2)->toolTip(), QStringLiteral("Sample Size :: 4 \n Time Unit (time (s))"));
    EXPECT_TRUE(plot().axisEnabled(QwtPlot::yLeft));
    // The left axis title joins the units of its curves in list order, one entry per curve,
    // duplicates kept.
    EXPECT_EQ(plot().axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Volts,Amps,Volts"));
    // The bar chart receives the displayed scans in the order their first curve was sent.
    EXPECT_EQ(window->barChart()->scans(), (QList<BaseScan*>{first, second}));

    // Removing and sending again goes on with the next colour.
    curveList().setCurrentRow(0);
    // Removing the first row restores the channel's black foreground and clears its
    // CurveEntryRole, so a later double click sends it again.
    window->removeCurveFromDisplay();
    EXPECT_EQ(voltage(first)->foreground(0).color(), QColor(Qt::black));
    EXPECT_EQ(voltage(first)->data(0, CurveEntryRole).toInt(), 0);
    doubleClick(voltage(first));
    // The list now holds two rows and the new curve is appended at row 2. It takes the next colour
    // after Darkred, not the freed DarkGreen.
    EXPECT_EQ(curveList().item(2)->foreground().color(), colourNamed("darkslateblue"));
}

TEST_F(DataDisplayTest, TheBlackCurveCountsAsDisplayed)
{
    BaseScan* scan = finishedScan(QStringLiteral("one"));
    const QList<QTreeWidgetItem*> channels = channelsOf(scan);
    // Send curves up to the one that takes black, the first colour's name.
    int sent = 0;
    // Channels are sent one by one until the next colour the counter gives is black; sent then
    // counts the curves already shown.
    while (CurveColourCounter::nameAt(CurveColourCounter::value() + 1) != QStringLiteral("Black"))
        doubleClick(channels.value(sent++));
    QTreeWidgetItem* black = channels.value(sent);
    doubleClick(black);
    ASSERT_EQ(curveList().count(), sent + 1);
    QListWidgetItem* entry = curveList().item(sent);
    // Black is a real colour in the sequence, even though removed channels also return to black.
    EXPECT_EQ(entry->foreground().color(), QColor(Qt::black)) << "the colour sequence stays";
    EXPECT_EQ(black->data(0, CurveEntryRole).value<void*>(), entry);

    // Its row is marked like any displayed channel's, whatever the colour.
    EXPECT_TRUE(black->font(0).bold());
    // Displayed channels are marked bold; the first one sent is bold, and the channel after the
    // black one, never sent, is not.
    EXPECT_TRUE(channels.first()->font(0).bold());
    EXPECT_FALSE(channels.value(sent + 1)->font(0).bold());

    // A second double click on the black channel adds nothing, so display is judged by the stored
    // entry, not by the colour.
    doubleClick(black);
    EXPECT_EQ(curveList().count(), sent + 1) << "sent once only";
    EXPECT_EQ(plotCurveCount(), sent + 1);
    QStringList texts;
    readNextMenu(&texts);
    // The menu acts on the current item, which the double click left on the black channel, so it
    // offers removal first.
    window->displayTreeContextMenu(QPoint(5, 5));
    EXPECT_EQ(texts.value(0), QStringLiteral("Remove curve from plot"));

    chooseInNextMenu(QStringLiteral("Remove curve from plot"));
    window->displayTreeContextMenu(QPoint(5, 5));
    EXPECT_EQ(curveList().count(), sent);
    // After removal the bold marking goes and the same item's menu offers sending again.
    EXPECT_FALSE(black->font(0).bold());
    texts.clear();
    readNextMenu(&texts);
    window->displayTreeContextMenu(QPoint(5, 5));
    EXPECT_EQ(texts.value(0), QStringLiteral("Send curve to plot"));
}

TEST_F(DataDisplayTest, CurvesMoveBetweenAxesAndTitlesJoinTheirUnits)
{
    // Two frequencies, so voltage(scan, 1) below is the voltage of 27.12.
    BaseScan* scan = finishedScan(QStringLiteral("one"), sensor({13.56, 27.12}));
    doubleClick(voltage(scan));
    doubleClick(channel(scan, QStringLiteral("Fund I (Amps)")));
    doubleClick(voltage(scan, 1));
    ASSERT_EQ(curveList().count(), 3);

    // Moving the Amps curve right leaves both axes enabled; each title lists only its own curves'
    // units.
    setOnRightAxis(1, true);
    auto* moved = static_cast<QwtPlotCurve*>(curveList().item(1)->data(PlotCurveRole).value<void*>());
    EXPECT_EQ(moved->yAxis(), QwtPlot::yRight);
    EXPECT_EQ(curveList().item(1)->data(CurveAxisRole).toInt(), 1);
    EXPECT_TRUE(plot().axisEnabled(QwtPlot::yRight));
    EXPECT_TRUE(plot().axisEnabled(QwtPlot::yLeft));
    EXPECT_EQ(plot().axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Volts,Volts"));
    EXPECT_EQ(plot().axisTitle(QwtPlot::yRight).text(), QStringLiteral("Amps"));

    // A click on the text of a curve already on its axis changes nothing.
    emit curveList().itemClicked(curveList().item(1));
    // With all three curves on the right, the left axis has none, so it is disabled and its title
    // is empty.
    setOnRightAxis(0, true);
    setOnRightAxis(2, true);
    EXPECT_FALSE(plot().axisEnabled(QwtPlot::yLeft));
    EXPECT_EQ(plot().axisTitle(QwtPlot::yLeft).text(), QString());
    EXPECT_EQ(plot().axisTitle(QwtPlot::yRight).text(), QStringLiteral("Volts,Amps,Volts"));

    // Moving the Amps curve back left enables the left axis again with just its unit.
    setOnRightAxis(1, false);
    EXPECT_TRUE(plot().axisEnabled(QwtPlot::yLeft));
    EXPECT_EQ(plot().axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Amps"));

    // A removal counts down the axis the curve was on.
    curveList().setCurrentRow(1);
    window->removeCurveFromDisplay();
    // The Amps curve that was on the left has been removed, leaving the two voltage curves, both
    // on the right. Moving both left empties the right axis, which then switches off.
    setOnRightAxis(0, false);
    setOnRightAxis(1, false);
    EXPECT_FALSE(plot().axisEnabled(QwtPlot::yRight));
}

TEST_F(DataDisplayTest, AxesFollowTheCurvesThatRemain)
{
    // Ways to take the right axis's only curve, the second scan's, away.
    struct Removal {
        const char* name;
        std::function<void(BaseScan*)> remove;
    };
    // Each way removes the right scan's Amps curve, the only curve on the right axis, leaving the
    // left scan's voltage curve.
    const Removal removals[] = {
        {"list entry",
         [this](BaseScan*) {
             // Row 1 is the right scan's curve, since it was sent second.
             curveList().setCurrentRow(1);
             window->removeCurveFromDisplay();
         }},
        {"tree menu",
         [this](BaseScan* scan) {
             tree().setCurrentItem(channel(scan, QStringLiteral("Fund I (Amps)")));
             chooseInNextMenu(QStringLiteral("Remove curve from plot"));
             window->displayTreeContextMenu(QPoint(5, 5));
         }},
        {"discarded scan",
         [this](BaseScan* scan) {
             // Marked as saved, so the discard asks nothing and needs no scripted answer.
             scan->unsavedData = false;
             tree().setCurrentItem(itemOf(scan));
             form().DisplayDiscardScanButton->click();
         }},
    };
    for (const Removal& removal : removals) {
        SCOPED_TRACE(removal.name);
        // Clear All at the start of each pass drops the curves left by the previous pass; the
        // scans stay in the tree.
        form().clearButton->click();
        BaseScan* left = finishedScan(QStringLiteral("left"));
        BaseScan* right = finishedScan(QStringLiteral("right"));
        doubleClick(voltage(left));
        doubleClick(channel(right, QStringLiteral("Fund I (Amps)")));
        // Only the second curve goes to the right axis, so its title is the single unit Amps.
        setOnRightAxis(1, true);
        ASSERT_TRUE(plot().axisEnabled(QwtPlot::yRight));
        ASSERT_EQ(plot().axisTitle(QwtPlot::yRight).text(), QStringLiteral("Amps"));

        removal.remove(right);
        ASSERT_EQ(curveList().count(), 1);
        EXPECT_FALSE(plot().axisEnabled(QwtPlot::yRight));
        EXPECT_EQ(plot().axisTitle(QwtPlot::yRight).text(), QString());
        EXPECT_TRUE(plot().axisEnabled(QwtPlot::yLeft));
        EXPECT_EQ(plot().axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Volts"));
    }

    // Clear All leaves no curve to title an axis.
    doubleClick(channel(window->displayedScans().first(), QStringLiteral("Fund I (Amps)")));
    setOnRightAxis(1, true);
    form().clearButton->click();
    EXPECT_EQ(plot().axisTitle(QwtPlot::yLeft).text(), QString());
    EXPECT_EQ(plot().axisTitle(QwtPlot::yRight).text(), QString());
    EXPECT_FALSE(plot().axisEnabled(QwtPlot::yLeft));
    EXPECT_FALSE(plot().axisEnabled(QwtPlot::yRight));
}

TEST_F(DataDisplayTest, ClearAllEmptiesTheDisplay)
{
    QList<BaseScan*> shown;
    for (const char* name : {"one", "two", "three"}) {
        shown.append(finishedScan(QString::fromLatin1(name)));
        doubleClick(voltage(shown.last()));
    }
    // A selected zone and a zoom are set up first so that Clear All can be seen to undo both.
    plot().SelectZone(QRectF(0.5, 0.0, 1.0, 0.0));
    plot().zoomer()->zoom(QRectF(0.5, 10.0, 1.0, 1.0));
    // The spy starts after the zone is set, so it records only what Clear All emits.
    QSignalSpy selections(&plot(), &DataDisplayPlot::IntervalSelection);

    // A row is made current to show that Clear All removes every curve, not only the selected one.
    curveList().setCurrentRow(1);
    form().clearButton->click();
    EXPECT_EQ(curveList().count(), 0);
    EXPECT_EQ(plotCurveCount(), 0);
    for (BaseScan* scan : shown)
        EXPECT_EQ(voltage(scan)->foreground(0).color(), QColor(Qt::black));
    EXPECT_TRUE(window->barChart()->scans().isEmpty());
    EXPECT_FALSE(plot().hasIntervalSelection());
    ASSERT_FALSE(selections.isEmpty());
    // Clear All announces the end of the selection with an empty rectangle, and x autoscaling
    // returns; the three scans stay in the tree.
    EXPECT_EQ(selections.last().at(0).toRectF(), QRectF());
    EXPECT_TRUE(plot().axisAutoScale(QwtPlot::xBottom));
    EXPECT_EQ(tree().topLevelItemCount(), 3);
}

TEST_F(DataDisplayTest, DiscardAsksForUnsavedDataAndDeletesTheScanLast)
{
    BaseScan* kept = finishedScan(QStringLiteral("kept"));
    QPointer<BaseScan> scan = finishedScan(QStringLiteral("unsaved"));
    doubleClick(voltage(scan));
    doubleClick(voltage(kept));
    tree().setCurrentItem(itemOf(scan));
    ASSERT_TRUE(form().DisplayDiscardScanButton->isEnabled());
    {
        // Cancel is scripted first, so the question is asked and the scan, its tree item and both
        // curves stay.
        MessageBoxAnswers answers({QMessageBox::Cancel});
        form().DisplayDiscardScanButton->click();
        ASSERT_EQ(answers.seen().size(), 1);
        EXPECT_EQ(answers.seen()[0].title, QStringLiteral("are you sure ?"));
        // The expected text is built from the scan's name() rather than its nickname, so it holds
        // whatever name() returns.
        EXPECT_EQ(answers.seen()[0].text,
                  QStringLiteral("Scan unsaved has unsaved data, are you sure you want to discard it ?")
                      .replace(QStringLiteral("unsaved has"), scan->name() + QStringLiteral(" has")));
        EXPECT_EQ(answers.seen()[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        // Cancel is the default button, so pressing Enter keeps the unsaved scan.
        EXPECT_EQ(answers.seen()[0].defaultButton, QMessageBox::Cancel);
    }
    EXPECT_FALSE(scan.isNull());
    EXPECT_EQ(tree().topLevelItemCount(), 2);
    EXPECT_EQ(curveList().count(), 2);

    // The scan is still whole when its deletion is announced.
    BaseScan* const announced = scan.data();
    int samplesWhenAnnounced = -1;
    BaseScan* announcedScan = nullptr;
    // The slot runs when the signal is emitted; reading the sample count there shows the scan
    // still holds its four samples when its deletion is announced.
    QObject::connect(window.get(), &MainWindow::scanDeleted, window.get(), [&](BaseScan* going) {
        announcedScan = going;
        samplesWhenAnnounced = going->sampleCount(0);
    });
    {
        // With Ok the scan goes: its tree item, its curve and its bar chart entry leave, and the
        // handler no longer keeps it.
        MessageBoxAnswers answers({QMessageBox::Ok});
        form().DisplayDiscardScanButton->click();
        EXPECT_EQ(answers.seen().size(), 1);
    }
    EXPECT_TRUE(scan.isNull());
    EXPECT_EQ(deleted->count(), 1);
    EXPECT_EQ(announcedScan, announced);
    EXPECT_EQ(samplesWhenAnnounced, 4);
    EXPECT_EQ(tree().topLevelItemCount(), 1);
    ASSERT_EQ(curveList().count(), 1);
    EXPECT_EQ(plotCurveCount(), 1);
    EXPECT_EQ(window->barChart()->scans(), QList<BaseScan*>{kept});
    EXPECT_FALSE(handler()->keptScans().contains(announced));

    // The handler's later drops reach only scans it still holds.
    handler()->setScanLimit(1);
    finishedScan(QStringLiteral("newer"));
    EXPECT_EQ(handler()->keptScans().size(), 1);
    EXPECT_EQ(tree().topLevelItemCount(), 2) << "the oldest has a curve on display";
}

TEST_F(DataDisplayTest, AScanReadFromAFileIsDiscardedWithoutAQuestion)
{
    BaseScan* scan = finishedScan(QStringLiteral("saved"));
    // Marked as saved, so discarding asks nothing; no answers are scripted, and the scan goes at
    // once.
    scan->unsavedData = false;
    tree().setCurrentItem(itemOf(scan));
    window->discardSelectedScan();
    EXPECT_EQ(tree().topLevelItemCount(), 0);
    EXPECT_EQ(deleted->count(), 1);
}

TEST_F(DataDisplayTest, ScansBeyondTheLimitLeaveTheTreeAndMemoryUnlessDisplayed)
{
    // With a limit of two, the third scan pushes out the oldest, which has no curve and is
    // deleted.
    handler()->setScanLimit(2);
    QPointer<BaseScan> oldest = finishedScan(QStringLiteral("oldest"));
    QPointer<BaseScan> shown = finishedScan(QStringLiteral("shown"));
    doubleClick(voltage(shown));
    finishedScan(QStringLiteral("third"));
    EXPECT_TRUE(oldest.isNull());
    EXPECT_EQ(deleted->count(), 1);
    EXPECT_EQ(tree().topLevelItemCount(), 2);

    // The fourth scan would push out the shown one, which stays in the tree and in memory because
    // its curve is displayed, while the handler keeps only the third and the fourth.
    finishedScan(QStringLiteral("fourth"));
    EXPECT_FALSE(shown.isNull()) << "a scan with a curve on display stays";
    EXPECT_NE(itemOf(shown), nullptr);
    EXPECT_EQ(tree().topLevelItemCount(), 3);
    EXPECT_EQ(deleted->count(), 1);
    EXPECT_EQ(handler()->keptScans().size(), 2);
    EXPECT_FALSE(handler()->keptScans().contains(shown.data()));

    // The user can still discard it; its curve goes first.
    shown->unsavedData = false;
    tree().setCurrentItem(itemOf(shown));
    window->discardSelectedScan();
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(curveList().count(), 0);
}

TEST_F(DataDisplayTest, DeleteKeyActsOnTheWidgetWithTheFocus)
{
    const QList<QShortcut*> shortcuts = window->findChildren<QShortcut*>();
    ASSERT_TRUE(std::any_of(shortcuts.begin(), shortcuts.end(),
                            [](QShortcut* s) { return s->key() == QKeySequence(Qt::Key_Delete); }));
    // Showing and activating the window lets the widgets actually take focus, which the hasFocus
    // checks below depend on.
    window->show();
    QApplication::setActiveWindow(window.get());
    BaseScan* scan = finishedScan(QStringLiteral("one"));
    scan->unsavedData = false;
    doubleClick(voltage(scan));
    doubleClick(channel(scan, QStringLiteral("Fund I (Amps)")));
    curveList().setCurrentRow(0);

    // With the focus on a button, the shortcut neither removes a curve nor discards a scan.
    form().clearButton->setFocus();
    window->deleteShortcut();
    EXPECT_EQ(curveList().count(), 2);
    EXPECT_EQ(tree().topLevelItemCount(), 1);

    // With the list focused, the shortcut removes the current curve only; the scan stays.
    curveList().setFocus();
    ASSERT_TRUE(curveList().hasFocus());
    window->deleteShortcut();
    EXPECT_EQ(curveList().count(), 1);
    EXPECT_EQ(tree().topLevelItemCount(), 1);

    tree().setCurrentItem(itemOf(scan));
    // With the tree focused on the scan item, the shortcut discards the scan, which has no unsaved
    // data, and its remaining curve goes with it.
    tree().setFocus();
    ASSERT_TRUE(tree().hasFocus());
    window->deleteShortcut();
    EXPECT_EQ(tree().topLevelItemCount(), 0);
    EXPECT_EQ(curveList().count(), 0);
}

TEST_F(DataDisplayTest, AnalysisViewsFollowTheSelectedScansSensorType)
{
    struct Case {
        int type;
        bool bars;
        bool smith;
        bool wave;
    };
    // Type 2 changes nothing: it keeps what type 3 left.
    const Case cases[] = {{3, true, true, true},
                          {2, true, true, true},
                          {1, true, true, false},
                          {0, false, true, false},
                          {2, false, true, false}};
    // Checked before the loop to show that no sensor type changes the check state.
    form().displayWaveForm->setChecked(true);
    ASSERT_NE(window->waveformView(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The tree's item count in the name keeps the two type-2 scans apart.
        BaseScan* scan =
            finishedScan(QStringLiteral("type %1 %2").arg(c.type).arg(tree().topLevelItemCount()),
                         sensor({13.56}, c.type));
        // The type is set on the scan too, so the scan's own field matches the case.
        scan->sensorType = c.type;
        tree().setCurrentItem(itemOf(scan));
        // Called directly, so the buttons are updated for the newly current scan.
        window->scanSelectionChangeInDisplayList();
        EXPECT_EQ(form().DisplayBarChartButton->isEnabled(), c.bars);
        EXPECT_EQ(form().DisplaySmithChartButton->isEnabled(), c.smith);
        EXPECT_EQ(form().displayWaveForm->isEnabled(), c.wave);
        // Types 1 and 0 hide the waveform view even though its button stays checked.
        if (c.type == 1 || c.type == 0)
            EXPECT_TRUE(window->waveformView()->isHidden());
        EXPECT_TRUE(form().displayWaveForm->isChecked()) << "the check state stays";
        EXPECT_EQ(form().saveData->text(), QStringLiteral("Save..."));
        EXPECT_EQ(form().exportData->text(), QStringLiteral("Export..."));
    }
    // A selected interval changes the export button's text to name the interval.
    plot().SelectZone(QRectF(0.0, 0.0, 1.0, 0.0));
    EXPECT_EQ(form().exportData->text(), QStringLiteral("Export Interval..."));
    // With no current scan, saving and discarding are disabled.
    tree().setCurrentItem(nullptr);
    window->scanSelectionChangeInDisplayList();
    EXPECT_FALSE(form().saveData->isEnabled());
    EXPECT_FALSE(form().DisplayDiscardScanButton->isEnabled());
}

TEST_F(DataDisplayTest, MaximizeListMovesTheScanListIntoItsColumn)
{
    // The first click moves the group box into the maximised layout and lets the tree grow to 800;
    // the second click puts it back at index 0 of its row, at 230.
    form().maximizeLayout->click();
    EXPECT_GE(form().maxLayout->indexOf(form().groupBox), 0);
    EXPECT_EQ(form().DisplayListTree->maximumHeight(), 800);
    EXPECT_EQ(form().maximizeLayout->text(), QStringLiteral("Maximize Graph"));
    form().maximizeLayout->click();
    EXPECT_EQ(form().horizontalLayout_3->indexOf(form().groupBox), 0);
    EXPECT_EQ(form().DisplayListTree->maximumHeight(), 230);
    EXPECT_EQ(form().maximizeLayout->text(), QStringLiteral("Maximize List"));
}

TEST_F(DataDisplayTest, SmithChartHasOneLinePerChannelOfEachDisplayedScan)
{
    // Four frequencies over three scans give 12 lines, one per channel frequency of each displayed
    // scan; 2.0 is listed as "2MHz".
    const QVector<double> frequencies = {13.56, 27.12, 40.68, 2.0};
    for (const char* name : {"one", "two", "three"}) {
        BaseScan* scan = finishedScan(QString::fromLatin1(name), sensor(frequencies));
        doubleClick(voltage(scan));
    }
    // A second curve of a scan adds no lines.
    doubleClick(channel(window->displayedScans().first(), QStringLiteral("Fund I (Amps)")));

    form().DisplaySmithChartButton->click();
    SmithChartDialog* dialog = window->smithChart();
    ASSERT_TRUE(dialog->isVisible());
    SmithChartV2* chart = dialog->chart();
    ASSERT_EQ(chart->lineCount(), 12);
    EXPECT_EQ(chart->lineColour(0), colourNamed("Black"));
    EXPECT_EQ(chart->lineColour(1), colourNamed("red"));
    EXPECT_EQ(chart->lineColour(2), colourNamed("yellow"));
    EXPECT_EQ(chart->lineColour(10), colourNamed("Black"));
    EXPECT_EQ(chart->lineColour(11), colourNamed("red"));
    for (int line = 0; line < 12; ++line)
        EXPECT_EQ(chart->points(line).size(), 4) << line;
    auto* rows = dialog->findChild<QListWidget*>();
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->count(), 12);
    EXPECT_EQ(rows->item(0)->text(), QStringLiteral("13.56MHz"));
    EXPECT_EQ(rows->item(3)->text(), QStringLiteral("2MHz"));
    EXPECT_EQ(rows->item(11)->foreground().color(), colourNamed("red"));

    // Closing the dialog unchecks its button.
    dialog->close();
    EXPECT_FALSE(form().DisplaySmithChartButton->isChecked());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DataDisplayTest, SelectedIntervalRestrictsTheSmithChartAndTheCopy)
{
    BaseScan* scan = finishedScan(QStringLiteral("one"), sensor(), 5);
    {
        // The scan's data is read under its mutex, which the scan's sensor may also take.
        std::lock_guard<std::mutex> lock(scan->mutex);
        ASSERT_EQ(scan->dataSets.front()->time, (Series{0.0, 0.5, 1.0, 1.5, 2.0}));
    }
    doubleClick(voltage(scan));
    form().DisplaySmithChartButton->click();
    SmithChartV2* chart = window->smithChart()->chart();
    ASSERT_EQ(chart->points(0).size(), 5);

    form().DisplaySelectAreaButton->click();
    // The zone runs from x 1.0 to 2.0; only the samples at 1.0 and 1.5, voltages 12 and 13, fall
    // in it, and the sample at 2.0 is left out, so the chart has 2 points and the copy has 2 rows.
    plot().SelectZone(QRectF(1.0, 0.0, 1.0, 0.0));
    EXPECT_EQ(chart->points(0).size(), 2);
    form().copyButton->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "-one\n"
                                                               "Time\tF13.56 Fund V (Volts) -one\t\n"
                                                               "1\t12\t\n"
                                                               "1.5\t13\t\n");

    // Escape on the plot ends the selection: all samples again.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&plot(), &escape);
    EXPECT_EQ(chart->points(0).size(), 5);
    form().copyButton->click();
    // Without a selection the copy has a name line, a header line and five sample rows, so 7
    // newlines.
    EXPECT_EQ(QApplication::clipboard()->text().count(QLatin1Char('\n')), 7);
}

TEST_F(DataDisplayTest, CopyListsOneBlockPerScanInTheOrderOfItsFirstCurve)
{
    BaseScan* first = finishedScan(QStringLiteral("one"), sensor(), 2, 10.0);
    BaseScan* second = finishedScan(QStringLiteral("two"), sensor(), 2, 20.0);
    doubleClick(voltage(second));
    doubleClick(voltage(first));
    doubleClick(channel(second, QStringLiteral("Fund I (Amps)")));
    // The copy's column titles come from the list entries' texts, so the renamed entry appears as
    // "renamed".
    curveList().item(0)->setText(QStringLiteral("renamed"));

    window->form().actionCopy->trigger();
    // Blocks follow the order of each scan's first curve: the second scan's curve was sent first,
    // so its block comes first and holds both its curves.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "-two\n"
                                                               "Time\trenamed\tF13.56 Fund I (Amps) -two\t\n"
                                                               "0\t20\t0.5\t\n"
                                                               "0.5\t21\t0.5\t\n"
                                                               "-one\n"
                                                               "Time\tF13.56 Fund V (Volts) -one\t\n"
                                                               "0\t10\t\n"
                                                               "0.5\t11\t\n");

    form().clearButton->click();
    form().copyButton->click();
    // With no curves displayed the copy leaves the clipboard empty.
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
}

TEST_F(DataDisplayTest, HarmonicsProfileButtonTogglesTheBarChartInThePlotRow)
{
    window->show();
    form().DisplayBarChartButton->click();
    barchart* chart = window->barChart();
    // The bar chart sits in the plot's layout rather than in a window of its own, and showing it
    // turns on the point picker.
    EXPECT_GE(form().DisplayLayout->indexOf(chart), 0);
    EXPECT_FALSE(chart->isHidden());
    EXPECT_FALSE(chart->isWindow());
    EXPECT_TRUE(plot().pointPicker()->isEnabled());
    form().DisplayBarChartButton->click();
    EXPECT_TRUE(chart->isHidden());

    BaseScan* scan = finishedScan(QStringLiteral("one"));
    tree().setCurrentItem(itemOf(scan));
    // With a scan current, showing the bar chart gives it that scan.
    form().DisplayBarChartButton->click();
    EXPECT_FALSE(chart->isHidden());
    EXPECT_EQ(chart->scans(), QList<BaseScan*>{scan});
}

TEST_F(DataDisplayTest, HarmonicBarsLeaveWithTheirScan)
{
    window->show();
    form().DisplayBarChartButton->click();
    const QwtPlotHistogram* bars = window->barChart()->voltageHistogram();
    // With no scan shown, the histogram holds ten placeholder entries.
    const size_t placeholderCount = bars->dataSize();
    ASSERT_EQ(placeholderCount, 10u);
    // The scan leaves with Clear All, then with Remove, which deletes it.
    const std::function<void(BaseScan*)> leave[] = {
        [this](BaseScan*) { form().clearButton->click(); },
        [this](BaseScan* scan) {
            scan->unsavedData = false;
            tree().setCurrentItem(itemOf(scan));
            form().DisplayDiscardScanButton->click();
        },
    };
    for (const auto& scanLeaves : leave) {
        BaseScan* scan = finishedScan(QStringLiteral("one"));
        doubleClick(voltage(scan));
        // One displayed curve fills the voltage histogram with a single entry.
        ASSERT_EQ(bars->dataSize(), 1u) << "the fundamental alone";
        scanLeaves(scan);
        // Whichever way the scan leaves, both histograms return to the ten placeholders.
        EXPECT_TRUE(window->barChart()->scans().isEmpty());
        EXPECT_EQ(bars->dataSize(), placeholderCount);
        EXPECT_EQ(window->barChart()->currentHistogram()->dataSize(), placeholderCount);
    }
}

TEST_F(DataDisplayTest, ToolButtonsShowTheModeInForce)
{
    QPushButton* const zoom = form().DisplayZoomButton;
    QPushButton* const pan = form().DisplayPanButton;
    QPushButton* const point = form().DisplaySelectPointButton;
    // The mode in force is read from the plot's pickers and zoomer, and pan is what remains when
    // none of them is enabled.
    const auto buttonInForce = [&]() -> QPushButton* {
        if (plot().zoomer()->isEnabled())
            return zoom;
        if (plot().pointPicker()->isEnabled())
            return point;
        if (plot().intervalPicker()->isEnabled())
            return form().DisplaySelectAreaButton;
        return pan;
    };
    const auto checkedButtons = [&] {
        QList<QPushButton*> checked;
        for (QPushButton* button : {zoom, pan, form().DisplaySelectAreaButton, point})
            if (button->isChecked())
                checked.append(button);
        return checked;
    };
    BaseScan* scan = finishedScan(QStringLiteral("one"));
    struct Step {
        const char* name;
        std::function<void()> act;
        QPushButton* expected;
    };
    // Showing the bar chart, or making the waveform view with the first curve, switches to point
    // selection; after each step exactly one button is checked, the one for the mode in force.
    const Step steps[] = {
        {"start", [] {}, zoom},
        {"Pan", [&] { pan->click(); }, pan},
        {"Harmonics profile", [&] { form().DisplayBarChartButton->click(); }, point},
        {"Pan again", [&] { pan->click(); }, pan},
        {"first curve, which makes the waveform view", [&] { doubleClick(voltage(scan)); }, point},
        {"Zoom", [&] { zoom->click(); }, zoom},
        {"Harmonics profile again", [&] { form().DisplayBarChartButton->click(); }, point},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(buttonInForce(), step.expected);
        EXPECT_EQ(checkedButtons(), QList<QPushButton*>{step.expected});
    }
}

TEST_F(DataDisplayTest, WaveformViewListsOnlyScansOfIonFluxSensors)
{
    // Type 1 and type 3 sensors, so only the second scan has a waveform.
    BaseScan* multi = finishedScan(QStringLiteral("multi"), sensor({13.56}, 1));
    BaseScan* ionFlux = finishedScan(QStringLiteral("ion flux"), sensor({13.56}, 3));
    ASSERT_EQ(ionFlux->sensorType, 3);
    doubleClick(voltage(multi));
    // The waveform view is made with the first curve sent, even from a scan without a waveform,
    // and stays hidden.
    ASSERT_NE(window->waveformView(), nullptr) << "made with the first curve";
    EXPECT_TRUE(window->waveformView()->isHidden());
    // The double click left the type 1 scan current, so the waveform button is disabled.
    EXPECT_FALSE(form().displayWaveForm->isEnabled()) << "the selected scan has no waveform";
    // Called directly, the view shows even though it lists no scans.
    window->displayWaveForm(true);
    EXPECT_FALSE(window->waveformView()->isHidden());
    EXPECT_TRUE(window->waveformView()->scans().isEmpty());
    EXPECT_GE(form().DisplayLayout->indexOf(window->waveformView()), 0);

    // Sending the ion flux scan's curve makes it current, enables the button and adds the scan to
    // the view.
    doubleClick(voltage(ionFlux));
    EXPECT_TRUE(form().displayWaveForm->isEnabled());
    EXPECT_EQ(window->waveformView()->scans(), QList<BaseScan*>{ionFlux});
    form().displayWaveForm->click();
    EXPECT_FALSE(window->waveformView()->isHidden());
    EXPECT_EQ(window->waveformView()->scans(), QList<BaseScan*>{ionFlux});
    form().displayWaveForm->click();
    EXPECT_TRUE(window->waveformView()->isHidden());
}

TEST_F(DataDisplayTest, TreeMenuSendsRemovesAndDiscards)
{
    BaseScan* scan = finishedScan(QStringLiteral("one"));
    // Marked as saved, so Remove Scan below asks no question.
    scan->unsavedData = false;
    tree().setCurrentItem(voltage(scan));
    QStringList texts;
    readNextMenu(&texts);
    window->displayTreeContextMenu(QPoint(5, 5));
    // A channel not on display offers sending, then a separator, export and removal of the scan;
    // "Remove Scan " keeps its trailing space.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Send curve to plot"), QString(),
                                  QStringLiteral("Export Scan..."), QStringLiteral("Remove Scan ")}));

    chooseInNextMenu(QStringLiteral("Send curve to plot"));
    window->displayTreeContextMenu(QPoint(5, 5));
    ASSERT_EQ(curveList().count(), 1);

    // A channel on display offers its removal; a group item offers no curve.
    texts.clear();
    readNextMenu(&texts);
    window->displayTreeContextMenu(QPoint(5, 5));
    EXPECT_EQ(texts.value(0), QStringLiteral("Remove curve from plot"));
    chooseInNextMenu(QStringLiteral("Remove curve from plot"));
    window->displayTreeContextMenu(QPoint(5, 5));
    EXPECT_EQ(curveList().count(), 0);
    EXPECT_EQ(voltage(scan)->foreground(0).color(), QColor(Qt::black));

    // The scan item has no curve action, so its menu starts with the separator.
    tree().setCurrentItem(itemOf(scan));
    texts.clear();
    readNextMenu(&texts);
    window->displayTreeContextMenu(QPoint(5, 5));
    EXPECT_EQ(texts,
              (QStringList{QString(), QStringLiteral("Export Scan..."), QStringLiteral("Remove Scan ")}));
    chooseInNextMenu(QStringLiteral("Remove Scan "));
    window->displayTreeContextMenu(QPoint(5, 5));
    EXPECT_EQ(tree().topLevelItemCount(), 0);
    EXPECT_EQ(deleted->count(), 1);
}

TEST_F(DataDisplayTest, ListMenuRecoloursRenamesAndRemoves)
{
    BaseScan* scan = finishedScan(QStringLiteral("one"));
    doubleClick(voltage(scan));
    doubleClick(channel(scan, QStringLiteral("Fund I (Amps)")));
    curveList().setCurrentRow(0);

    // The colour dialog poller is armed before the menu's, since the dialog opens only after the
    // menu's action runs.
    answerNextColourDialog(QColor(Qt::black));
    chooseInNextMenu(QStringLiteral("Change Color"));
    window->displayListContextMenu(QPoint(5, 5));
    auto* curve = static_cast<QwtPlotCurve*>(curveList().item(0)->data(PlotCurveRole).value<void*>());
    EXPECT_EQ(curve->pen().color(), QColor(Qt::black));
    EXPECT_EQ(curveList().item(0)->foreground().color(), QColor(Qt::black));
    EXPECT_EQ(voltage(scan)->foreground(0).color(), QColor(Qt::black));
    // Recoloured to black, the channel is still on display: it is not sent
    // a second time.
    doubleClick(voltage(scan));
    EXPECT_EQ(curveList().count(), 2);

    curveList().setCurrentRow(1);
    chooseInNextMenu(QStringLiteral("Rename Curve"));
    window->displayListContextMenu(QPoint(5, 5));
    // Rename makes the entry editable rather than asking for a name.
    EXPECT_TRUE(curveList().item(1)->flags() & Qt::ItemIsEditable);

    // Row 1, the Amps curve, is removed, leaving only the voltage title on the left axis.
    chooseInNextMenu(QStringLiteral("Remove Curve"));
    window->displayListContextMenu(QPoint(5, 5));
    EXPECT_EQ(curveList().count(), 1);
    EXPECT_EQ(plot().axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Volts"));
}

TEST_F(DataDisplayTest, PointDragEndsWithTheSmithChartOfTheFinalTime)
{
    // Nine samples, 0 to 4 seconds in steps of half a second.
    BaseScan* scan = finishedScan(QStringLiteral("one"), sensor(), 9);
    doubleClick(voltage(scan));
    form().DisplaySmithChartButton->click();
    window->show();
    form().tabWidget->setCurrentWidget(form().tab_2);
    // The page has to be exposed so that transform below maps times to real canvas pixels.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 20000));
    form().DisplaySelectPointButton->click();
    // A fixed 0 to 4 scale makes pixelOf give stable positions for the drag.
    plot().setAxisScale(QwtPlot::xBottom, 0.0, 4.0);
    plot().replot();
    QApplication::processEvents();
    QWidget* canvas = plot().canvas();
    const auto pixelOf = [this](double t) { return static_cast<int>(plot().transform(QwtPlot::xBottom, t)); };
    const auto mouse = [canvas](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // Every event is at row 20 of the canvas; only x carries the time.
        const QPoint at(x, 20);
        QMouseEvent event(type, at, canvas->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    };

    mouse(QEvent::MouseButtonPress, pixelOf(0.25), Qt::LeftButton, Qt::LeftButton);
    // Events are processed after each move, so the drag passes through every position from 0.5 to
    // just above 3.0 one step at a time.
    for (double t = 0.5; t < 3.2; t += 0.25) {
        mouse(QEvent::MouseMove, pixelOf(t), Qt::NoButton, Qt::LeftButton);
        QApplication::processEvents();
    }
    const int last = pixelOf(3.2);
    mouse(QEvent::MouseMove, last, Qt::NoButton, Qt::LeftButton);
    // The move and the release at 3.2 end the drag at its final time.
    mouse(QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    // Samples at 0, 0.5, ... 3.0 lie below the final time of about 3.2.
    ASSERT_TRUE(plot().hasIntervalSelection());
    EXPECT_EQ(window->smithChart()->chart()->points(0).size(), 7);
}

TEST_F(DataDisplayTest, WindowGoesWithItsSmithChartOpen)
{
    BaseScan* scan = finishedScan(QStringLiteral("one"));
    doubleClick(voltage(scan));
    form().DisplaySmithChartButton->click();
    ASSERT_TRUE(window->smithChart()->isVisible());
    // Destroying the window with the Smith chart dialog still open must end without the dialog
    // reaching it.
    window.reset(); // the dialog's last workDone reaches no window
}

TEST_F(DataDisplayTest, ScanTreeNamesAreShownWholeAtEveryWidth)
{
    const struct {
        int width;
        QString nickname;
        // Longer than a third of the window: the tree scrolls sideways.
        bool scrolls;
    } cases[] = {
        {1600, QStringLiteral("Chamber 3 lower electrode"), false},
        {1366, QStringLiteral("Chamber 3 lower electrode"), false},
        {1200, QStringLiteral("Chamber 3 lower electrode, second matching network after the upgrade"), true},
    };
    // The font the program gets on an X display without desktop settings.
    const QFont font = QApplication::font();
    // The font is fixed so the widths below do not depend on the desktop; the original is restored
    // at the end.
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    window->show();
    form().tabWidget->setCurrentWidget(form().tab_2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        window->resize(c.width, 1000);
        // A new scan is added at each width, so later passes also hold the earlier, shorter names.
        BaseScan* scan = finishedScan(c.nickname);
        tree().expandAll();
        QTreeWidgetItem* named = itemOf(scan);
        ASSERT_NE(named, nullptr);
        // The column's size hint is the width its widest name needs.
        const auto names = [&] { return static_cast<QAbstractItemView&>(tree()).sizeHintForColumn(0); };
        // The names whole, and the curves beside the tree keep most of the row.
        const auto whole = [&] {
            // The tree may take at most a third of the window plus one pixel; at width 1200 that
            // is 401. Names that fit must need no scroll, and long ones must scroll sideways.
            return tree().columnWidth(0) >= names() && tree().width() <= window->width() / 3 + 1 &&
                   (c.scrolls ? tree().horizontalScrollBar()->maximum() > 0
                              : tree().columnWidth(0) <= tree().viewport()->width());
        };
        // Layout settles through later events, so the condition is polled for up to 5 seconds.
        EXPECT_TRUE(QTest::qWaitFor(whole, 5000))
            << "names need " << names() << ", column " << tree().columnWidth(0) << ", tree shows "
            << tree().viewport()->width() << " of " << tree().width() << " in " << window->width();
        // The column also leaves room for the indentation before the scan's name.
        EXPECT_GE(tree().columnWidth(0),
                  tree().fontMetrics().horizontalAdvance(named->text(0)) + tree().indentation());
    }
    QApplication::setFont(font);
}

// Dialogs about a scan listed in the data display. While one is open, its
// event loop runs, and scans that sensors finished meanwhile complete there,
// which may push the scan asked about beyond the scan limit.
enum class AskedAbout { SaveName, RetriedSaveName, ExportName, DiscardQuestion, TreeMenu, TabSaveName };

struct ScanDialogCase {
    // Used as the test name by the name generator below.
    const char* name;
    AskedAbout dialog;
    // The file questions and the message boxes answered before the scan went.
    int questionsBeforeDrop;
    int boxesBeforeDrop;
    // The file in the test's folder that holds it afterwards, if any.
    const char* written;
};

class ScanUnderADialog : public DataDisplayTest, public testing::WithParamInterface<ScanDialogCase>
{
protected:
    // A scan of the time-trend tab, recorded there and finished through
    // the handler as its sensor would.
    BaseScan* tabScan(FakeSensor& from)
    {
        // The tab is given the sensor before starting, so the start click begins a scan on it.
        timeTrendScanTab& tab = *window->timeTrend();
        QList<QuvixSensor*> list{&from};
        tab.updateSensorList(list);
        tab.form().startScan->click();
        // The scan the start click made is taken from the sensor and must be the tab's current
        // scan; without it the helper returns null.
        BaseScan* scan = from.takePendingScan();
        EXPECT_EQ(scan, tab.currentScan());
        if (!scan)
            return nullptr;
        // Guarded like every scan this fixture makes.
        scans.append(scan);
        // Run by the sensor's loop until stopped, which then completes it.
        from.setCurrentScan(scan);
        scantest::fill(*scan, from, 4, {}, {}, 1.0, halfSecondTicks);
        tab.form().stopScan->click();
        from.setCurrentScan(nullptr);
        handler()->scanComplete(scan);
        return scan;
    }
};

// The scan stays until the dialog is answered and what was asked for is
// under way, then goes once, its files whole; the scan that completed
// meanwhile stays.
TEST_P(ScanUnderADialog, AScanPushedOutMeanwhileGoesOnlyOnceTheDialogIsDone)
{
    const ScanDialogCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // With a limit of one, the newer scan's completion pushes the asked scan out of the handler.
    handler()->setScanLimit(1);
    FakeSensor& from = sensor();
    BaseScan* asked =
        c.dialog == AskedAbout::TabSaveName ? tabScan(from) : finishedScan(QStringLiteral("asked"), from);
    ASSERT_NE(itemOf(asked), nullptr);
    // The guard shows when the asked scan is deleted; its sample count is kept now, to compare
    // with the saved file.
    const QPointer<BaseScan> askedGuard = asked;
    const int askedSamples = asked->sampleCount(0);
    tree().setCurrentItem(itemOf(asked));

    // Recorded but not finished, so it can complete at the moment each case chooses.
    BaseScan* newer = recordedScan(QStringLiteral("newer"), from, 2);
    const auto newerCompletes = [&] { handler()->scanComplete(newer); };
    const auto newerCompletesInTheNextLoop = [&] {
        // Queued, so it runs only when an event loop next processes events, after the call below
        // has begun.
        QMetaObject::invokeMethod(handler(), "scanComplete", Qt::QueuedConnection, Q_ARG(BaseScan*, newer));
    };

    ScriptedQuestions questions;
    // An Ok answer is scripted only for the cases that expect a message box before the drop.
    MessageBoxAnswers boxes(c.boxesBeforeDrop > 0 ? QList<QMessageBox::StandardButton>{QMessageBox::Ok}
                                                  : QList<QMessageBox::StandardButton>{});
    int drops = 0;
    int questionsWhenDropped = -1;
    int boxesWhenDropped = -1;
    // Only the asked scan's deletion is counted. The number of questions and boxes already
    // answered is noted at that moment, to show the drop came after the dialog.
    QObject::connect(window.get(), &MainWindow::scanDeleted, [&](BaseScan* gone) {
        if (gone != asked)
            return;
        ++drops;
        questionsWhenDropped = questions.answered();
        boxesWhenDropped = boxes.seen().size();
    });

    const QString named = folder.filePath(QStringLiteral("asked"));
    switch (c.dialog) {
    case AskedAbout::SaveName:
        questions.chooseWhile(named, newerCompletes);
        window->saveSelectedScan();
        break;
    case AskedAbout::RetriedSaveName:
        // The first name lies in a missing folder; the case expects two questions and one box,
        // answered with Ok, before the drop.
        questions.choose(folder.filePath(QStringLiteral("missing/asked"))).chooseWhile(named, newerCompletes);
        window->saveSelectedScan();
        break;
    case AskedAbout::ExportName:
        questions.chooseWhile(named + QStringLiteral(".csv"), newerCompletes);
        window->exportSelectedScanToCSV();
        break;
    case AskedAbout::DiscardQuestion:
        newerCompletesInTheNextLoop();
        window->discardSelectedScan();
        break;
    case AskedAbout::TreeMenu:
        newerCompletesInTheNextLoop();
        // The file question is answered with the plain name, and the table expects a .dat file.
        questions.choose(named);
        chooseInNextMenu(QStringLiteral("Export Scan..."));
        window->displayTreeContextMenu(QPoint(5, 5));
        break;
    case AskedAbout::TabSaveName:
        questions.chooseWhile(named, newerCompletes);
        window->timeTrend()->form().saveScan->click();
        break;
    }
    // The drop may arrive through later events, so the wait polls for up to 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return askedGuard.isNull(); }, 20000));
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(questionsWhenDropped, c.questionsBeforeDrop);
    EXPECT_EQ(boxesWhenDropped, c.boxesBeforeDrop);
    const QString written = folder.filePath(QString::fromLatin1(c.written));
    // The saved file must load back with as many samples as the asked scan had; the discard case
    // names no file and checks neither kind.
    if (written.endsWith(QStringLiteral(".dat"))) {
        std::unique_ptr<BaseScan> saved;
        ASSERT_NO_THROW(saved = BaseScan::loadDat(written));
        EXPECT_EQ(saved->sampleCount(0), askedSamples);
    } else if (written.endsWith(QStringLiteral(".csv"))) {
        EXPECT_GT(QFileInfo(written).size(), 0);
    }
    // The newer scan stays in the tree and is the only scan the handler keeps.
    EXPECT_NE(itemOf(newer), nullptr);
    EXPECT_EQ(handler()->keptScans(), QList<BaseScan*>{newer});
}

// Each case pairs a dialog with the questions and boxes expected before the drop and the file
// expected afterwards; the name generator turns each case's name into its test's name.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, ScanUnderADialog,
    testing::Values(ScanDialogCase{"SaveName", AskedAbout::SaveName, 1, 0, "asked.dat"},
                    ScanDialogCase{"RetriedSaveName", AskedAbout::RetriedSaveName, 2, 1, "asked.dat"},
                    ScanDialogCase{"ExportName", AskedAbout::ExportName, 1, 0, "asked.csv"},
                    ScanDialogCase{"DiscardQuestion", AskedAbout::DiscardQuestion, 0, 1, ""},
                    ScanDialogCase{"TreeMenu", AskedAbout::TreeMenu, 1, 0, "asked.dat"},
                    ScanDialogCase{"TabSaveName", AskedAbout::TabSaveName, 1, 0, "asked.dat"}),
    [](const testing::TestParamInfo<ScanDialogCase>& info) { return std::string(info.param.name); });

} // namespace
