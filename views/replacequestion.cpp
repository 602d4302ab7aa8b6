#include "views/replacequestion.h"

#include "scans/filenameprompt.h"
#include "scans/scanfilenames.h"
#include "views/userquestions.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>

namespace {

// The writers' prompt for a name that cannot be written, its dialog asked
// where every save dialog is asked.
class ReenterPrompt : public DialogFileNamePrompt
{
public:
    ReenterPrompt(QWidget* parent, QString* selectedFilter)
        : m_parent(parent)
        , m_selectedFilter(selectedFilter)
    {
    }

protected:
    QString chooseFileName(const QString& fileName, const QString& caption, const QString& filter) override
    {
        return UserQuestions::saveFileName(m_parent, caption, fileName, filter, m_selectedFilter);
    }

private:
    QWidget* m_parent;
    QString* m_selectedFilter;
};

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
    // The dialog asked about the chosen file. Where that is the file the save
    // is named after, its answer was for the save: the companion beside it
    // goes with it. A name that becomes the companion leaves the scan file
    // unasked.
    const bool dialogAskedForAll = !files.isEmpty() && files.first() == chosen && isFileOnDisk(chosen);
    if (dialogAskedForAll)
        return true;
    for (const QString& file : files)
        if (file != chosen && isFileOnDisk(file))
            return agreesToReplace(parent, caption,
                                   QStringLiteral("%1 already exists.\nDo you want to replace it?"), file);
    return true;
}

QString ReplaceQuestion::askForSaveFile(QWidget* parent, const QString& caption, const QString& start,
                                        const QString& filters, QString* selectedFilter,
                                        const FilesOf& filesOf, const WriteUnderWay& underWay)
{
    QString chosen = UserQuestions::saveFileName(parent, caption, start, filters, selectedFilter);
    while (!chosen.isEmpty()) {
        const QStringList files = filesOf(chosen);
        // A file no listing shows is refused as one that cannot be created.
        if (!std::all_of(files.begin(), files.end(), &ScanFileNames::hasBaseName)) {
            chosen = ReenterPrompt(parent, selectedFilter)
                         .askForNewFileName(chosen, QStringLiteral("Re-enter File name"), filters);
            continue;
        }
        if (mayReplace(parent, caption, chosen, files, underWay))
            return chosen;
        chosen = UserQuestions::saveFileName(parent, caption, chosen, filters, selectedFilter);
    }
    return chosen;
}
