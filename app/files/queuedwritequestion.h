#pragma once

#include "views/replacequestion.h"

class FileTaskQueue;

// The window's file work as the saves' questions see it: a file that a
// queued or running write will produce is not on disk yet, so the save
// dialogs cannot see it; the saves ask about it, naming it as being
// written, so that two saves never cross unasked. GUI thread only.
class QueuedWriteQuestion
{
public:
    // Whether `tasks` write a file; never once they are gone, nor without
    // them (null).
    static ReplaceQuestion::WriteUnderWay writesOf(const FileTaskQueue* tasks);
};
