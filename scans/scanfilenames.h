#pragma once

#include <QString>
#include <QStringList>

// The names of the files a saved scan is written to. Every save (the data
// display, the scan tabs, autosave, the writers' retry prompts) names its
// files here, so a typed name can never make the scan file and its CSV
// companion the same file. Any thread.
class ScanFileNames
{
public:
    // The name a scan file is written under: as typed when it ends in
    // ".dat" (any case), else with ".dat" added, since the Load dialog and
    // drops only offer files with that ending.
    static QString scanFile(const QString& typed);

    // The companion CSV of a scan file: same folder and name, ".csv" in
    // place of ".dat" (a name that already ends in ".csv" keeps it once).
    // Never the scan file's own path.
    static QString companionOf(const QString& scanFile);

    // The files a save under the typed name writes: the scan file, then its
    // companion.
    static QStringList savedFiles(const QString& typed);

    // The name a scan save proposes after `lastWritten` was saved or
    // exported: a scan file or a folder as it is, any other file with ".dat"
    // in place of its ending. An export's own name would give a scan file
    // whose companion is that export.
    static QString proposedScanFile(const QString& lastWritten);

    // The name a CSV export proposes after `lastWritten` was saved or
    // exported: a scan file's companion in its place, anything else (an
    // export, a folder) as it is. The scan file's own name would have the
    // export written over the scan.
    static QString proposedExportFile(const QString& lastWritten);

    // The name a CSV export is written under: ".csv" added when the typed
    // file name has no ending at all (no dot, as Qt's file dialogs judge
    // it); any ending the user gave is kept.
    static QString exportFile(const QString& typed);

    // Whether a file name has a name before its ending: "x/.dat" or
    // "x/.csv" would be a hidden file that the Load dialog and the usual
    // listings do not show, and "x/ .dat" one that no one can tell by its
    // name, as the whole name of a file without an ending that is only
    // blanks. Every save (the dialogs, the autosave name pattern) asks
    // this of the names it writes.
    static bool hasBaseName(const QString& file);

    // One spelling per file, whether or not it is on disk yet: "a/../a/cw.dat",
    // a link to its folder and the plain path give the same key. Reads the
    // file system.
    static QString fileKey(const QString& path);
    static bool isSameFile(const QString& first, const QString& second);
};
