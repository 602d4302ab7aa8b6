// The waveform's CSV export under a user locale that names days and months
// in its own language: this program runs with LC_ALL set to German.

#include "views/waveform.h"

#include "support/scriptedquestions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

TEST(WaveFormUnderAUserLocale, TheCsvDateLineIsTheSameInEveryLocale)
{
    if (QLocale::system().language() != QLocale::German)
        GTEST_SKIP() << "locale de_DE.UTF-8 is not generated here (scripts/install-deps.sh makes it)";
    QTemporaryDir folder;
    waveForm view;
    ScriptedQuestions questions;
    const QString path = folder.filePath(QStringLiteral("points.csv"));
    questions.choose(path);
    view.exportCSV();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString dateLine = QString::fromUtf8(file.readLine()).trimmed();
    const QRegularExpression cForm(QStringLiteral("^Date:(Mon|Tue|Wed|Thu|Fri|Sat|Sun) "
                                                  "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                                  "\\d{1,2} \\d\\d:\\d\\d:\\d\\d \\d{4}$"));
    EXPECT_TRUE(cForm.match(dateLine).hasMatch()) << dateLine.toStdString();
}

} // namespace
