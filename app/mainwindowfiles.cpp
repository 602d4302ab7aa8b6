// The main window's scan files: opening them from the dialog, the recent
// list or a drop, saving the selected scan with its companion CSV file and
// exporting it.

#include "app/dialogs/displaysettings.h"
#include "app/files/filetaskqueue.h"
#include "app/files/queuedwritequestion.h"
#include "app/files/windowfilenameprompt.h"
#include "app/mainwindow.h"
#include "scans/basescan.h"
#include "scans/processvalues.h"
#include "scans/quantitytree.h"
#include "scans/scanfilenames.h"
#include "scans/scanfilereader.h"
#include "scans/scanfiletask.h"
#include "scans/scanhandler.h"
#include "scans/scaninuse.h"
#include "ui_mainwindow.h"
#include "views/datadisplayplot.h"
#include "views/userquestions.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QUrl>

namespace {

// Filters for the open, save and export dialogs.
const QString dataFilter = QStringLiteral("Data (*.dat)");
const QString csvFilter = QStringLiteral("Comma Seperated Values (*.csv)");
const QString recentFilesKey = QStringLiteral("recentFiles");
// isDatPath compares this suffix case-sensitively, so a dropped "scan.DAT" is ignored.
const QString datSuffix = QStringLiteral(".dat");

// Several files may be opened at once: each message says which one it is about.
QString readErrorText(int code, const QString& path)
{
    const QString file = QDir::toNativeSeparators(path);
    switch (code) {
    case ScanFileReader::CannotOpen:
        return QStringLiteral("%1\nFile could not be opened.").arg(file);
    case ScanFileReader::NotAScanFile:
        return QStringLiteral("%1\nUnsupported or corrupted file.").arg(file);
    default:
        return QStringLiteral("%1\nAn error has occurred.").arg(file);
    }
}

void showError(const QString& text)
{
    QMessageBox::critical(nullptr, QStringLiteral("error"), text, QMessageBox::Ok);
}

void showNotWritten(const QString& path)
{
    showError(QStringLiteral("The file %1 could not be written.").arg(path));
}

// Empty for a non-file URL, since toLocalFile then returns an empty string.
bool isDatPath(const QString& path)
{
    return path.endsWith(datSuffix, Qt::CaseSensitive);
}

} // namespace

// Null when no row is current or when the row carries no scan.
BaseScan* MainWindow::selectedScan() const
{
    const QTreeWidgetItem* item = ui_->DisplayListTree->currentItem();
    return item ? static_cast<BaseScan*>(item->data(0, ScanRole).value<void*>()) : nullptr;
}

void MainWindow::open()
{
    const QStringList files =
        UserQuestions::openFileNames(this, QStringLiteral("Open File"), loadPath_, dataFilter);
    if (files.isEmpty())
        return;
    // The next open dialog starts from the first chosen file. Each file is then queued on its own.
    loadPath_ = files.first();
    for (const QString& file : files)
        loadFile(file);
}

void MainWindow::openRecent()
{
    // The path was put in the action's data by updateRecentFileActions.
    if (const auto* action = qobject_cast<const QAction*>(sender()))
        loadFile(action->data().toString());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    // Only the first URL decides whether the drag is accepted.
    if (!data->hasUrls() || data->urls().isEmpty())
        return;
    const QUrl first = data->urls().first();
    if (first.scheme() == QStringLiteral("file") && isDatPath(first.toLocalFile()))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data->hasUrls())
        return;
    // Each local .dat URL is loaded, and the others are skipped.
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        if (isDatPath(path))
            loadFile(path);
    }
}

bool MainWindow::refusedBeforeReading(const QString& path)
{
    // QFileInfo reports size 0 for a missing file, so a missing or empty file is refused here.
    if (QFileInfo(path).size() <= 0) {
        showError(QStringLiteral("invalid data file :%1").arg(path));
        return true;
    }
    // A file already shown is refused with a note instead of being opened again.
    if (scanHandler_->isFileShown(path)) {
        QMessageBox::information(nullptr, QStringLiteral("Open File"),
                                 QStringLiteral("%1 is already open.").arg(QDir::toNativeSeparators(path)),
                                 QMessageBox::Ok);
        return true;
    }
    return false;
}

bool MainWindow::refusedAfterReading(const QString& path, const BaseScan& scan)
{
    // A scan read without samples is refused after reading.
    if (ScanHandler::hasData(&scan))
        return false;
    QMessageBox::warning(nullptr, QStringLiteral("Open File"),
                         QStringLiteral("%1 holds no samples.").arg(QDir::toNativeSeparators(path)),
                         QMessageBox::Ok);
    return true;
}

void MainWindow::offerUpdateIfNewer()
{
    // Only a file read as newer asks. The flag is reset before any update starts, so the question
    // comes once per such read.
    if (newerFileState != NewerFileRead)
        return;
    const auto answer = QMessageBox::question(
        this, QStringLiteral("New Update"),
        QStringLiteral("The file you are trying to open was created with a newer version of the "
                       "software, would you like to update?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    newerFileState = NewerFileIdle;
    if (answer == QMessageBox::Yes)
        updateSoftware();
}

void MainWindow::loadFile(const QString& path)
{
    // A file already on its way in is not read twice.
    if (fileTasks_->isReading(path) || refusedBeforeReading(path))
        return;
    // Reading runs through the task queue. finishLoading runs when the task ends.
    fileTasks_->add(ScanFileTask::read(path), [this](ScanFileTask& task) { finishLoading(task); });
}

void MainWindow::finishLoading(ScanFileTask& task)
{
    const QString path = task.file().name;
    // A cancelled read leaves nothing: no scan, no message, no recent entry.
    if (task.outcome() == ScanFileTask::Cancelled)
        return;
    if (task.outcome() != ScanFileTask::Done) {
        showError(readErrorText(task.readError(), path));
        // Even a failed read goes onto the recent list.
        addRecentFile(path);
        return;
    }
    // The version is noted before the scan is checked, so offerUpdateIfNewer can ask about an
    // empty scan too.
    ScanFileReader::noteVersion(task.fileVersion());
    std::unique_ptr<BaseScan> scan = task.takeScan();
    if (refusedAfterReading(path, *scan)) {
        // Perhaps what the newer version wrote is what this one misses.
        offerUpdateIfNewer();
        return;
    }
    const int sensorType = scan->sensorType;
    // The handler shows the scan (and then the tree owns it) or ignores
    // it; an ignored scan goes when this function returns.
    bool shown = false;
    const QMetaObject::Connection watch =
        connect(scanHandler_, &ScanHandler::scanCompleted, this, [&shown] { shown = true; });
    scanHandler_->scanLoaded(scan.get());
    // The lambda holds a reference to a local. Disconnecting here, before the function returns,
    // stops a later scanCompleted from writing to it.
    disconnect(watch);
    // Ownership has passed to the tree, so the unique_ptr must not delete the scan.
    if (shown)
        scan.release();
    // Switches to the last tab.
    ui_->tabWidget->setCurrentIndex(ui_->tabWidget->count() - 1);
    offerUpdateIfNewer();
    applyAnalysisAvailability(sensorType);
    addRecentFile(path);
}

std::optional<QwtInterval> MainWindow::plotInterval() const
{
    if (!ui_->DisplayPlot->hasIntervalSelection())
        return std::nullopt;
    return ui_->DisplayPlot->selectedInterval();
}

namespace {

// The CSV export of a whole scan, or of the samples inside an interval.
ScanFileTask::File exportOf(const QString& fileName, const std::optional<QwtInterval>& interval)
{
    // Without an interval the whole scan is written. With one, its bounds travel in the file
    // entry.
    if (!interval)
        return {ScanFileTask::WriteCsv, fileName};
    return {ScanFileTask::WriteInterval, fileName, interval->minValue(), interval->maxValue()};
}

} // namespace

void MainWindow::saveSelectedScan()
{
    BaseScan* scan = selectedScan();
    if (!scan)
        return;
    // Scans that complete while the dialogs are open must not push it out.
    const ScanInUse inUse(*scanHandler_, scan);
    // Empty when the dialog is cancelled, and nothing is written then.
    const QString datPath = askForScanFile(QStringLiteral("Save File As"));
    if (datPath.isEmpty())
        return;
    // Set before the write finishes, so the next dialog proposes names from this path.
    savePath_ = datPath;
    saveScan(*scan, datPath, plotInterval());
}

QString MainWindow::askForScanFile(const QString& caption)
{
    const QString chosen = ReplaceQuestion::askForSaveFile(
        this, caption, ScanFileNames::proposedScanFile(savePath_), dataFilter, nullptr,
        &ScanFileNames::savedFiles, QueuedWriteQuestion::writesOf(fileTasks_));
    // Normalises the typed name through ScanFileNames::scanFile.
    return chosen.isEmpty() ? QString() : ScanFileNames::scanFile(chosen);
}

void MainWindow::saveScan(BaseScan& scan, const QString& datPath, const std::optional<QwtInterval>& interval)
{
    // The scan file comes first and the companion second. finishSaving depends on this order:
    // filesDone() > 0 means the scan file is written, and front() names it.
    std::vector<ScanFileTask::File> files{{ScanFileTask::WriteDat, datPath},
                                          exportOf(ScanFileNames::companionOf(datPath), interval)};
    fileTasks_->add(ScanFileTask::write(scan, std::move(files), applicationVersionString, displaySettings_),
                    [this, &scan, interval](ScanFileTask& task) { finishSaving(scan, task, interval); });
}

void MainWindow::finishSaving(BaseScan& scan, const ScanFileTask& task,
                              const std::optional<QwtInterval>& interval)
{
    // Any written file means the scan file reached disk. The scan then takes that path even if the
    // companion failed.
    if (task.filesDone() > 0) {
        const QString datPath = task.files().front().name;
        scan.markSavedAs(datPath);
        savePath_ = datPath;
        if (selectedScan() == &scan)
            showSavedState(scan);
    }
    if (task.outcome() != ScanFileTask::Done) {
        // No file done means the scan file failed, so a retry rewrites both files under the new
        // name. Otherwise only the companion CSV is written again.
        const bool scanFileFailed = task.filesDone() == 0;
        retryOrReport(task, [&](const QString& fileName) {
            if (scanFileFailed)
                saveScan(scan, fileName, interval);
            else
                saveCompanion(scan, fileName);
        });
    }
    saveSettings();
}

void MainWindow::saveCompanion(BaseScan& scan, const QString& fileName)
{
    auto task = ScanFileTask::write(scan, {{ScanFileTask::WriteCsv, fileName}}, applicationVersionString,
                                    displaySettings_);
    fileTasks_->add(std::move(task),
                    [this, &scan](ScanFileTask& written) { finishCompanion(scan, written); });
}

void MainWindow::finishCompanion(BaseScan& scan, const ScanFileTask& task)
{
    if (task.outcome() != ScanFileTask::Done)
        retryOrReport(task, [&](const QString& fileName) { saveCompanion(scan, fileName); });
}

// The export covers the plot's interval selection when there is one.
void MainWindow::exportSelectedScanToCSV()
{
    BaseScan* scan = selectedScan();
    if (!scan)
        return;
    // Scans that complete while the dialogs are open must not push it out.
    const ScanInUse inUse(*scanHandler_, scan);
    const std::optional<QwtInterval> interval = plotInterval();
    // Bounds are shown with six significant digits. For example, 0.1234567 appears as 0.123457.
    const QString caption = interval ? QStringLiteral("Export  [%1s to %2s] to CSV")
                                           .arg(QString::number(interval->minValue(), 'g', 6),
                                                QString::number(interval->maxValue(), 'g', 6))
                                     : QStringLiteral("Export Data to CSV");
    const QString chosen = ReplaceQuestion::askForSaveFile(
        this, caption, ScanFileNames::proposedExportFile(savePath_), csvFilter, nullptr,
        [](const QString& name) { return QStringList{ScanFileNames::exportFile(name)}; },
        QueuedWriteQuestion::writesOf(fileTasks_));
    if (chosen.isEmpty())
        return;
    const QString target = ScanFileNames::exportFile(chosen);
    savePath_ = target;
    exportScan(*scan, exportOf(target, interval));
}

void MainWindow::exportScan(BaseScan& scan, const ScanFileTask::File& file)
{
    fileTasks_->add(ScanFileTask::write(scan, {file}, applicationVersionString, displaySettings_),
                    [this, &scan](ScanFileTask& task) { finishExporting(scan, task); });
}

void MainWindow::finishExporting(BaseScan& scan, const ScanFileTask& task)
{
    // Success remembers the CSV path for the next proposal. A failure goes through retryOrReport.
    if (task.outcome() == ScanFileTask::Done)
        savePath_ = task.file().name;
    else
        retryOrReport(task, [&](const QString& fileName) {
            exportScan(scan, {ScanFileTask::WriteCsv, fileName});
        });
    saveSettings();
}

void MainWindow::retryOrReport(const ScanFileTask& task, const std::function<void(const QString&)>& retry)
{
    // A cancelled write ends silently.
    if (task.outcome() == ScanFileTask::Cancelled)
        return;
    // Scans that complete while the prompt is open must not push out the
    // scan it asks about before its retry is queued.
    const ScanInUse inUse(*scanHandler_, task.scan());
    const ScanFileTask::File& failed = task.file();
    // A file that could not be created may go elsewhere; the interval
    // export has never asked for another name.
    if (task.outcome() == ScanFileTask::CannotOpen && failed.kind != ScanFileTask::WriteInterval) {
        const bool scanFile = failed.kind == ScanFileTask::WriteDat;
        const QString caption =
            scanFile ? QStringLiteral("Re-enter File name") : QStringLiteral("ReEnter File name");
        const QString filter =
            scanFile ? QStringLiteral("data file (*.dat)") : QStringLiteral("comma separated value (*.csv)");
        // Replacement checks cover the files the new name would produce, plus writes still queued.
        WindowFileNamePrompt prompt(
            scanFile ? ReplaceQuestion::FilesOf(&ScanFileNames::savedFiles)
                     : [](const QString& typed) { return QStringList{ScanFileNames::exportFile(typed)}; },
            QueuedWriteQuestion::writesOf(fileTasks_));
        const QString answer = prompt.askForNewFileName(failed.name, caption, filter);
        const QString retried = answer.isEmpty() ? QString()
                                : scanFile       ? ScanFileNames::scanFile(answer)
                                                 : ScanFileNames::exportFile(answer);
        if (!retried.isEmpty()) {
            retry(retried);
            return;
        }
    }
    showNotWritten(failed.name);
}

QList<BaseScan*> MainWindow::listedScans() const
{
    // Top-level rows carrying a scan, in tree order.
    QList<BaseScan*> scans;
    const QTreeWidget* tree = ui_->DisplayListTree;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (auto* scan = static_cast<BaseScan*>(tree->topLevelItem(i)->data(0, ScanRole).value<void*>()))
            scans.append(scan);
    return scans;
}

void MainWindow::forgetReplacedSaves(const BaseScan* writer, int kind, const QString& fileName)
{
    for (BaseScan* listed : listedScans()) {
        // Only scans that count as saved, and whose saved file is the one just written, are
        // affected.
        if (listed->unsavedData || !ScanFileNames::isSameFile(listed->savedFile(), fileName))
            continue;
        // Its own scan file stays its own unless a later write replaces it.
        const bool ownScanFile = listed == writer && kind == ScanFileTask::WriteDat;
        if (ownScanFile && !fileTasks_->isWritingFile(fileName, listed))
            continue;
        // The scan counts as unsaved again, and the file it lost is recorded for
        // userAgreesToLoseScans.
        listed->unsavedData = true;
        lostFiles_.append({listed, fileName});
        if (selectedScan() == listed)
            showSavedState(*listed);
    }
}

bool MainWindow::userAgreesToLoseScans()
{
    // Named as their rows read, which keep the name they were listed under.
    QHash<const BaseScan*, QString> rows;
    const QTreeWidget* tree = ui_->DisplayListTree;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = tree->topLevelItem(i);
        // The rows' visible text is used as each scan's name in the message.
        rows.insert(static_cast<const BaseScan*>(row->data(0, ScanRole).value<void*>()), row->text(0));
    }
    QStringList lost;
    // The newest first: a scan is named with the last file it lost.
    for (auto it = lostFiles_.crbegin(); it != lostFiles_.crend(); ++it) {
        // A null scan here is skipped by the check below.
        const BaseScan* scan = it->scan.data();
        // Saved again or removed (Remove asked); each scan once.
        if (!scan || !scan->unsavedData || !rows.contains(scan))
            continue;
        // take removes the scan from rows. For example, scan S losing a.dat and then b.dat is
        // listed once, as "S (was in b.dat)".
        lost.append(
            QStringLiteral("%1 (was in %2)").arg(rows.take(scan), QDir::toNativeSeparators(it->file)));
    }
    return userAgreesToLose(
        QStringLiteral(
            "A later save replaced the file these scans were saved to; their data are in no file now:"),
        lost);
}

bool MainWindow::userAgreesToLose(const QString& why, const QStringList& scans)
{
    // Nothing lost means no question and a yes.
    if (scans.isEmpty())
        return true;
    // No is the default answer.
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Quvix"),
        QStringLiteral("%1\n%2\n\nClose and lose them?").arg(why, scans.join(QLatin1Char('\n'))),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void MainWindow::addRecentFile(const QString& path)
{
    QSettings settings;
    QStringList files = settings.value(recentFilesKey).toStringList();
    // The path moves to the front without duplicates. For example, [a, b, c] plus b gives [b, a,
    // c], then the list is trimmed to maxRecentFiles_.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > maxRecentFiles_)
        files.removeLast();
    settings.setValue(recentFilesKey, files);
    updateRecentFileActions();
}

void MainWindow::updateRecentFileActions()
{
    const QStringList files = QSettings().value(recentFilesKey).toStringList();
    const int shown = std::min<int>(files.size(), maxRecentFiles_);
    // Actions past the stored count are hidden. Shown ones carry the full path in their data for
    // openRecent.
    for (int i = 0; i < recentFileActions_.size(); ++i) {
        QAction* action = recentFileActions_[i];
        if (i < shown) {
            action->setText(QFileInfo(files[i]).fileName());
            action->setData(files[i]);
        }
        action->setVisible(i < shown);
    }
}
