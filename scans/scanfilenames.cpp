/*
 * Builds the scan file, companion CSV and proposed save names from typed or last-written paths by
 * editing their endings, matching ".dat" in any case. companionOf swaps a trailing ".dat" for
 * ".csv", and savedFiles pairs the scan file with that companion. fileKey resolves a path through
 * the file system, using the folder's canonical path plus the file name for files not yet written.
 * isSameFile compares plain strings first, then those keys.
 */
#include "scans/scanfilenames.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString datEnding = QStringLiteral(".dat");
const QString csvEnding = QStringLiteral(".csv");

} // namespace

QString ScanFileNames::scanFile(const QString& typed)
{
    return typed.endsWith(datEnding, Qt::CaseInsensitive) ? typed : typed + datEnding;
}

QString ScanFileNames::companionOf(const QString& scanFile)
{
    if (!scanFile.endsWith(datEnding, Qt::CaseInsensitive))
        return scanFile + csvEnding;
    // "run.csv.dat" gives the stem "run.csv", which is kept as it is; "run.dat" gives "run.csv".
    const QString stem = scanFile.left(scanFile.size() - datEnding.size());
    return stem.endsWith(csvEnding, Qt::CaseInsensitive) ? stem : stem + csvEnding;
}

QStringList ScanFileNames::savedFiles(const QString& typed)
{
    const QString datName = scanFile(typed);
    return {datName, companionOf(datName)};
}

QString ScanFileNames::proposedScanFile(const QString& lastWritten)
{
    const QFileInfo file(lastWritten);
    const QString name = file.fileName();
    if (name.isEmpty() || lastWritten.endsWith(datEnding, Qt::CaseInsensitive) || file.isDir())
        return lastWritten;
    const int ending = name.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0 starts a hidden name, not an ending, so ".cfg" becomes ".cfg.dat",
    // "scan.csv" becomes "scan.dat" and "notes" becomes "notes.dat".
    const int endingSize = ending > 0 ? name.size() - ending : 0;
    return lastWritten.left(lastWritten.size() - endingSize) + datEnding;
}

QString ScanFileNames::proposedExportFile(const QString& lastWritten)
{
    if (!lastWritten.endsWith(datEnding, Qt::CaseInsensitive) || QFileInfo(lastWritten).isDir())
        return lastWritten;
    return companionOf(lastWritten);
}

QString ScanFileNames::exportFile(const QString& typed)
{
    if (typed.isEmpty() || QFileInfo(typed).fileName().contains(QLatin1Char('.')))
        return typed;
    return typed + csvEnding;
}

bool ScanFileNames::hasBaseName(const QString& file)
{
    const QString name = QFileInfo(file).fileName();
    const int ending = name.lastIndexOf(QLatin1Char('.'));
    // For "x/.dat" the ending is at 0, so the name part is empty and the result is false. For "x/
    // .dat" the name part trims to empty.
    return !name.left(ending < 0 ? name.size() : ending).trimmed().isEmpty();
}

QString ScanFileNames::fileKey(const QString& path)
{
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // Not written yet: its folder stands for it.
    const QString folder = file.absoluteDir().canonicalPath();
    // If even the folder does not resolve, the cleaned absolute path is the key.
    return folder.isEmpty() ? QDir::cleanPath(file.absoluteFilePath())
                            : folder + QLatin1Char('/') + file.fileName();
}

bool ScanFileNames::isSameFile(const QString& first, const QString& second)
{
    // An empty name matches nothing, not even another empty name.
    if (first.isEmpty() || second.isEmpty())
        return false;
    return first == second || fileKey(first) == fileKey(second);
}
