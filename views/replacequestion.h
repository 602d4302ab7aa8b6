#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The question a save asks before it replaces a file. The save dialog asks
// about the name chosen when that file is on disk, but not about the names
// the program writes instead of it or beside it (an ending added, a scan
// file's CSV companion), nor about a file that a queued or running write
// will produce, which is not on disk yet. This asks the one question such a
// save still needs, as the dialog asks it, with No as the default.
// GUI thread only.
class ReplaceQuestion
{
public:
    // Whether the program's file work is writing this file, or will.
    using WriteUnderWay = std::function<bool(const QString& fileName)>;
    // The files a save writes for the name chosen in the dialog.
    using FilesOf = std::function<QStringList(const QString& chosen)>;

    // True when the save may write `files` (the file it is named after
    // first) for the name `chosen`: none is being written (`underWay`, when
    // given) and none is on disk but the chosen one, which the dialog asked
    // about, or the chosen one is the first and the dialog's answer covers
    // the rest; or the user agrees to replace the first that is. False when
    // the user declines.
    static bool mayReplace(QWidget* parent, const QString& caption, const QString& chosen,
                           const QStringList& files, const WriteUnderWay& underWay);

    // The save dialog, shown again on the name given for as long as the user
    // declines to replace a file its save writes, as the dialog does for its
    // own question. A name that leaves a file it writes with nothing before
    // its ending (a hidden file) is refused as one that cannot be created:
    // the warning, then the dialog again as "Re-enter File name". The name
    // chosen; empty when cancelled.
    static QString askForSaveFile(QWidget* parent, const QString& caption, const QString& start,
                                  const QString& filters, QString* selectedFilter, const FilesOf& filesOf,
                                  const WriteUnderWay& underWay);
};
