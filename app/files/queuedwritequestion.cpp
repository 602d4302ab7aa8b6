/*
 * Wraps the queue in a replace-question callback; the QPointer makes it answer false once the
 * queue is destroyed.
 */
#include "app/files/queuedwritequestion.h"

#include "app/files/filetaskqueue.h"

#include <QPointer>

ReplaceQuestion::WriteUnderWay QueuedWriteQuestion::writesOf(const FileTaskQueue* tasks)
{
    return [queue = QPointer<const FileTaskQueue>(tasks)](const QString& fileName) {
        return queue && queue->isWritingFile(fileName);
    };
}
