/*
 * Writes scans into a folder under the user's data location and records the paths written in
 * settings, where takeKeptAtLastEnd() reads and removes them.
 */
#include "app/files/unsavedrecordings.h"

#include "scans/basescan.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString settingsGroup = QStringLiteral("UnsavedRecordings");
const QString keptKey = QStringLiteral("keptAtEnd");

} // namespace

QString UnsavedRecordings::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/unsaved");
}

QStringList UnsavedRecordings::keep(const QList<BaseScan*>& scans, const CsvColumnOptions* options,
                                    FileNameClaims* claims)
{
    QStringList written;
    // With no scans, nothing is written and the settings are left untouched.
    if (scans.isEmpty())
        return written;
    const QString target = folder();
    QDir().mkpath(target);
    for (BaseScan* scan : scans) {
        // Each scan's autosave target is moved to the folder, keeping its own name pattern.
        scan->setAutosaveTarget(target, scan->autosavePattern);
        // A failure is logged by the autosave itself.
        const QString datPath = BaseScan::autosave(scan, options, nullptr, claims);
        // An empty path means the autosave failed, so that scan is left out.
        if (!datPath.isEmpty())
            written.append(datPath);
    }
    QSettings settings;
    settings.beginGroup(settingsGroup);
    // Appended to paths that earlier ends noted and that have not yet been taken.
    settings.setValue(keptKey, settings.value(keptKey).toStringList() + written);
    settings.endGroup();
    // The process ends right after.
    settings.sync();
    return written;
}

QStringList UnsavedRecordings::takeKeptAtLastEnd()
{
    QSettings settings;
    settings.beginGroup(settingsGroup);
    const QStringList kept = settings.value(keptKey).toStringList();
    // Removed as soon as it is read, so a later call gives an empty list.
    settings.remove(keptKey);
    return kept;
}
