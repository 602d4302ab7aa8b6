#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class BaseScan;
class CsvColumnOptions;
class FileNameClaims;

// Recordings whose autosave failed when the system ended the program (a
// log-out, a shut-down), when nobody can be asked where to save them: each
// is written into a folder of the user's own data, whatever folder its
// autosave named, and the files are named in the window at the next start.
// GUI thread.
class UnsavedRecordings
{
public:
    // "unsaved" in the program's folder of the user's data
    // (~/.local/share/Quorvane/Quvix/unsaved on Linux).
    static QString folder();
    // Writes each scan into folder() under its autosave name pattern (its
    // ".dat" file and companion, as an autosave does) and notes the files
    // written for the next start. Gives the ".dat" files written; a scan
    // that could not be written there either is logged.
    static QStringList keep(const QList<BaseScan*>& scans, const CsvColumnOptions* options,
                            FileNameClaims* claims);
    // The files kept at the last end and not named since; they are
    // forgotten here, so that they are named once.
    static QStringList takeKeptAtLastEnd();
};
