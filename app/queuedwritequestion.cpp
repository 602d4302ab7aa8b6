/*
 * Asks before replacing a file that the task queue is still writing.
 */
#include "app/queuedwritequestion.h"

#include "app/filetaskqueue.h"

#include <QDir>
#include <QMessageBox>

bool QueuedWriteQuestion::mayReplace(QWidget* parent, const FileTaskQueue& tasks, const QStringList& files,
                                     const QString& caption)
{
    for (const QString& file : files) {
        if (!tasks.isWritingFile(file))
            continue;
        const auto answer =
            QMessageBox::warning(parent, caption,
                                 QStringLiteral("%1 is being written.\nDo you want to replace it?")
                                     .arg(QDir::toNativeSeparators(file)),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Only the first such file is asked about, its answer decides for the whole list, and the
        // default button is No.
        return answer == QMessageBox::Yes;
    }
    return true;
}
