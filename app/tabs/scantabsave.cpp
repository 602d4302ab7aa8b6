// The scan tab's Save File and the write of a scan that reached its data
// limit: the files are written on the window's file work while the tab goes
// on, and Save File is offered by one rule (isSaveOffered) wherever the
// tab's scans change.

#include "app/tabs/scantab.h"

#include "app/dialogs/displaysettings.h"
#include "app/files/filetaskqueue.h"
#include "app/files/queuedwritequestion.h"
#include "app/files/windowfilenameprompt.h"
#include "scans/processvalues.h"
#include "scans/scanfilenames.h"
#include "scans/scanfiletask.h"
#include "scans/scanhandler.h"
#include "scans/scanhold.h"
#include "scans/scaninuse.h"
#include "scans/scanlog.h"
#include "ui_scantab.h"
#include "views/replacequestion.h"
#include "views/smithchartdialog.h"
#include "views/waveform.h"

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <memory>

// An autosaving scan was saved by the scan handler already, or, where its
// autosave failed, is listed there unsaved with its data until the user saves
// it; any other is written here, as its only copy. The data are freed only
// once written.
void scanTab::saveDataLimitScan(BaseScan& scan)
{
    if (scan.autosaveEnabled) {
        if (!scan.unsavedData)
            freeWrittenScan(scan);
        return;
    }
    scan.setAutosaveTarget(QString(), QStringLiteral("data_limit_file"));
    // Another program may write its own scan at its limit into the same
    // folder: the files are made here first, under a name where neither was.
    auto reserved = std::make_shared<FileReservation>();
    scan.reserveAutosaveFiles(*reserved, &ScanHandler::getInstance()->fileNameClaims());
    writeFiles(scan, scan.autosavePath, &scanTab::finishDataLimitSave, std::move(reserved));
}

void scanTab::finishDataLimitSave(BaseScan& scan, const ScanFileTask& task)
{
    if (task.filesDone() > 0)
        scan.markSavedAs(task.files().front().name);
    if (task.outcome() != ScanFileTask::Done) {
        const QString reason = task.outcome() == ScanFileTask::Cancelled
                                   ? QStringLiteral("the save was cancelled")
                                   : BaseScan::writeFailureReason(task.file().name);
        // Nobody may be looking when the limit is reached: the log keeps the trace.
        scanLog(QStringLiteral("Autosave of %1 to %2 failed: %3")
                    .arg(scan.name(), task.files().front().name, reason));
        if (task.filesDone() == 0) {
            QMessageBox::warning(
                nullptr, QStringLiteral("Data Size Limit Reached"),
                QStringLiteral("The scan could not be saved (%1). Its data are kept: save it "
                               "before starting a new one.")
                    .arg(reason));
            return;
        }
    }
    freeWrittenScan(scan);
}

void scanTab::freeWrittenScan(BaseScan& scan)
{
    scan.clearData();
    // The curves of a scan started since then stay.
    if (m_currentScan == &scan)
        removeAllCurves();
    // Written: its memory goes with it once the handler lets it go.
    if (m_heldScan == &scan)
        releaseCurrentScan();
}

void scanTab::setFileTasks(FileTaskQueue* tasks)
{
    m_fileTasks = tasks;
    m_waveWindow->setWritesUnderWay(QueuedWriteQuestion::writesOf(tasks));
    m_smithDialog->setWritesUnderWay(QueuedWriteQuestion::writesOf(tasks));
}

void scanTab::saveScan()
{
    BaseScan* scan = m_currentScan;
    if (!isSaveOffered()) {
        refreshSaveButton();
        return;
    }
    // Listed in the data display, it must not be pushed out there by scans
    // that complete while the dialogs are open.
    const ScanInUse inUse(*ScanHandler::getInstance(), scan);
    const QString chosen = ReplaceQuestion::askForSaveFile(
        this, QStringLiteral("Save File As"), scan->filePath, QStringLiteral("Data (*.dat)"), nullptr,
        &ScanFileNames::savedFiles, QueuedWriteQuestion::writesOf(m_fileTasks));
    if (chosen.isEmpty())
        return;
    writeFiles(*scan, ScanFileNames::scanFile(chosen), &scanTab::finishSaving);
}

void scanTab::writeFiles(BaseScan& scan, const QString& datName, FinishWriting finish,
                         std::shared_ptr<FileReservation> reserved)
{
    // Named after the file the scan goes to, which a retry may have changed.
    std::vector<ScanFileTask::File> files{{ScanFileTask::WriteDat, datName},
                                          {ScanFileTask::WriteCsv, ScanFileNames::companionOf(datName)}};
    auto task = ScanFileTask::write(scan, std::move(files), applicationVersionString, m_displaySettings);
    // The tab may let the scan go, or another become current, while it is
    // written: the hold keeps a scan the handler does not keep until then.
    auto hold = std::make_shared<const ScanHold>(*ScanHandler::getInstance(), &scan);
    m_scansBeingSaved.push_back(&scan);
    refreshSaveButton();
    runFileTask(std::move(task), [tab = QPointer<scanTab>(this), &scan, hold, finish,
                                  reserved](ScanFileTask& written) {
        if (reserved) {
            for (int i = 0; i < written.filesDone(); ++i)
                reserved->markWritten(written.files()[static_cast<size_t>(i)].name);
            reserved->release();
        }
        if (!tab)
            return;
        auto& saving = tab->m_scansBeingSaved;
        saving.erase(std::find(saving.begin(), saving.end(), &scan));
        (tab.data()->*finish)(scan, written);
        tab->refreshSaveButton();
    });
}

void scanTab::runFileTask(std::unique_ptr<ScanFileTask> task, std::function<void(ScanFileTask&)> finished)
{
    if (m_fileTasks) {
        m_fileTasks->add(std::move(task), std::move(finished));
        return;
    }
    task->run();
    finished(*task);
}

void scanTab::finishSaving(BaseScan& scan, const ScanFileTask& task)
{
    const QString datName = task.files().front().name;
    if (task.filesDone() > 0)
        scan.markSavedAs(datName);
    if (task.outcome() == ScanFileTask::Done) {
        scan.filePath = datName;
        // Written: a scan the handler does not keep may go now.
        if (m_heldScan == &scan)
            releaseCurrentScan();
    } else if (task.filesDone() > 0) {
        // Its data are not all where the user asked for them.
        scan.unsavedData = true;
        if (task.outcome() != ScanFileTask::Cancelled)
            QMessageBox::warning(
                this, QStringLiteral("Save File As"),
                QStringLiteral("The CSV export could not be written to %1.").arg(task.file().name));
    } else {
        retryOrWarn(scan, task);
    }
}

void scanTab::retryOrWarn(BaseScan& scan, const ScanFileTask& task)
{
    if (task.outcome() == ScanFileTask::Cancelled)
        return;
    const QString failed = task.file().name;
    if (task.outcome() == ScanFileTask::CannotOpen) {
        // Scans that complete while the prompt is open must not push it out
        // before its retry is queued.
        const ScanInUse inUse(*ScanHandler::getInstance(), &scan);
        WindowFileNamePrompt prompt(&ScanFileNames::savedFiles, QueuedWriteQuestion::writesOf(m_fileTasks));
        const QString answer = prompt.askForNewFileName(failed, QStringLiteral("Re-enter File name"),
                                                        QStringLiteral("data file (*.dat)"));
        if (!answer.isEmpty()) {
            writeFiles(scan, ScanFileNames::scanFile(answer), &scanTab::finishSaving);
            return;
        }
    }
    QMessageBox::warning(this, QStringLiteral("Save File As"),
                         QStringLiteral("The scan could not be written to %1.").arg(failed));
}

bool scanTab::isBeingSaved(const BaseScan* scan) const
{
    return std::find(m_scansBeingSaved.begin(), m_scansBeingSaved.end(), scan) != m_scansBeingSaved.end();
}

bool scanTab::isSaveOffered() const
{
    // A recording scan's file would miss what it records next, and a file
    // already being written of it is not asked for twice. An auto-start
    // scan stopped while it waited holds no event to save.
    return m_currentScan && !m_scanRunning && m_currentScan->isFinished() && !isBeingSaved(m_currentScan) &&
           !m_currentScan->endedWaitingForTrigger();
}

void scanTab::refreshSaveButton()
{
    m_form->saveScan->setEnabled(isSaveOffered());
}
