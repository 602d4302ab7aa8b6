#pragma once

#include <QString>
#include <QStringList>

class FileTaskQueue;
class QWidget;

// The save dialogs ask about a file on disk before replacing it; a file that
// a queued or running write will produce is not on disk yet, so they cannot
// see it. This asks the same question about such a file, naming it as being
// written, so that two saves never cross unasked. GUI thread only.
class QueuedWriteQuestion
{
public:
    // True when none of `files` is being written, or the user agrees to
    // replace the first that is; false when the user declines.
    static bool mayReplace(QWidget* parent, const FileTaskQueue& tasks, const QStringList& files,
                           const QString& caption);
};
