/*
 * Chooses the save dialog for a retry: the plain one when there is no files-of function, otherwise
 * the one that asks before replacing listed or in-progress files.
 */
#include "app/files/windowfilenameprompt.h"

#include "views/userquestions.h"

WindowFileNamePrompt::WindowFileNamePrompt(ReplaceQuestion::FilesOf filesOf,
                                           ReplaceQuestion::WriteUnderWay underWay)
    : m_filesOf(std::move(filesOf))
    , m_writesUnderWay(std::move(underWay))
{
}

QString WindowFileNamePrompt::chooseFileName(const QString& fileName, const QString& caption,
                                             const QString& filter)
{
    // A default-constructed prompt has no filesOf, so the check for writes under way is not used
    // either.
    if (!m_filesOf)
        return UserQuestions::saveFileName(nullptr, caption, fileName, filter);
    return ReplaceQuestion::askForSaveFile(nullptr, caption, fileName, filter, nullptr, m_filesOf,
                                           m_writesUnderWay);
}
