#include "app/files/queuedwritequestion.h"

#include "app/files/filetaskqueue.h"

#include <QPointer>

bool QueuedWriteQuestion::mayReplace(QWidget* parent, const FileTaskQueue& tasks, const QString& chosen,
                                     const QStringList& files, const QString& caption)
{
    return ReplaceQuestion::mayReplace(parent, caption, chosen, files, writesOf(&tasks));
}

ReplaceQuestion::WriteUnderWay QueuedWriteQuestion::writesOf(const FileTaskQueue* tasks)
{
    return [queue = QPointer<const FileTaskQueue>(tasks)](const QString& fileName) {
        return queue && queue->isWritingFile(fileName);
    };
}
