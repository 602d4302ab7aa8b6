// The window's numbers under a user locale whose separators differ from the
// C form: this program runs with LC_ALL set to German. After the program's
// start-up step, what the edits, the plot axes and the meters write is in
// one form, and numbers older versions kept in the user's form still read.

#include "app/dialogs/displaysettings.h"
#include "app/qstringprinter.h"
#include "app/startupsteps.h"
#include "app/tabs/metertext.h"
#include "app/tabs/timeresolvedscantab.h"

#include "scans/parameternames.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QLocale>
#include <QSettings>

#include <qwt_plot.h>
#include <qwt_scale_draw.h>

namespace {

class NumberFormUnderAUserLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QLocale::system().language() != QLocale::German)
            GTEST_SKIP() << "locale de_DE.UTF-8 is not generated here (scripts/install-deps.sh makes it)";
        QSettings().remove(QStringLiteral("Settings"));
        startupsteps::useCNumberForm();
    }

    void TearDown() override { QSettings().remove(QStringLiteral("Settings")); }
};

TEST_F(NumberFormUnderAUserLocale, TheEditsAxesAndMetersWriteOneForm)
{
    DisplaySettings displaySettings;
    timeResolvedScanTab tab(&displaySettings);
    const timeResolvedScanTab::Controls& controls = tab.controls();
    controls.pulseFrequency->setText(QStringLiteral("0"));
    tab.pulseTimeChanged();
    EXPECT_EQ(controls.pulseFrequency->text(), QStringLiteral("0.005"));
    EXPECT_EQ(tab.plot().axisScaleDraw(QwtPlot::yLeft)->label(1000.5).text(), QStringLiteral("1000.5"));
    EXPECT_TRUE(meterValueText(Voltage, 1234.5).startsWith(QStringLiteral("1234.50 ")));
}

TEST_F(NumberFormUnderAUserLocale, NumbersKeptInTheUserFormAreShownInTheWindowForm)
{
    QSettings().setValue(QStringLiteral("Settings/m_pulseTime"), QStringLiteral("0,25"));
    QSettings().setValue(QStringLiteral("Settings/m_levelValue"), QStringLiteral("40,5"));
    DisplaySettings displaySettings;
    timeResolvedScanTab tab(&displaySettings);
    EXPECT_EQ(tab.controls().pulseFrequency->text(), QStringLiteral("0.25"));
    EXPECT_EQ(tab.controls().level->text(), QStringLiteral("40.5"));
}

} // namespace
