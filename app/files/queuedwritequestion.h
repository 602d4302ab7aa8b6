#pragma once

#include "views/replacequestion.h"

#include <QString>
#include <QStringList>

class FileTaskQueue;
class QWidget;

// The window's file work as the saves' questions see it: a file that a
// queued or running write will produce is not on disk yet, so the save
// dialogs cannot see it; the saves ask about it, naming it as being
// written, so that two saves never cross unasked. GUI thread only.
class QueuedWriteQuestion
{
public:
    // True when the save of `files` for the name `chosen` in the dialog
    // needs no question (ReplaceQuestion) or the user agrees to replace the
    // file it asks about; false when the user declines.
    static bool mayReplace(QWidget* parent, const FileTaskQueue& tasks, const QString& chosen,
                           const QStringList& files, const QString& caption);
    // Whether `tasks` write a file; never once they are gone, nor without
    // them (null).
    static ReplaceQuestion::WriteUnderWay writesOf(const FileTaskQueue* tasks);
};
