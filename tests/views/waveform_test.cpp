// The waveform view over scans of known harmonics: its selectors, what it
// draws at a picked time and live, and its image and CSV exports.

#include "views/waveform.h"

#include "chartscans.h"
#include "support/messageboxanswer.h"
#include "support/scriptedquestions.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QTemporaryDir>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <cmath>

using charttest::chartScan;

namespace {

// Two samples, 1 ms apart, of 13.56 MHz (10 V, 1 A) and 7.5 MHz (2 V, 0.5 A);
// the second sample doubles every magnitude.
charttest::ChartScan twoFrequencyScan(const QString& name, const QString& serial = QStringLiteral("A123"))
{
    // The empty fourth argument is left out of the live test's role here. The serial defaults to
    // A123.
    return chartScan(name, {13.56, 7.5}, {{{{10.0, 1.0}}, {{2.0, 0.5}}}, {{{20.0, 2.0}}, {{4.0, 1.0}}}}, {},
                     serial);
}

// One frequency, one sample and one harmonic of 10 V and 1 A.
charttest::ChartScan oneFrequencyScan(const QString& name)
{
    return chartScan(name, {13.56}, {{{{10.0, 1.0}}}});
}

// This looks a child up by object name and returns null if none matches.
template <typename T> T* child(waveForm& view, const char* name)
{
    return view.findChild<T*>(QString::fromLatin1(name));
}

// Returns the largest absolute value: {-3, 2} gives 3, and an empty vector gives 0.
double peak(const std::vector<double>& values)
{
    double highest = 0.0;
    for (double v : values)
        highest = std::max(highest, std::fabs(v));
    return highest;
}

// A file that cannot be opened gives an empty list. The trailing newline leaves an empty last
// element, so three written lines come back as four.
QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = file.readAll();
    // Lines must end in \n alone, with no carriage return.
    EXPECT_FALSE(content.contains('\r'));
    return QString::fromUtf8(content).split(QLatin1Char('\n'));
}

} // namespace

TEST(WaveForm, SelectorsFollowTheScansAndFrequencies)
{
    waveForm view;
    auto two = twoFrequencyScan(QStringLiteral("two"));
    auto one = oneFrequencyScan(QStringLiteral("one"));
    auto* scans = child<QComboBox>(view, "scanSelector");
    auto* frequencies = child<QComboBox>(view, "frequencySelector");
    auto* combined = child<QCheckBox>(view, "combinedFrequencyCheckBox");

    // A null pointer and a repeated scan are both ignored, which leaves one entry.
    view.addScan(nullptr);
    view.addScan(one.scan.get());
    view.addScan(one.scan.get());
    EXPECT_EQ(scans->count(), 1);
    // With a single scan there is nothing to choose, so the scan selector and its label stay
    // hidden.
    EXPECT_TRUE(scans->isHidden());
    EXPECT_TRUE(child<QLabel>(view, "scanLabel")->isHidden());
    EXPECT_EQ(frequencies->count(), 1);
    // With a single frequency, the frequency selector and the combined box are hidden.
    EXPECT_TRUE(frequencies->isHidden());
    EXPECT_TRUE(combined->isHidden());
    // Drawn at once, at the last picked time (0).
    EXPECT_EQ(view.samples().timeNs.size(), 1000u);

    view.addScan(two.scan.get());
    EXPECT_FALSE(scans->isHidden());
    EXPECT_FALSE(child<QLabel>(view, "scanLabel")->isHidden());
    // Choosing the two-frequency scan fills the frequency list, with each entry prefixed by "F".
    scans->setCurrentIndex(1);
    ASSERT_EQ(frequencies->count(), 2);
    EXPECT_EQ(frequencies->itemText(0), QStringLiteral("F13.56 MHz"));
    EXPECT_EQ(frequencies->itemText(1), QStringLiteral("F7.5 MHz"));
    EXPECT_FALSE(frequencies->isHidden());
    EXPECT_FALSE(combined->isHidden());

    // Removing a scan leaves one, so the scan selector hides again.
    view.removeScan(one.scan.get());
    EXPECT_TRUE(scans->isHidden());
    EXPECT_TRUE(child<QLabel>(view, "scanLabel")->isHidden());
    EXPECT_EQ(view.scans(), QList<BaseScan*>{two.scan.get()});

    // A scan deleted elsewhere drops out.
    two.scan.reset();
    // The scan destroyed outside the view is gone from scans() without removeScan being called.
    EXPECT_TRUE(view.scans().isEmpty());

    view.clear();
    EXPECT_EQ(scans->count(), 0);
    EXPECT_EQ(frequencies->count(), 0);
    EXPECT_TRUE(frequencies->isHidden());
}

// The frequency choice shows only while a scan of more than one frequency is chosen. Adding a sole
// scan chooses it at once.
TEST(WaveForm, TheFrequencyChoiceShowsOnlyWhileAScanOfSeveralFrequenciesIsChosen)
{
    waveForm view;
    auto two = twoFrequencyScan(QStringLiteral("two"));
    auto one = oneFrequencyScan(QStringLiteral("one"));
    auto* frequencies = child<QComboBox>(view, "frequencySelector");
    auto* combined = child<QCheckBox>(view, "combinedFrequencyCheckBox");
    const auto choiceHidden = [&] { return frequencies->isHidden() && combined->isHidden(); };
    EXPECT_TRUE(choiceHidden());

    view.addScan(one.scan.get());
    EXPECT_TRUE(choiceHidden());
    view.addScan(two.scan.get());
    child<QComboBox>(view, "scanSelector")->setCurrentIndex(1);
    EXPECT_FALSE(frequencies->isHidden());
    EXPECT_FALSE(combined->isHidden());
    combined->setChecked(true);

    // No scan chosen any more: nothing to choose, and the box keeps its tick.
    view.clear();
    EXPECT_TRUE(choiceHidden());
    EXPECT_TRUE(combined->isChecked());
    view.addScan(two.scan.get());
    EXPECT_FALSE(choiceHidden());
    // Removing the chosen scan hides the choice and empties the frequency list.
    view.removeScan(two.scan.get());
    EXPECT_TRUE(choiceHidden());
    EXPECT_EQ(frequencies->count(), 0);
}

TEST(WaveForm, PlotAxesAndCurves)
{
    waveForm view;
    auto* plot = child<QwtPlot>(view, "plot");
    EXPECT_EQ(plot->axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Time (ns)"));
    EXPECT_EQ(plot->axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Voltage (Volts)"));
    EXPECT_EQ(plot->axisTitle(QwtPlot::yLeft).color(), QColor(Qt::blue));
    EXPECT_EQ(plot->axisTitle(QwtPlot::yRight).text(), QStringLiteral("Current (Amps)"));
    EXPECT_EQ(plot->axisTitle(QwtPlot::yRight).color(), QColor(Qt::red));
    EXPECT_TRUE(plot->axisEnabled(QwtPlot::yRight));
    // The voltage curve comes first and the current curve second. Each is tied to its own y axis
    // and colour.
    const QwtPlotItemList curves = plot->itemList(QwtPlotItem::Rtti_PlotCurve);
    ASSERT_EQ(curves.size(), 2);
    auto* voltage = static_cast<QwtPlotCurve*>(curves[0]);
    auto* current = static_cast<QwtPlotCurve*>(curves[1]);
    EXPECT_EQ(voltage->title().text(), QStringLiteral("Voltage"));
    EXPECT_EQ(voltage->pen().color(), QColor(Qt::blue));
    EXPECT_EQ(voltage->yAxis(), QwtPlot::yLeft);
    EXPECT_EQ(current->title().text(), QStringLiteral("Current"));
    EXPECT_EQ(current->pen().color(), QColor(Qt::red));
    EXPECT_EQ(current->yAxis(), QwtPlot::yRight);
    EXPECT_EQ(plot->itemList(QwtPlotItem::Rtti_PlotGrid).size(), 1);
}

TEST(WaveForm, DrawsTheChosenChannelOrTheSumAtThePickedTime)
{
    waveForm view;
    auto scan = twoFrequencyScan(QStringLiteral("two"), QStringLiteral("SN-77"));
    view.addScan(scan.scan.get());
    auto* plot = child<QwtPlot>(view, "plot");

    // x = 0 picks the first sample. The point is kept exactly as given, y included.
    view.updateTimePosition(QPointF(0.0, 3.0));
    // A magnitude of 10 is drawn as a sine with amplitude 10·√2 ≈ 14.14.
    EXPECT_NEAR(peak(view.samples().voltage), 10.0 * std::sqrt(2.0), 0.01);
    // The time axis spans two periods: 2000 / 13.56 ≈ 147.49 ns.
    EXPECT_NEAR(view.samples().timeNs.back(), 2000.0 / 13.56, 0.01);
    EXPECT_EQ(plot->axisScaleDiv(QwtPlot::xBottom).upperBound(), view.samples().timeNs.back());
    EXPECT_EQ(view.serialNumber(), QStringLiteral("SN-77"));
    EXPECT_EQ(view.lastTimePosition(), QPointF(0.0, 3.0));

    // The second sample, at the second channel: its own period.
    view.updateTimePosition(QPointF(0.0007, 0.0));
    child<QComboBox>(view, "frequencySelector")->setCurrentIndex(1);
    // The second sample's 7.5 MHz channel is 4 V, which peaks at about 5.66 over 2000 / 7.5 ≈
    // 266.67 ns.
    EXPECT_NEAR(peak(view.samples().voltage), 4.0 * std::sqrt(2.0), 0.01);
    EXPECT_NEAR(view.samples().timeNs.back(), 2000.0 / 7.5, 0.01);

    // Both channels added, over channel 0's period.
    child<QCheckBox>(view, "combinedFrequencyCheckBox")->click();
    EXPECT_NEAR(view.samples().timeNs.back(), 2000.0 / 13.56, 0.01);
    EXPECT_GT(peak(view.samples().voltage), 20.0 * std::sqrt(2.0));
    EXPECT_LE(peak(view.samples().voltage), 24.0 * std::sqrt(2.0) + 1e-9);

    auto* curve = dynamic_cast<QwtPlotCurve*>(plot->itemList(QwtPlotItem::Rtti_PlotCurve).value(0));
    ASSERT_NE(curve, nullptr);
    // Every drawing has 1000 points.
    EXPECT_EQ(curve->dataSize(), 1000u);
}

// The second sample is the newest. It measures 13.56 MHz on channel 0 and 0 MHz on channel 1.
TEST(WaveForm, LiveDrawingTakesTheNewestSample)
{
    waveForm view;
    auto scan = chartScan(QStringLiteral("live"), {13.56, 2.0},
                          {{{{10.0, 1.0}}, {{5.0, 0.5}}}, {{{30.0, 3.0}}, {{5.0, 0.5}}}}, {13.56, 0.0});
    view.addScan(scan.scan.get());
    view.updateLatest();
    EXPECT_NEAR(peak(view.samples().voltage), 30.0 * std::sqrt(2.0), 0.01);
    // Live drawing moves the picked time to the newest sample's time, 0.001.
    EXPECT_DOUBLE_EQ(view.lastTimePosition().x(), 0.001);

    // Combined live: the channel measuring 0 MHz adds nothing.
    child<QCheckBox>(view, "combinedFrequencyCheckBox")->setChecked(true);
    view.updateLatest();
    EXPECT_NEAR(peak(view.samples().voltage), 30.0 * std::sqrt(2.0), 0.01);

    // One channel measuring 0 MHz is drawn at 1 MHz over its nominal period.
    child<QCheckBox>(view, "combinedFrequencyCheckBox")->setChecked(false);
    child<QComboBox>(view, "frequencySelector")->setCurrentIndex(1);
    view.updateLatest();
    // The span comes from channel 1's nominal 2 MHz: 2000 / 2.0 = 1000 ns.
    EXPECT_NEAR(view.samples().timeNs.back(), 1000.0, 1e-9);
    EXPECT_NEAR(peak(view.samples().voltage), 5.0 * std::sqrt(2.0), 0.01);
}

// A nominal frequency of 0 falls back to a 2000 ns span, the same as 1 MHz, and no time becomes
// infinite.
TEST(WaveForm, ATimeBaseOfZeroGivesFiniteTimes)
{
    waveForm view;
    auto scan = chartScan(QStringLiteral("zero"), {0.0}, {{{{10.0, 1.0}}}});
    view.addScan(scan.scan.get());
    view.updateTimePosition(QPointF(0.0, 0.0));
    ASSERT_EQ(view.samples().timeNs.size(), 1000u);
    EXPECT_NEAR(view.samples().timeNs.back(), 2000.0, 1e-9);
    for (double t : view.samples().timeNs)
        ASSERT_TRUE(std::isfinite(t));
}

// With no scan, the export still writes the date line, an empty serial and the header. The second
// export writes one row per drawn point, in the order time, current, voltage.
TEST(WaveForm, CsvExportWritesTheDrawnPoints)
{
    QTemporaryDir folder;
    waveForm view;
    ScriptedQuestions questions;
    const QString before = folder.filePath(QStringLiteral("before.csv"));
    questions.choose(before);
    view.exportCSV();
    ASSERT_EQ(questions.asked.size(), 1);
    EXPECT_EQ(questions.asked[0].kind, UserQuestions::Kind::SaveFile);
    EXPECT_EQ(questions.asked[0].caption, QStringLiteral("Enter CSV file name"));
    EXPECT_EQ(questions.asked[0].start, QStringLiteral("./"));
    EXPECT_EQ(questions.asked[0].filters, QStringLiteral("CSV (*.csv)"));
    QStringList lines = fileLines(before);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Date:")));
    // The date part must be present and not empty.
    EXPECT_GT(lines[0].size(), 10);
    EXPECT_EQ(lines[1], QStringLiteral("Serial Number: "));
    EXPECT_EQ(lines[2], QStringLiteral("Time;Current;Voltage"));
    EXPECT_EQ(lines[3], QString());

    // 1 MHz at 10 V and 2 A gives a 2000 ns span.
    auto scan = chartScan(QStringLiteral("one"), {1.0}, {{{{10.0, 2.0}}}}, {}, QStringLiteral("SN-5"));
    view.addScan(scan.scan.get());
    const QString after = folder.filePath(QStringLiteral("after.csv"));
    questions.choose(after);
    view.exportCSV();
    lines = fileLines(after);
    // Three header lines, 1000 rows and an empty element after the final newline give 1004.
    ASSERT_EQ(lines.size(), 1004);
    EXPECT_EQ(lines[1], QStringLiteral("Serial Number: SN-5"));
    // Point 250 of 1000 at 1 MHz: a quarter of the way through 2 µs.
    EXPECT_EQ(lines[3 + 249], QStringLiteral("500;%1;%2")
                                  .arg(QString::number(view.samples().current[249], 'g', 6),
                                       QString::number(view.samples().voltage[249], 'g', 6)));
    // The last row is at 2000 ns. The current is 2·√2 and the voltage 10·√2, each printed to six
    // significant digits.
    EXPECT_EQ(lines[3 + 999], QStringLiteral("2000;2.82843;14.1421"));
    EXPECT_EQ(lines[1003], QString());

    // Cancelled: nothing is written.
    view.exportCSV();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

// A folder that does not exist cannot be opened. The message is informational, and nothing is
// created.
TEST(WaveForm, CsvExportToAnUnopenableFileSaysSo)
{
    QTemporaryDir folder;
    waveForm view;
    ScriptedQuestions questions;
    questions.choose(folder.filePath(QStringLiteral("missing/points.csv")));
    MessageBoxAnswers answers({QMessageBox::Ok});
    view.exportCSV();
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_EQ(answers.seen()[0].title, QStringLiteral("Unable to open file"));
    EXPECT_EQ(answers.seen()[0].icon, QMessageBox::Information);
    EXPECT_FALSE(answers.seen()[0].text.isEmpty());
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("missing/points.csv"))));
}

TEST(WaveForm, CsvExportNamesABareFileAndSaysWhenTheWriteFails)
{
    QTemporaryDir folder;
    waveForm view;
    auto scan = chartScan(QStringLiteral("one"), {1.0}, {{{{10.0, 2.0}}}}, {}, QStringLiteral("SN-5"));
    view.addScan(scan.scan.get());
    ScriptedQuestions questions;

    // A name with no suffix gets ".csv", and no file is written under the bare name.
    questions.choose(folder.filePath(QStringLiteral("points")));
    view.exportCSV();
    EXPECT_EQ(fileLines(folder.filePath(QStringLiteral("points.csv"))).size(), 1004);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("points"))));

    // A file that opens but takes nothing: the user is told, not left to
    // find an empty export later.
    const QString full = folder.filePath(QStringLiteral("full.csv"));
    // On Linux, /dev/full opens for writing but every write fails, so the failed write must be
    // reported.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), full));
    questions.choose(full);
    MessageBoxAnswers answers({QMessageBox::Ok});
    view.exportCSV();
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_EQ(answers.seen()[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(answers.seen()[0].text.contains(QStringLiteral("full.csv")));
}

// The fixed size gives the plot a definite width for the image-size check.
TEST(WaveForm, ImageExportWritesThePlotAndNamesABareFile)
{
    QTemporaryDir folder;
    waveForm view;
    ScriptedQuestions questions;
    view.resize(549, 270);
    auto scan = twoFrequencyScan(QStringLiteral("two"));
    view.addScan(scan.scan.get());

    struct Case {
        QString answer;
        QString filter;
        QString written;
        QByteArray format;
    };
    // A typed suffix is kept. A bare name takes the filter's suffix, the leading-space " JPG"
    // filter gives .jpg, and no filter gives .png.
    const std::vector<Case> cases{
        {QStringLiteral("plot.png"), QStringLiteral("PNG (*.png)"), QStringLiteral("plot.png"), "png"},
        {QStringLiteral("bare"), QStringLiteral("PNG (*.png)"), QStringLiteral("bare.png"), "png"},
        {QStringLiteral("photo"), QStringLiteral(" JPG (*.jpg)"), QStringLiteral("photo.jpg"), "jpeg"},
        {QStringLiteral("nofilter"), QString(), QStringLiteral("nofilter.png"), "png"},
    };
    for (const Case& c : cases) {
        questions.choose(folder.filePath(c.answer), c.filter);
        view.exportImage();
        QImageReader reader(folder.filePath(c.written));
        EXPECT_EQ(reader.format(), c.format) << c.written.toStdString();
        const QImage image = reader.read();
        EXPECT_FALSE(image.isNull()) << c.written.toStdString();
        // The widget's pixels as millimetres at 85 dpi.
        const QwtPlot* plot = child<QwtPlot>(view, "plot");
        // For example, a plot 500 px wide would give 500 / 25.4 × 85 ≈ 1673 px.
        EXPECT_EQ(image.width(), qRound(plot->width() / 25.4 * 85.0)) << c.written.toStdString();
    }
    ASSERT_FALSE(questions.asked.isEmpty());
    EXPECT_EQ(questions.asked[0].caption, QStringLiteral("Enter image name"));
    EXPECT_EQ(questions.asked[0].start, QStringLiteral("./"));
    EXPECT_EQ(questions.asked[0].filters, QStringLiteral("PNG (*.png);; JPG (*.jpg)"));
}

// The fields are whether to export an image, the name typed, the file expected, whether it exists
// beforehand, the answer given and the expected question text.
struct ReplaceCase {
    const char* name;
    bool image;
    const char* typed;
    const char* written;
    bool onDisk; // the written file is there before; else the file work writes it
    QMessageBox::StandardButton answer;
    const char* question;
};

class WaveFormReplace : public ::testing::TestWithParam<ReplaceCase>
{
};

// An export asks before it replaces a file the dialog did not ask about
// (the name typed without its ending) or one the window's file work will
// write, with No as the default; declined, the dialog comes again and the
// file keeps what it held.
TEST_P(WaveFormReplace, AsksBeforeReplacingAFileTheDialogDidNotAskAbout)
{
    const ReplaceCase& c = GetParam();
    QTemporaryDir folder;
    waveForm view;
    view.resize(549, 270);
    const QString written = folder.filePath(QString::fromLatin1(c.written));
    // The file is either already on disk holding "kept", or the predicate marks it as being
    // written.
    if (c.onDisk) {
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    } else {
        view.setWritesUnderWay([written](const QString& name) { return name == written; });
    }
    ScriptedQuestions questions; // declined: the dialog again, then cancelled
    // The PNG filter is passed for the CSV export as well. The typed name alone decides which file
    // is meant.
    questions.choose(folder.filePath(QString::fromLatin1(c.typed)), QStringLiteral("PNG (*.png)"));
    MessageBoxAnswers answers({c.answer});
    if (c.image)
        view.exportImage();
    else
        view.exportCSV();
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_EQ(answers.seen()[0].text, QString::fromUtf8(c.question).arg(written));
    EXPECT_EQ(answers.seen()[0].defaultButton, QMessageBox::No);
    const bool declined = c.answer == QMessageBox::No;
    EXPECT_EQ(questions.asked.size(), declined ? 2 : 1);
    QFile file(written);
    // A declined write to a file that was only being written leaves nothing on disk.
    if (declined && !c.onDisk) {
        EXPECT_FALSE(file.exists());
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file still holds "kept" exactly when the replace was declined. Otherwise the export
    // overwrote it.
    EXPECT_EQ(file.readAll() == "kept", declined);
}

// In each question, %1 stands for the full path of the file.
const char* const alreadyThere = "%1 already exists.\nDo you want to replace it?";
const char* const beingWritten = "%1 is being written.\nDo you want to replace it?";
// The cases cover both exports: an existing file reached by adding the suffix, and a file being
// written, each both replaced and declined, except that the image being written is only declined.
INSTANTIATE_TEST_SUITE_P(Exports, WaveFormReplace,
                         ::testing::Values(ReplaceCase{"CsvEndingAddedReplaced", false, "points",
                                                       "points.csv", true, QMessageBox::Yes, alreadyThere},
                                           ReplaceCase{"CsvEndingAddedDeclined", false, "points",
                                                       "points.csv", true, QMessageBox::No, alreadyThere},
                                           ReplaceCase{"CsvBeingWrittenDeclined", false, "points.csv",
                                                       "points.csv", false, QMessageBox::No, beingWritten},
                                           ReplaceCase{"CsvBeingWrittenReplaced", false, "points.csv",
                                                       "points.csv", false, QMessageBox::Yes, beingWritten},
                                           ReplaceCase{"ImageEndingAddedReplaced", true, "plot", "plot.png",
                                                       true, QMessageBox::Yes, alreadyThere},
                                           ReplaceCase{"ImageEndingAddedDeclined", true, "plot", "plot.png",
                                                       true, QMessageBox::No, alreadyThere},
                                           ReplaceCase{"ImageBeingWrittenDeclined", true, "plot.png",
                                                       "plot.png", false, QMessageBox::No, beingWritten}),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) {
                             return std::string(info.param.name);
                         });

// A name with nothing before its ending would be a hidden file no listing
// shows: it is asked for again at the re-enter prompt, as every save does.
TEST(WaveForm, AnExportNameWithoutBaseIsAskedForAgain)
{
    // The fields are the export kind, the name without a base, the name typed at the re-enter
    // prompt, and the only file expected afterwards.
    struct Case {
        bool image;
        const char* typed;
        const char* retyped;
        const char* written;
    };
    const Case cases[] = {{true, ".png", "plot", "plot.png"}, {false, ".csv", "points", "points.csv"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QTemporaryDir folder;
        waveForm view;
        view.resize(549, 270);
        ScriptedQuestions questions;
        questions.choose(folder.filePath(QString::fromLatin1(c.typed)), QStringLiteral("PNG (*.png)"))
            .choose(folder.filePath(QString::fromLatin1(c.retyped)), QStringLiteral("PNG (*.png)"));
        MessageBoxAnswers answers({QMessageBox::Ok});
        if (c.image)
            view.exportImage();
        else
            view.exportCSV();
        ASSERT_EQ(questions.asked.size(), 2);
        EXPECT_EQ(questions.asked[1].caption, QStringLiteral("Re-enter File name"));
        ASSERT_EQ(answers.seen().size(), 1);
        EXPECT_EQ(answers.seen()[0].title, QStringLiteral("Unable to create file"));
        // Hidden files are listed too, so a file named only by its suffix would show up.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QString::fromLatin1(c.written)});
    }
}

// A missing folder leaves no image, and the warning names the file.
TEST(WaveForm, ImageExportWarnsWhenNothingWasWritten)
{
    QTemporaryDir folder;
    waveForm view;
    ScriptedQuestions questions;
    view.resize(549, 270);
    questions.choose(folder.filePath(QStringLiteral("missing/plot.png")), QStringLiteral("PNG (*.png)"));
    MessageBoxAnswers answers({QMessageBox::Ok});
    view.exportImage();
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_EQ(answers.seen()[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(answers.seen()[0].text.contains(QStringLiteral("plot.png")));

    // Cancelled: nothing asked beyond the name, nothing shown.
    MessageBoxAnswers none({});
    view.exportImage();
    EXPECT_TRUE(none.seen().isEmpty());
}
