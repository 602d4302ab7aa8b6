#pragma once

#include "scans/filenameprompt.h"
#include "views/replacequestion.h"

// The writers' retry prompt for the windows of the shell: the warning box,
// then the save dialog asked where the windows ask all their file
// questions (UserQuestions), so every save path retries alike. GUI thread
// (off it, the base gives up without a dialog).
class WindowFileNamePrompt : public DialogFileNamePrompt
{
public:
    WindowFileNamePrompt() = default;
    // The retry of a save that writes `filesOf` the name chosen: as the save
    // did, it asks before replacing a file the dialog did not ask about or
    // one that `underWay` writes.
    WindowFileNamePrompt(ReplaceQuestion::FilesOf filesOf, ReplaceQuestion::WriteUnderWay underWay);

protected:
    QString chooseFileName(const QString& fileName, const QString& caption, const QString& filter) override;

private:
    ReplaceQuestion::FilesOf m_filesOf;
    ReplaceQuestion::WriteUnderWay m_writesUnderWay;
};
