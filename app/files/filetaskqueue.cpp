/*
 * Runs scan file tasks one at a time from a first-in, first-out queue. add() queues an entry
 * holding the task, its callback and, for writes, a claim on its file names; startNext() then
 * moves the front entry into m_running and starts it. When a task ends, taskEnded() takes its
 * result on this thread, announces the files it wrote, frees scans no longer written and starts
 * the next task, emitting idle() once the queue is empty. A timer refreshes a progress dialog that
 * appears only after 300 ms of busy time. finish() stops everything for good.
 */
#include "app/files/filetaskqueue.h"

#include "scans/basescan.h"
#include "scans/scanfilenames.h"
#include "scans/scanfiletask.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Work shorter than this ends without a dialog flashing up.
constexpr int progressDelayMs = 300;
// Each tick calls showProgress() while a task runs.
constexpr int progressIntervalMs = 100;
// Dialog range: a task fraction of 0.4567 becomes lround(456.7) = 457.
constexpr int progressSteps = 1000;

QString describe(const ScanFileTask::File& file)
{
    // Only the file name is shown, without its folder.
    const QString name = QFileInfo(file.name).fileName();
    switch (file.kind) {
    case ScanFileTask::ReadDat:
        return QStringLiteral("Loading %1").arg(name);
    case ScanFileTask::WriteDat:
        return QStringLiteral("Saving %1").arg(name);
    case ScanFileTask::WriteCsv:
    case ScanFileTask::WriteInterval:
        break;
    }
    // CSV and interval writes, and any kind not listed above, are shown as an export.
    return QStringLiteral("Exporting %1").arg(name);
}

// A write of a scan that still records starts only once the scan has ended.
QString describe(const ScanFileTask& task)
{
    const QString doing = describe(task.file());
    if (!task.isWaitingForScan())
        return doing;
    return QStringLiteral("%1 once its scan has ended").arg(doing);
}

} // namespace

FileTaskQueue::FileTaskQueue(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    m_progressTimer.setInterval(progressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &FileTaskQueue::showProgress);
}

FileTaskQueue::~FileTaskQueue()
{
    finish();
}

void FileTaskQueue::add(std::unique_ptr<ScanFileTask> task, Finished finished)
{
    // After finish(), a new task is destroyed here without running, and its callback is never
    // called.
    if (m_finished)
        return;
    FileNameClaims::Claim claim;
    // Reads produce no files, so only writes claim names; without a claims registry the claim
    // stays default-constructed.
    if (m_claims && !task->isRead()) {
        QStringList files;
        for (const ScanFileTask::File& file : task->files())
            files.append(file.name);
        claim = m_claims->claim(files);
    }
    // The claim lives in the entry, so it lasts exactly as long as the entry does.
    m_queued.push_back({std::move(task), std::move(finished), std::move(claim)});
    // The task starts at once if nothing runs or is ending; otherwise it waits its turn.
    startNext();
}

bool FileTaskQueue::isIdle() const
{
    // m_ending counts as busy, so the queue is not idle while a result callback still runs.
    return !m_running.task && m_queued.empty() && !m_ending;
}

bool FileTaskQueue::anyTask(const std::function<bool(const ScanFileTask&)>& holds) const
{
    if (m_running.task && holds(*m_running.task))
        return true;
    if (m_ending && holds(*m_ending))
        return true;
    // Checked in order: the running task, the one being ended, then the queue; stops at the first
    // match.
    return std::any_of(m_queued.begin(), m_queued.end(), [&](const Entry& e) { return holds(*e.task); });
}

bool FileTaskQueue::isReading(const QString& fileName) const
{
    return anyTask([&](const ScanFileTask& t) { return t.isRead() && t.file().name == fileName; });
}

bool FileTaskQueue::isWriting(const BaseScan* scan) const
{
    return anyTask([&](const ScanFileTask& t) { return t.scan() == scan; });
}

bool FileTaskQueue::isWriting() const
{
    return anyTask([](const ScanFileTask& t) { return !t.isRead(); });
}

bool FileTaskQueue::isWritingFile(const QString& fileName, const BaseScan* ownScan) const
{
    const auto writes = [&](const ScanFileTask& task) {
        if (task.isRead())
            return false;
        return std::any_of(task.files().begin(), task.files().end(), [&](const ScanFileTask::File& file) {
            const bool ownScanFile = task.scan() == ownScan && file.kind == ScanFileTask::WriteDat;
            return !ownScanFile && ScanFileNames::isSameFile(file.name, fileName);
        });
    };
    // Unlike anyTask(), m_ending is not checked: a task whose result is being taken no longer
    // counts as writing its files.
    if (m_running.task && writes(*m_running.task))
        return true;
    return std::any_of(m_queued.begin(), m_queued.end(), [&](const Entry& e) { return writes(*e.task); });
}

void FileTaskQueue::dropReads()
{
    // Erase-remove keeps the writes in their order; a dropped read's callback is never called.
    m_queued.erase(
        std::remove_if(m_queued.begin(), m_queued.end(), [](const Entry& e) { return e.task->isRead(); }),
        m_queued.end());
    // The running read is only cancelled, not removed: it still ends through taskEnded(), and its
    // callback sees it cancelled.
    if (m_running.task && m_running.task->isRead())
        m_running.task->cancel();
}

void FileTaskQueue::deleteWhenWritten(BaseScan* scan)
{
    // Such a scan waits in m_scansToDelete, and deleteWrittenScans() frees it after a later task
    // ends.
    if (isWriting(scan))
        m_scansToDelete.push_back(scan);
    else
        delete scan;
}

void FileTaskQueue::deleteWrittenScans()
{
    // Scans still being written go first; the rest, from `written` on, are deleted and erased. For
    // example, [A writing, B, C writing] becomes [A, C | B], and only B is deleted.
    const auto written = std::stable_partition(m_scansToDelete.begin(), m_scansToDelete.end(),
                                               [this](BaseScan* scan) { return isWriting(scan); });
    std::for_each(written, m_scansToDelete.end(), [](BaseScan* scan) { delete scan; });
    m_scansToDelete.erase(written, m_scansToDelete.end());
}

void FileTaskQueue::startNext()
{
    // Only one task runs at a time, and none starts while a result is being taken or after
    // finish().
    if (m_finished || m_running.task || m_ending)
        return;
    if (m_queued.empty()) {
        // The dialog goes and the busy clock resets, so the next batch again waits 300 ms before a
        // dialog appears.
        endProgress();
        emit idle();
        return;
    }
    m_running = std::move(m_queued.front());
    m_queued.pop_front();
    // The clock keeps running across back-to-back tasks, so a chain of short tasks still shows a
    // dialog once their total time passes the delay.
    if (!m_busySince.isValid())
        m_busySince.start();
    m_running.task->start(this, [this] { taskEnded(); });
    m_progressTimer.start();
    // An immediate update, so a dialog already shown names the new file without waiting for a
    // tick.
    showProgress();
}

void FileTaskQueue::taskEnded()
{
    if (m_finished || !m_running.task)
        return;
    // m_running is cleared before the callback runs; tasks the callback queues stay queued,
    // because startNext() returns while m_ending is set.
    Entry ended = std::move(m_running);
    m_running = {};
    // Waits for the task to be fully done before its result is used on this thread.
    ended.task->wait();
    // The result may ask the user (message boxes run their own event loop):
    // the next task waits for it, so results come one after the other, and
    // the progress of the task that ended does not stand beside them. Its
    // scan counts as written until then, as the result may still use it.
    if (m_dialog)
        m_dialog->hide();
    m_ending = ended.task.get();
    if (ended.finished)
        ended.finished(*ended.task);
    // Files are announced after the callback, with m_ending still set, so their scan is not yet
    // deleted.
    announceWrittenFiles(*ended.task);
    m_ending = nullptr;
    ended.task.reset();
    // No list holds the ended task any more, so its scan is freed unless another task writes it.
    deleteWrittenScans();
    startNext();
}

void FileTaskQueue::announceWrittenFiles(const ScanFileTask& task)
{
    if (task.isRead())
        return;
    // Only files counted as done are announced, capped at the list size: with 3 files and
    // filesDone() 5, files 0 to 2 are announced; with filesDone() 1, only file 0.
    const int written = std::min<int>(task.filesDone(), static_cast<int>(task.files().size()));
    for (int i = 0; i < written; ++i) {
        const ScanFileTask::File& file = task.files()[static_cast<size_t>(i)];
        emit fileWritten(task.scan(), file.kind, file.name);
    }
}

void FileTaskQueue::cancelRunning()
{
    if (m_running.task)
        m_running.task->cancel();
}

void FileTaskQueue::showProgress()
{
    // A cancelled task gets no more updates.
    if (!m_running.task || m_running.task->isCancelled())
        return;
    const ScanFileTask& task = *m_running.task;
    if (!m_dialog) {
        // Until the busy clock passes the delay, each tick returns here without a dialog.
        if (m_busySince.elapsed() < progressDelayMs)
            return;
        // Parented to the window; as a QPointer, m_dialog reads null if the window deletes the
        // dialog.
        m_dialog = new QProgressDialog(m_window);
        m_dialog->setWindowTitle(m_window->windowTitle());
        m_dialog->setCancelButtonText(QStringLiteral("Cancel"));
        m_dialog->setRange(0, progressSteps);
        // With auto close and auto reset off, the dialog stays up even at its maximum until
        // endProgress() deletes it.
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        // Cancel, Escape and the dialog's close button all stop the task.
        connect(m_dialog, &QProgressDialog::canceled, this, &FileTaskQueue::cancelRunning);
        connect(m_dialog, &QDialog::rejected, this, &FileTaskQueue::cancelRunning);
    }
    m_dialog->setLabelText(describe(task));
    // Shown again after taskEnded() hid it for the previous task's result.
    if (m_dialog->isHidden())
        m_dialog->show();
    m_dialog->setValue(static_cast<int>(std::lround(task.fraction() * progressSteps)));
}

void FileTaskQueue::endProgress()
{
    m_progressTimer.stop();
    m_busySince.invalidate();
    delete m_dialog;
    m_dialog = nullptr;
}

void FileTaskQueue::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    endProgress();
    if (m_running.task) {
        // Reads are cancelled but still waited for, and a running write is waited for to its end;
        // neither gets its callback or file announcements.
        if (m_running.task->isRead())
            m_running.task->cancel();
        m_running.task->wait();
        m_running = {};
    }
    for (Entry& entry : m_queued)
        if (!entry.task->isRead())
            entry.task->run();
    m_queued.clear();
    // No task remains, so every scan that was handed over is deleted now.
    for (BaseScan* scan : m_scansToDelete)
        delete scan;
    m_scansToDelete.clear();
}
