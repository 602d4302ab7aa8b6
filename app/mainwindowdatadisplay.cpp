// The main window's "Data Display" page: the scan tree, the curve list, the
// plot's curves and the analysis views and clipboard they feed.

#include "app/curvecolourcounter.h"
#include "app/datadisplayfeeds.h"
#include "app/dialogs/displaysettings.h"
#include "app/files/filetaskqueue.h"
#include "app/files/queuedwritequestion.h"
#include "app/mainwindow.h"
#include "scans/basescan.h"
#include "scans/quantitytree.h"
#include "scans/scanhandler.h"
#include "scans/scaninuse.h"
#include "ui_mainwindow.h"
#include "views/barchart.h"
#include "views/barchartpicker.h"
#include "views/datadisplayplot.h"
#include "views/reducedcurve.h"
#include "views/reducedseriesdata.h"
#include "views/smithchartdialog.h"
#include "views/waveform.h"

#include <qwt_plot_picker.h>

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QTimer>

namespace {

// A refill of the Smith chart while a point is dragged comes at most this
// often (about 25 times a second).
constexpr int smithRefillMilliseconds = 40;

// Reads back a pointer stored in an item's data as a QVariant holding void*. The cast is
// unchecked, so the caller must ask for the type that was stored under that role. A role that was
// never set reads as null.
template <typename T> T* pointerIn(const QVariant& value)
{
    return static_cast<T*>(value.value<void*>());
}

// A null item gives null, so callers can pass a widget's currentItem() straight in. Rows that
// carry no ScanRole value also read as null.
BaseScan* scanOf(const QTreeWidgetItem* item)
{
    return item ? pointerIn<BaseScan>(item->data(0, ScanRole)) : nullptr;
}

// Takes no null entry. Every curve-list entry gets ScanRole in sendCurveToDisplay.
BaseScan* scanOf(const QListWidgetItem* entry)
{
    return pointerIn<BaseScan>(entry->data(ScanRole));
}

// The curve made for this entry in sendCurveToDisplay. Only deleteCurveEntry deletes it.
QwtPlotCurve* curveOf(const QListWidgetItem* entry)
{
    return pointerIn<QwtPlotCurve>(entry->data(PlotCurveRole));
}

// The tree row the curve was sent from. With entryOf it forms a two-way link that markChannel sets
// and clears.
QTreeWidgetItem* channelOf(const QListWidgetItem* entry)
{
    return pointerIn<QTreeWidgetItem>(entry->data(ChannelItemRole));
}

// Null for a channel that was never sent to the plot, because an unset role reads as null.
QListWidgetItem* entryOf(const QTreeWidgetItem* channel)
{
    return pointerIn<QListWidgetItem>(channel->data(0, CurveEntryRole));
}

// The link to the curve-list entry tells, not the colour: the colour
// sequence and the colour dialog both hand out black.
bool isDisplayed(const QTreeWidgetItem* channel)
{
    return entryOf(channel) != nullptr;
}

// A displayed channel's row is bold as well as coloured, so a black curve's
// row still stands out from the rows not on display.
void markChannel(QTreeWidgetItem* channel, QListWidgetItem* entry, const QColor& colour)
{
    // Column 0 carries the colour, the link to the entry and the bold font. Passing a null entry
    // undoes all three except the colour, which callers set to black.
    channel->setForeground(0, QBrush(colour, Qt::SolidPattern));
    if (entry)
        channel->setData(0, CurveEntryRole, QVariant::fromValue(static_cast<void*>(entry)));
    else
        channel->setData(0, CurveEntryRole, 0);
    // The row's own font is copied and changed, so any other font settings stay as they are.
    QFont font = channel->font(0);
    font.setBold(entry != nullptr);
    channel->setFont(0, font);
}

// Only rows that carry a series under SeriesRole count as channels. Other rows get no send or
// remove entry in the tree menu.
bool isChannel(const QTreeWidgetItem* item)
{
    return item->data(0, SeriesRole).value<void*>() != nullptr;
}

// Climbs to the row with no parent. Deleting that row also deletes all of its child rows, as
// QTreeWidgetItem does.
QTreeWidgetItem* topLevelOf(QTreeWidgetItem* item)
{
    while (item->parent())
        item = item->parent();
    return item;
}

// Puts an analysis view at the end of the plot row, once; the plot keeps
// the larger share of the row.
void placeInPlotRow(Ui_MainWindow& form, QWidget* view)
{
    // A second call for the same view returns here, so stretch and position are set once. With one
    // view added, the plot and view share the spare width 3:2. With both views added, the split is
    // 3:2:2.
    if (form.DisplayLayout->indexOf(view) >= 0)
        return;
    form.DisplayLayout->setStretchFactor(form.DisplayPlot, 3);
    form.DisplayLayout->addWidget(view, 2);
}

} // namespace

// IntervalSelection is connected twice: once to refill the Smith chart and once to retitle the
// export button. The slots run in the order they were connected.
void MainWindow::connectDataDisplay()
{
    connect(ui_->saveData, &QPushButton::clicked, this, &MainWindow::saveSelectedScan);
    connect(ui_->exportData, &QPushButton::clicked, this, &MainWindow::exportSelectedScanToCSV);
    connect(ui_->DisplayImportScanButton, &QPushButton::clicked, this, &MainWindow::open);
    connect(ui_->DisplayDiscardScanButton, &QPushButton::clicked, this,
            qOverload<>(&MainWindow::discardSelectedScan));
    connect(ui_->DisplayCurveList, &QListWidget::customContextMenuRequested, this,
            &MainWindow::displayListContextMenu);
    connect(ui_->DisplayListTree, &QTreeWidget::customContextMenuRequested, this,
            &MainWindow::displayTreeContextMenu);
    connect(ui_->DisplayListTree, &QTreeWidget::itemSelectionChanged, this,
            &MainWindow::scanSelectionChangeInDisplayList);
    connect(ui_->DisplayListTree, &QTreeWidget::itemDoubleClicked, this, &MainWindow::scanTreeDoubleclick);
    connect(ui_->DisplaySmithChartButton, &QPushButton::toggled, this, &MainWindow::displaySmithChart);
    connect(ui_->DisplayBarChartButton, &QPushButton::clicked, this, &MainWindow::displayNewBarChart);
    connect(ui_->displayWaveForm, &QPushButton::toggled, this, &MainWindow::displayWaveForm);
    connect(ui_->actionCopy, &QAction::triggered, this, &MainWindow::copyToClipboard);
    connect(ui_->copyButton, &QPushButton::clicked, this, &MainWindow::copyToClipboard);
    connect(ui_->maximizeLayout, &QPushButton::toggled, this, &MainWindow::maximizeGraph);
    connect(ui_->DisplayCurveList, &QListWidget::itemClicked, this, &MainWindow::switchAxis);
    connect(ui_->DisplayPlot, &DataDisplayPlot::IntervalSelection, this, &MainWindow::updateSmithChart);
    connect(ui_->DisplayPlot, &DataDisplayPlot::IntervalSelection, this,
            &MainWindow::scanSelectionChangeInDisplayList);
    connect(ui_->clearButton, &QPushButton::clicked, this, &MainWindow::clearDisplayPlot);
    connect(ui_->DisplayPlot, &DataDisplayPlot::currentPoint, this,
            &MainWindow::updatePreviewMeterDisplaySlot);

    // A single-shot timer that updateSmithChart starts while a point is dragged. On timeout it
    // refills with whatever interval is selected by then, but only if the chart is still shown.
    smithRefillTimer_ = new QTimer(this);
    smithRefillTimer_->setSingleShot(true);
    connect(smithRefillTimer_, &QTimer::timeout, this, [this] {
        if (smithChart_ && smithChart_->isVisible())
            fillSmithChart(true);
    });
}

// The chart's workDone goes to closeSmithChart. That unchecks the Smith button, and the button's
// toggled(false) reaches displaySmithChart, which hides the chart.
void MainWindow::createSmithChart()
{
    smithChart_ = new SmithChartDialog(this);
    smithChart_->setWritesUnderWay(QueuedWriteQuestion::writesOf(fileTasks_));
    connect(smithChart_, &SmithChartDialog::workDone, this, &MainWindow::closeSmithChart);
    // Only the simple-chart option: this chart shows every point it is given.
    connect(displaySettings_, &DisplaySettings::simpleSmithChanged, smithChart_,
            &SmithChartDialog::simpleSmithChanged);
}

// Scans come in the order their first curve appears in the list, and each scan appears once. For
// example, entries A1, B1, A2 give [A, B]. An empty list gives an empty result.
QList<BaseScan*> MainWindow::displayedScans() const
{
    QList<BaseScan*> scans;
    for (int row = 0; row < ui_->DisplayCurveList->count(); ++row) {
        BaseScan* scan = scanOf(ui_->DisplayCurveList->item(row));
        if (!scans.contains(scan))
            scans.append(scan);
    }
    return scans;
}

// Works on the tree's current row. A row already on display returns here, so a channel never has
// two curves.
void MainWindow::sendCurveToDisplay()
{
    QTreeWidgetItem* channel = ui_->DisplayListTree->currentItem();
    if (!channel || isDisplayed(channel))
        return;
    const auto* values = pointerIn<const Series>(channel->data(0, SeriesRole));
    BaseScan* scan = scanOf(channel);
    if (!values || !scan)
        return;
    // Picks which of the scan's data sets supplies the time series. A negative index or one past
    // the end adds no curve.
    const int dataSet = channel->data(0, TrendIndexRole).toInt();
    if (dataSet < 0 || static_cast<size_t>(dataSet) >= scan->dataSets.size())
        return;
    const QString curveName = channel->data(0, CurveTitleRole).toString();
    const QString unit = channel->data(0, UnitRole).toString();
    const Series* time = &scan->dataSets[static_cast<size_t>(dataSet)]->time;

    const QColor colour = CurveColourCounter::next();
    // The scan's own series, drawn in place: a scan in the tree no longer
    // grows, and a discard deletes its curves before the scan.
    auto* curve = new ReducedCurve(QString(), new ReducedSeriesData(time, values));
    curve->attach(ui_->DisplayPlot);
    // New curves always start on the left axis. This matches the unchecked box and the 0 stored
    // under CurveAxisRole, which is QwtPlot::yLeft.
    curve->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);
    // The left axis may have been disabled by updateAxes after its last curve was removed or moved
    // right.
    if (!ui_->DisplayPlot->axisEnabled(QwtPlot::yLeft))
        ui_->DisplayPlot->enableAxis(QwtPlot::yLeft, true);
    curve->setPen(colour, 1, Qt::SolidLine);
    ui_->DisplayPlot->replot();

    // The multi-argument arg fills %1 with the scan name and %2 with the curve name. So scan "S1"
    // with curve "V" reads "V S1".
    auto* entry = new QListWidgetItem(QStringLiteral("%2 %1").arg(scan->name(), curveName));
    entry->setToolTip(QStringLiteral("Sample Size :: %1 \n Time Unit (%2)")
                          .arg(scan->sampleCount(0))
                          .arg(scan->timeAxisText));
    // The check box picks the axis in switchAxis: checked means the right axis.
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    entry->setCheckState(Qt::Unchecked);
    entry->setForeground(QBrush(colour, Qt::SolidPattern));
    // The entry keeps everything later steps need: curve, scan, channel, both series, axis and
    // unit. This lets the axis, title, discard and clipboard code work from the list alone.
    entry->setData(PlotCurveRole, QVariant::fromValue(static_cast<void*>(curve)));
    entry->setData(ScanRole, QVariant::fromValue(static_cast<void*>(scan)));
    entry->setData(CurveAxisRole, 0);
    entry->setData(ChannelItemRole, QVariant::fromValue(static_cast<void*>(channel)));
    entry->setData(CurveValuesRole, QVariant::fromValue(const_cast<void*>(static_cast<const void*>(values))));
    entry->setData(CurveTimeRole, QVariant::fromValue(const_cast<void*>(static_cast<const void*>(time))));
    entry->setData(CurveOnLeftAxisRole, true);
    entry->setData(TrendIndexRole, dataSet);
    entry->setData(UnitRole, unit);
    ui_->DisplayCurveList->addItem(entry);

    // Links the tree row and the entry both ways, so the tree menu can find the curve and removal
    // can restore the row.
    markChannel(channel, entry, colour);
    // Must equal the number of entries whose CurveOnLeftAxisRole is true. deleteCurveEntry and
    // switchAxis keep that count.
    ++leftAxisCurveCount_;

    // The waveform view must exist before addScan, even while it stays hidden.
    ensureWaveform();
    // Only scans of sensorType 3 go into the waveform; displayWaveForm applies the same test.
    if (scan->sensorType == 3) {
        waveform_->addScan(scan);
        waveform_->updateTimePosition(QPointF(0.0, 0.0));
    }
    barChart_->addScan(scan);
    // Redraws the bar chart at the time its picker currently holds.
    barChart_->updateTimePosition(QPointF(barChart_->voltagePicker()->time(), 0.0));
    // Refills the Smith chart when it is shown. A hidden chart is hidden again, so it does not pop
    // up.
    if (smithChart_)
        displaySmithChart(smithChart_->isVisible());
    updateAxisTitles();
}

// Only a row without children sends a curve. sendCurveToDisplay then works on the tree's current
// row.
void MainWindow::scanTreeDoubleclick(QTreeWidgetItem* item)
{
    if (item && item->childCount() == 0)
        sendCurveToDisplay();
}

// The axis flag is read before the entry is deleted, so the right counter goes down. The channel
// row is left alone. Callers either unlink it first or have already deleted it with its scan row.
void MainWindow::deleteCurveEntry(QListWidgetItem* entry)
{
    if (entry->data(CurveOnLeftAxisRole).toBool())
        --leftAxisCurveCount_;
    else
        --rightAxisCurveCount_;
    delete curveOf(entry); // detaches it from the plot
    delete entry;
}

void MainWindow::removeCurveFromDisplay()
{
    QListWidgetItem* entry = ui_->DisplayCurveList->currentItem();
    if (!entry)
        return;
    // The scan is read before the entry goes, so the bar-chart check below can still name it.
    BaseScan* scan = scanOf(entry);
    if (QTreeWidgetItem* channel = channelOf(entry))
        markChannel(channel, nullptr, Qt::black);
    deleteCurveEntry(entry);
    // The bar chart keeps the scan while any other curve of that scan is still listed.
    if (!displayedScans().contains(scan))
        barChart_->removeScan(scan);
    if (!ui_->DisplayCurveList->currentItem())
        ui_->DisplayPlot->resetZoom();
    // Disables an axis that has lost its last curve, and retitles both axes.
    updateAxes();
    ui_->DisplayPlot->replot();
    barChart_->updateTimePosition(QPointF(barChart_->voltagePicker()->time(), 0.0));
}

void MainWindow::clearDisplayPlot()
{
    QListWidget* list = ui_->DisplayCurveList;
    // removeCurveFromDisplay only removes the current entry. Each pass therefore makes row 0
    // current when nothing is; without that, the loop would never shrink the list.
    while (list->count() > 0) {
        if (!list->currentItem())
            list->setCurrentRow(0);
        removeCurveFromDisplay();
    }
    // Also drops the interval selection, so later exports and Smith fills cover whole scans.
    ui_->DisplayPlot->clearSelection();
}

// Runs on every click, but acts only when the check state differs from the stored axis. Clicking
// an entry's text without toggling its box changes nothing.
void MainWindow::switchAxis(QListWidgetItem* entry)
{
    if (!entry)
        return;
    const int target = entry->checkState() == Qt::Checked ? QwtPlot::yRight : QwtPlot::yLeft;
    if (entry->data(CurveAxisRole).toInt() == target)
        return;
    const bool toRight = target == QwtPlot::yRight;
    entry->setData(CurveOnLeftAxisRole, !toRight);
    // Each switch moves one curve between the counters. For example, left 2 and right 0 become
    // left 1 and right 1, so updateAxes shows both axes.
    leftAxisCurveCount_ += toRight ? -1 : 1;
    rightAxisCurveCount_ += toRight ? 1 : -1;
    curveOf(entry)->setYAxis(target);
    entry->setData(CurveAxisRole, target);
    updateAxes();
    ui_->DisplayPlot->replot();
}

void MainWindow::updateAxes()
{
    // An axis is shown only while at least one curve is on it.
    ui_->DisplayPlot->enableAxis(QwtPlot::yLeft, leftAxisCurveCount_ != 0);
    ui_->DisplayPlot->enableAxis(QwtPlot::yRight, rightAxisCurveCount_ != 0);
    updateAxisTitles();
}

void MainWindow::updateAxisTitles()
{
    QList<QListWidgetItem*> left;
    QList<QListWidgetItem*> right;
    for (int row = 0; row < ui_->DisplayCurveList->count(); ++row) {
        QListWidgetItem* entry = ui_->DisplayCurveList->item(row);
        (entry->data(CurveOnLeftAxisRole).toBool() ? left : right).append(entry);
    }
    setAxisTitleFromCurves(right, QwtPlot::yRight);
    setAxisTitleFromCurves(left, QwtPlot::yLeft);
}

// Units are joined in list order with duplicates kept. Two curves in V give "V,V", and no curves
// give an empty title.
void MainWindow::setAxisTitleFromCurves(const QList<QListWidgetItem*>& entries, int axis)
{
    QStringList units;
    for (const QListWidgetItem* entry : entries)
        units.append(entry->data(UnitRole).toString());
    ui_->DisplayPlot->setWholeAxisTitle(axis, units.join(QLatin1Char(',')));
}

// Acts on the current entry, not on the entry under the cursor.
void MainWindow::displayListContextMenu(QPoint pos)
{
    QListWidgetItem* entry = ui_->DisplayCurveList->currentItem();
    if (!entry)
        return;
    QMenu menu;
    menu.addAction(QStringLiteral("Remove Curve"));
    menu.addAction(QStringLiteral("Rename Curve"));
    menu.addAction(QStringLiteral("Change Color"));
    const QAction* chosen = menu.exec(ui_->DisplayCurveList->mapToGlobal(pos));
    if (!chosen)
        return;
    const QString text = chosen->text();
    // Actions are matched by words in their text, ignoring case. "color", "name" and "remove" each
    // occur in exactly one of the three labels.
    if (text.contains(QStringLiteral("color"), Qt::CaseInsensitive)) {
        // Cancelling gives an invalid colour, so nothing changes. On a valid choice the tree row
        // takes the colour and keeps its link and bold font.
        const QColor colour = QColorDialog::getColor(Qt::black, this, QString());
        if (colour.isValid()) {
            curveOf(entry)->setPen(colour, 0, Qt::SolidLine);
            entry->setForeground(QBrush(colour, Qt::SolidPattern));
            if (QTreeWidgetItem* channel = channelOf(entry))
                channel->setForeground(0, QBrush(colour, Qt::SolidPattern));
            ui_->DisplayPlot->replot();
        }
    } else if (text.contains(QStringLiteral("name"), Qt::CaseInsensitive)) {
        // The entry becomes editable only on request. copyToClipboard uses the entry text as the
        // curve heading, so a rename shows up there too.
        entry->setFlags(entry->flags() | Qt::ItemIsEditable);
        ui_->DisplayCurveList->editItem(entry);
    } else if (text.contains(QStringLiteral("remove"), Qt::CaseInsensitive)) {
        removeCurveFromDisplay();
    }
    // Runs after every choice, including a removal that took a unit off an axis.
    updateAxisTitles();
}

void MainWindow::displayTreeContextMenu(QPoint pos)
{
    QTreeWidgetItem* item = ui_->DisplayListTree->currentItem();
    if (!item)
        return;
    QMenu menu;
    // Only channel rows get a curve action, worded by whether the row is already on display.
    if (isChannel(item))
        menu.addAction(isDisplayed(item) ? QStringLiteral("Remove curve from plot")
                                         : QStringLiteral("Send curve to plot"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Export Scan..."));
    menu.addAction(QStringLiteral("Remove Scan "));
    // The item belongs to the scan: both stay while the menu and what it
    // opens are shown, whatever scans complete meanwhile.
    const ScanInUse inUse(*scanHandler_, scanOf(item));
    const QAction* chosen = menu.exec(ui_->DisplayListTree->mapToGlobal(pos));
    if (!chosen)
        return;
    const QString text = chosen->text();
    // Checked in this order. "Remove curve from plot" does not contain "Remove Scan", so a curve
    // removal never discards the scan.
    if (text.contains(QStringLiteral("send"), Qt::CaseInsensitive)) {
        sendCurveToDisplay();
    } else if (text.contains(QStringLiteral("Remove curve from plot"), Qt::CaseInsensitive)) {
        if (QListWidgetItem* entry = entryOf(item)) {
            // removeCurveFromDisplay works only on the current entry, so this row's entry is made
            // current first.
            ui_->DisplayCurveList->setCurrentItem(entry);
            removeCurveFromDisplay();
        }
    } else if (text.contains(QStringLiteral("Remove Scan"), Qt::CaseInsensitive)) {
        discardSelectedScan();
    } else if (text.contains(QStringLiteral("export"), Qt::CaseInsensitive)) {
        saveSelectedScan();
    }
}

// The waveform view may not exist yet. The bar chart is always used here.
void MainWindow::takeScanOutOfViews(BaseScan* scan)
{
    barChart_->removeScan(scan);
    if (waveform_)
        waveform_->removeScan(scan);
}

void MainWindow::discardSelectedScan()
{
    // Any row of the scan works, because the discard deletes the row's top-level ancestor.
    QTreeWidgetItem* item = ui_->DisplayListTree->currentItem();
    BaseScan* scan = scanOf(item);
    if (!scan)
        return;
    // Scans that complete while the question is open must not push it out.
    const ScanInUse inUse(*scanHandler_, scan);
    // The question is asked only for unsaved data, and Cancel is the default.
    if (scan->unsavedData) {
        const auto answer = QMessageBox::question(
            this, QStringLiteral("are you sure ?"),
            QStringLiteral("Scan %1 has unsaved data, are you sure you want to discard it ?")
                .arg(scan->name()),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Ok)
            return;
    }
    // Deletes the scan's whole tree branch, channel rows included. The entries' channel links are
    // not read after this point.
    delete topLevelOf(item);
    // Curves show the scan's own series: they go before the scan does.
    QListWidget* list = ui_->DisplayCurveList;
    // The row index advances only past kept entries, since each deletion shifts later rows up. For
    // example, [A, B, A] with scan A: row 0 is deleted, giving [B, A]; B is kept; the second A is
    // deleted, leaving [B].
    for (int row = 0; row < list->count();) {
        QListWidgetItem* entry = list->item(row);
        if (scanOf(entry) == scan)
            deleteCurveEntry(entry);
        else
            ++row;
    }
    updateAxes();
    ui_->DisplayPlot->replot();
    takeScanOutOfViews(scan);
    emit scanDeleted(scan);
    // A save of it may still be under way.
    fileTasks_->deleteWhenWritten(scan);
}

// Takes a scan by pointer and asks no question. Only top-level rows are searched, and the loop
// stops at the first match.
void MainWindow::discardSelectedScan(BaseScan* scan)
{
    if (!scan)
        return;
    QTreeWidgetItem* scanItem = nullptr;
    for (int i = 0; i < ui_->DisplayListTree->topLevelItemCount() && !scanItem; ++i) {
        QTreeWidgetItem* item = ui_->DisplayListTree->topLevelItem(i);
        if (scanOf(item) == scan)
            scanItem = item;
    }
    // A scan with curves on display is kept.
    if (!scanItem || displayedScans().contains(scan))
        return;
    takeScanOutOfViews(scan);
    // This path clears the whole Smith chart.
    if (smithChart_)
        smithChart_->clear();
    delete scanItem;
    emit scanDeleted(scan);
    fileTasks_->deleteWhenWritten(scan);
}

void MainWindow::scanSelectionChangeInDisplayList()
{
    QTreeWidgetItem* item = ui_->DisplayListTree->currentItem();
    // The buttons follow any current row. The labels and analysis buttons below need a row that
    // carries a scan.
    const bool selected = item != nullptr;
    ui_->saveData->setEnabled(selected);
    ui_->exportData->setEnabled(selected);
    ui_->DisplayDiscardScanButton->setEnabled(selected);
    BaseScan* scan = scanOf(item);
    if (!scan)
        return;
    showSavedState(*scan);
    // The label depends on the plot's interval selection. That is why IntervalSelection is also
    // wired to this slot.
    ui_->exportData->setText(ui_->DisplayPlot->hasIntervalSelection() ? QStringLiteral("Export Interval...")
                                                                      : QStringLiteral("Export..."));
    applyAnalysisAvailability(scan->sensorType);
}

void MainWindow::showSavedState(const BaseScan& scan)
{
    // "Save..." for unsaved data, "Save As..." otherwise.
    ui_->saveData->setText(scan.unsavedData ? QStringLiteral("Save...") : QStringLiteral("Save As..."));
}

void MainWindow::applyAnalysisAvailability(int sensorType)
{
    // Any other sensorType leaves all three buttons as they were. Types 1 and 0 also hide the
    // waveform view.
    switch (sensorType) {
    case 3:
        ui_->DisplayBarChartButton->setEnabled(true);
        ui_->DisplaySmithChartButton->setEnabled(true);
        ui_->displayWaveForm->setEnabled(true);
        break;
    case 1:
        ui_->DisplayBarChartButton->setEnabled(true);
        ui_->DisplaySmithChartButton->setEnabled(true);
        ui_->displayWaveForm->setEnabled(false);
        displayWaveForm(false);
        break;
    case 0:
        ui_->DisplayBarChartButton->setEnabled(false);
        ui_->DisplaySmithChartButton->setEnabled(true);
        ui_->displayWaveForm->setEnabled(false);
        displayWaveForm(false);
        break;
    default:
        break;
    }
}

void MainWindow::maximizeGraph(bool checked)
{
    // Checked moves the list group into maxLayout and lets the tree grow to 800 pixels. The button
    // text names the state a further click leads to.
    if (checked) {
        ui_->maxLayout->addWidget(ui_->groupBox);
        ui_->DisplayListTree->setMaximumHeight(800);
        ui_->maximizeLayout->setText(QStringLiteral("Maximize Graph"));
    } else {
        ui_->horizontalLayout_3->insertWidget(0, ui_->groupBox);
        ui_->DisplayListTree->setMaximumHeight(230);
        ui_->maximizeLayout->setText(QStringLiteral("Maximize List"));
    }
}

void MainWindow::deleteShortcut()
{
    // The two checks are independent, and only the widget with focus acts.
    if (ui_->DisplayListTree->hasFocus())
        discardSelectedScan();
    if (ui_->DisplayCurveList->hasFocus())
        removeCurveFromDisplay();
}

// With restricted set and an interval selected, only that interval goes in; otherwise all data of
// the displayed scans does. Restarting lastSmithRefill_ is what updateSmithChart measures against.
void MainWindow::fillSmithChart(bool restricted)
{
    std::optional<DataDisplayFeeds::Interval> interval;
    if (restricted && ui_->DisplayPlot->hasIntervalSelection()) {
        const QwtInterval selected = ui_->DisplayPlot->selectedInterval();
        interval = DataDisplayFeeds::Interval{selected.minValue(), selected.maxValue()};
    }
    DataDisplayFeeds::showSmithLines(*smithChart_, DataDisplayFeeds::smithLines(displayedScans(), interval));
    lastSmithRefill_.start();
}

void MainWindow::displaySmithChart(bool show)
{
    if (!smithChart_)
        return;
    // Hiding keeps the chart and its contents. Showing refills it from the current curves.
    if (!show) {
        smithChart_->hide();
        return;
    }
    smithChart_->show();
    fillSmithChart(true);
}

void MainWindow::updateSmithChart(QRectF)
{
    if (!smithChart_ || !smithChart_->isVisible())
        return;
    // A point drag moves the selection on every mouse move: refill with the
    // newest selection at most every 40 ms; anything else refills at once.
    const bool dragging = ui_->DisplayPlot->pointPicker()->isActive();
    // Before the first fill, lastSmithRefill_ is invalid, so the refill happens at once. For
    // example, during a drag 15 ms after the last fill, the timer starts for 25 ms. Further moves
    // in that window return without restarting it.
    if (dragging && lastSmithRefill_.isValid() && lastSmithRefill_.elapsed() < smithRefillMilliseconds) {
        if (!smithRefillTimer_->isActive())
            smithRefillTimer_->start(smithRefillMilliseconds - static_cast<int>(lastSmithRefill_.elapsed()));
        return;
    }
    // A pending throttled refill is dropped because this fill already uses the newest selection.
    smithRefillTimer_->stop();
    fillSmithChart(true);
}

// A new current point refills with whole scans, ignoring the interval.
void MainWindow::updatePreviewMeterDisplaySlot(QPointF)
{
    if (smithChart_ && smithChart_->isVisible())
        fillSmithChart(false);
}

void MainWindow::closeSmithChart()
{
    // Unchecking emits toggled(false), which hides the chart through displaySmithChart. An already
    // unchecked button needs nothing.
    if (ui_->DisplaySmithChartButton->isChecked())
        ui_->DisplaySmithChartButton->setChecked(false);
}

void MainWindow::displayNewBarChart()
{
    // The current tree row's scan is added when the row carries one.
    if (BaseScan* scan = scanOf(ui_->DisplayListTree->currentItem()))
        barChart_->addScan(scan);
    placeInPlotRow(*ui_, barChart_);
    ui_->DisplayPlot->connectPointPicker(barChart_);
    // Each click flips visibility: a hidden chart is shown and a shown one hidden.
    barChart_->setVisible(barChart_->isHidden());
    barChart_->updateTimePosition(QPointF(barChart_->voltagePicker()->time(), 0.0));
}

void MainWindow::ensureWaveform()
{
    // Built once, hidden, placed in the plot row and wired to the point picker. Later calls return
    // here.
    if (waveform_)
        return;
    waveform_ = new waveForm(this);
    waveform_->setWritesUnderWay(QueuedWriteQuestion::writesOf(fileTasks_));
    waveform_->hide();
    placeInPlotRow(*ui_, waveform_);
    ui_->DisplayPlot->connectPointPickerToWaveform(waveform_);
}

void MainWindow::displayWaveForm(bool show)
{
    if (!show) {
        if (waveform_)
            waveform_->hide();
        return;
    }
    ensureWaveform();
    waveform_->show();
    // Each show rebuilds the view from the curves now listed.
    waveform_->clear();
    for (BaseScan* scan : displayedScans())
        if (scan->sensorType == 3)
            waveform_->addScan(scan);
    waveform_->updateTimePosition(QPointF(0.0, 0.0));
}

void MainWindow::copyToClipboard()
{
    // One block per displayed scan, in displayedScans order. Each block holds that scan's curves
    // in list order, headed by the entry text.
    QList<DataDisplayFeeds::ClipboardBlock> blocks;
    const QList<BaseScan*> scans = displayedScans();
    for (BaseScan* scan : scans) {
        DataDisplayFeeds::ClipboardBlock block;
        block.scanName = scan->name();
        for (int row = 0; row < ui_->DisplayCurveList->count(); ++row) {
            const QListWidgetItem* entry = ui_->DisplayCurveList->item(row);
            if (scanOf(entry) != scan)
                continue;
            block.curves.append({entry->text(), pointerIn<const Series>(entry->data(CurveTimeRole)),
                                 pointerIn<const Series>(entry->data(CurveValuesRole))});
        }
        blocks.append(block);
    }
    // With no interval selected, the text covers whole series.
    std::optional<DataDisplayFeeds::Interval> interval;
    if (ui_->DisplayPlot->hasIntervalSelection()) {
        const QwtInterval selected = ui_->DisplayPlot->selectedInterval();
        interval = DataDisplayFeeds::Interval{selected.minValue(), selected.maxValue()};
    }
    QApplication::clipboard()->setText(DataDisplayFeeds::clipboardText(blocks, interval));
}
