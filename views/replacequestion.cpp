#include "views/replacequestion.h"

#include "views/userquestions.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace {

bool agreesToReplace(QWidget* parent, const QString& caption, const QString& text, const QString& file)
{
    const auto answer = QMessageBox::warning(parent, caption, text.arg(QDir::toNativeSeparators(file)),
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

// A folder under the name is not replaced: the write fails and says so.
bool isFileOnDisk(const QString& name)
{
    const QFileInfo file(name);
    return file.exists() && !file.isDir();
}

} // namespace

bool ReplaceQuestion::mayReplace(QWidget* parent, const QString& caption, const QString& chosen,
                                 const QStringList& files, const WriteUnderWay& underWay)
{
    for (const QString& file : files)
        if (underWay && underWay(file))
            return agreesToReplace(parent, caption,
                                   QStringLiteral("%1 is being written.\nDo you want to replace it?"), file);
    // Where the dialog asked about a file this save writes, its answer was
    // for the save: the companion beside it goes with it.
    if (files.contains(chosen) && isFileOnDisk(chosen))
        return true;
    for (const QString& file : files)
        if (isFileOnDisk(file))
            return agreesToReplace(parent, caption,
                                   QStringLiteral("%1 already exists.\nDo you want to replace it?"), file);
    return true;
}

QString ReplaceQuestion::askForSaveFile(QWidget* parent, const QString& caption, const QString& start,
                                        const QString& filters, QString* selectedFilter,
                                        const FilesOf& filesOf, const WriteUnderWay& underWay)
{
    QString folder = start;
    while (true) {
        const QString chosen = UserQuestions::saveFileName(parent, caption, folder, filters, selectedFilter);
        if (chosen.isEmpty() || mayReplace(parent, caption, chosen, filesOf(chosen), underWay))
            return chosen;
        folder = chosen;
    }
}
