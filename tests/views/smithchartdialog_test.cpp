// The Smith chart dialog over scans filled with known samples: its rows,
// lines and colours, its rebuild from the scans (also while one grows),
// its guarded scan list, workDone, and saving the chart as an image.

#include "views/smithchartdialog.h"

#include "scans/basescan.h"
#include "scans/parameternames.h"
#include "support/fakesensor.h"
#include "support/messageboxanswer.h"
#include "support/scriptedquestions.h"
#include "views/smithchartv2.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The rows of the two-scan test come out in this same order (13.56, 2, 27.12) and not sorted by
// value, so the row order follows the sensor's own list.
const QVector<double> threeFrequencies{13.56, 2.0, 27.12};

// One sample of the fake sensor's layout: per enabled frequency its
// frequency, power and per harmonic V, V phase, I, I phase.
std::vector<double> loadSample(const FakeSensor& sensor, double voltage)
{
    // Groups are appended in the sensor's frequency order, one group for each frequency that has
    // at least one harmonic selected.
    std::vector<double> sample;
    for (int i = 0; i < sensor.frequencies().size(); ++i) {
        // A count of zero or less skips the frequency entirely, so a disabled frequency adds no
        // values at all to the sample.
        const int n = sensor.selectedHarmonics()[i];
        if (n <= 0)
            continue;
        // The group opens with the frequency itself and a power of 0.
        sample.insert(sample.end(), {sensor.frequencies()[i], 0.0});
        // Each harmonic adds four values: the given voltage, a voltage phase of 0, a current of
        // 0.5 and a current phase of 20 + 5 × the frequency index. The three test frequencies
        // therefore get phases of 20, 25 and 30.
        for (int h = 0; h < n; ++h)
            sample.insert(sample.end(), {voltage, 0.0, 0.5, 20.0 + 5.0 * i});
    }
    // These two closing values are the same in every sample and follow the last group.
    sample.insert(sample.end(), {100.0, 20.0});
    return sample;
}

// Sample k carries firstVoltage + 0.01·k, so the samples differ from one another. With the default
// start and 1000 samples, the voltages run from 10.00 to 19.99.
void fill(BaseScan& scan, const FakeSensor& sensor, int samples, double firstVoltage = 10.0)
{
    for (int k = 0; k < samples; ++k) {
        std::vector<double> sample = loadSample(sensor, firstVoltage + 0.01 * k);
        // The last two arguments are the same for every sample that the tests add.
        scan.addData(sample.data(), static_cast<int>(sample.size()), 0.0, 24000);
    }
}

// The sensor is declared first, so it is destroyed after the scan that holds its raw pointer.
struct ScanOf {
    std::unique_ptr<FakeSensor> sensor;
    std::unique_ptr<BaseScan> scan;
};

// Every frequency gets exactly one harmonic. The serial is set before any sample is added, and a
// count of 0 leaves the scan with no samples.
ScanOf filledScan(const QString& serial, int samples, QVector<double> frequencies = threeFrequencies)
{
    ScanOf made;
    made.sensor = std::make_unique<FakeSensor>(frequencies, QVector<int>(frequencies.size(), 1));
    made.scan = std::make_unique<BaseScan>(made.sensor.get(), QStringLiteral("Default"));
    made.scan->serialNumber = serial;
    fill(*made.scan, *made.sensor, samples);
    return made;
}

// The chart point of one stored sample, from the scan's own series.
QPointF expectedPoint(BaseScan& scan, int record, int sample)
{
    // The record index is the frequency's position in the scan, which is also the line's position
    // within that scan's rows.
    const SeriesCopy magnitude = scan.copySeries(ImpedancePolar, record, 0, 0);
    const SeriesCopy phase = scan.copySeries(Phase, record, 0, 0);
    const double z = magnitude.values.at(static_cast<size_t>(sample));
    // The phase series is in degrees and is turned into radians here.
    const double angle = phase.values.at(static_cast<size_t>(sample)) * M_PI / 180.0;
    // The polar value becomes real and negated imaginary parts, each divided by 50, and is mapped
    // through the chart's own chartPoint so that the points compare equal in chart coordinates.
    // For example, z = 50 at 0° gives chartPoint(1, 0).
    return SmithChartV2::chartPoint(z * std::cos(angle) / 50.0, -z * std::sin(angle) / 50.0);
}

QStringList rowTexts(SmithChartDialog& dialog)
{
    // The list is found by its object name, and every row helper depends on the form providing it.
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("listWidget"));
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QColor rowForeground(SmithChartDialog& dialog, int row)
{
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("listWidget"));
    return list->item(row)->foreground().color();
}

QString sensorLabel(SmithChartDialog& dialog)
{
    return dialog.findChild<QLabel*>(QStringLiteral("sensorLabel"))->text();
}

// This covers the dialog exactly as its form builds it, before any scan is added.
TEST(SmithChartDialog, FormAsBuilt)
{
    SmithChartDialog dialog;
    EXPECT_EQ(dialog.objectName(), QStringLiteral("SmithChartDialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Smith Chart"));
    EXPECT_EQ(dialog.size(), QSize(640, 480));
    // The size hint stays at 200×200 even though the dialog starts at 640×480.
    EXPECT_EQ(dialog.sizeHint(), QSize(200, 200));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_FALSE(dialog.isVisible());

    auto* chart = dialog.findChild<SmithChartV2*>(QStringLiteral("smithchart"));
    ASSERT_NE(chart, nullptr);
    // A fresh chart already has one line. After a rebuild with no scans it has none, as the
    // deleted-scan test shows.
    EXPECT_EQ(chart->lineCount(), 1);
    EXPECT_EQ(chart->cursor().shape(), Qt::CrossCursor);
    // The sensor label is a child of the chart, not of the list or the button.
    auto* label = chart->findChild<QLabel*>(QStringLiteral("sensorLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("No Sensor Selected"));
    EXPECT_EQ(label->font().pointSize(), 16);
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->geometry(), QRect(60, 10, 271, 51));
    EXPECT_EQ(dialog.findChild<QListWidget*>(QStringLiteral("listWidget"))->maximumWidth(), 100);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("printButton"))->text(),
              QStringLiteral("Save Chart"));
    EXPECT_NE(dialog.findChild<QLayout*>(QStringLiteral("gridLayout")), nullptr);
}

// Rows and lines run scan by scan in the order the scans were added, and within each scan by
// frequency. Each row's colour is rowColour of its row index.
TEST(SmithChartDialog, TwoScansGiveOneRowAndLinePerFrequencyInRowColours)
{
    ScanOf first = filledScan(QStringLiteral("QX000001"), 20);
    ScanOf second = filledScan(QStringLiteral("QX000002"), 30);
    SmithChartDialog dialog;
    dialog.addScan(first.scan.get());
    dialog.addScan(second.scan.get());

    EXPECT_EQ(rowTexts(dialog),
              QStringList({"13.56 MHz", "2 MHz", "27.12 MHz", "13.56 MHz", "2 MHz", "27.12 MHz"}));
    const QStringList names{"Black", "SteelBlue", "DarkGreen", "Darkorchid", "Darkred", "darkslateblue"};
    ASSERT_EQ(dialog.chart()->lineCount(), 6);
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(rowForeground(dialog, row), QColor(names[row])) << row;
        EXPECT_EQ(dialog.chart()->lineColour(row), QColor(names[row])) << row;
        // Rows 0 to 2 belong to the 20-sample scan and rows 3 to 5 to the 30-sample scan.
        EXPECT_EQ(dialog.chart()->points(row).size(), row < 3 ? 20 : 30) << row;
    }
    // Row 4 is the second scan's 2 MHz record, record 1. Its last point is that record's sample
    // 29.
    EXPECT_EQ(dialog.chart()->points(4).back(), expectedPoint(*second.scan, 1, 29));
    // The label shows the serial of the last scan in the list.
    EXPECT_EQ(sensorLabel(dialog), QStringLiteral("QX000002"));
    EXPECT_TRUE(dialog.chart()->showsAllData());
    EXPECT_TRUE(dialog.chart()->showsLine());
}

TEST(SmithChartDialog, RowColoursRepeatAfterFifteenAndLinesKeepThemAll)
{
    // The 15 named colours wrap around: index 15 gives back index 0 and index 16 gives back index
    // 1.
    EXPECT_EQ(SmithChartDialog::rowColour(14), QColor("DeepPink"));
    EXPECT_EQ(SmithChartDialog::rowColour(15), QColor("Black"));
    EXPECT_EQ(SmithChartDialog::rowColour(16), QColor("SteelBlue"));

    // Six scans of three frequencies: 18 rows and lines, beyond both the 15
    // named colours and the chart's 7 defaults.
    std::vector<ScanOf> scans;
    SmithChartDialog dialog;
    for (int i = 0; i < 6; ++i) {
        // The serials run from QX000000 to QX000005.
        scans.push_back(filledScan(QStringLiteral("QX00000%1").arg(i), 3));
        dialog.addScan(scans.back().scan.get());
    }
    // Three frequencies times six scans gives 18 lines.
    ASSERT_EQ(dialog.chart()->lineCount(), 18);
    EXPECT_EQ(rowForeground(dialog, 15), QColor("Black"));
    for (int row = 0; row < 18; ++row)
        EXPECT_EQ(dialog.chart()->lineColour(row), SmithChartDialog::rowColour(row)) << row;
    // The grabbed pixmap is thrown away. Only the painting of every line, each with its colour,
    // has to complete.
    dialog.chart()->grab(); // draws all 18 lines
}

// The same pointer added twice counts as one scan and gives one set of three rows.
TEST(SmithChartDialog, SameScanTwiceKeepsOneEntry)
{
    ScanOf scan = filledScan(QStringLiteral("QX000001"), 5);
    SmithChartDialog dialog;
    dialog.addScan(scan.scan.get());
    dialog.addScan(scan.scan.get());
    EXPECT_EQ(dialog.scans().size(), 1);
    EXPECT_EQ(rowTexts(dialog).size(), 3);
}

// The limit is set before the scan is added, so it applies during the rebuild that addScan
// triggers.
TEST(SmithChartDialog, PointLimitKeepsNewestSamplesAfterRebuild)
{
    ScanOf scan = filledScan(QStringLiteral("QX000001"), 1000);
    SmithChartDialog dialog;
    dialog.smithPointsChanged(100);
    dialog.addScan(scan.scan.get());
    for (int line = 0; line < 3; ++line) {
        const QVector<QPointF> points = dialog.chart()->points(line);
        // With a limit of 100 out of 1000 samples, each line keeps samples 900 to 999, which are
        // the newest, in order.
        ASSERT_EQ(points.size(), 100);
        EXPECT_EQ(points.front(), expectedPoint(*scan.scan, line, 900));
        EXPECT_EQ(points.back(), expectedPoint(*scan.scan, line, 999));
    }
}

TEST(SmithChartDialog, RecordWithoutHarmonicsRebuildsWithEmptyLine)
{
    // The scan has one frequency and no samples yet, so its only record starts out empty.
    ScanOf scan = filledScan(QStringLiteral("QX000001"), 0, {13.56});
    {
        // The lock on the scan's mutex is held while its dataSets are changed directly.
        std::lock_guard<std::mutex> lock(scan.scan->mutex);
        // This adds a 2 MHz record. Per the comment below, it carries only frequency and power.
        scan.scan->dataSets.front()->addRecord(2.0, 0);
    }
    // The second record's group is its frequency and power only.
    for (int k = 0; k < 50; ++k) {
        // The ten values are: 13.56 and power 0, then one harmonic (10, 0, 0.5, 20), then the 2
        // MHz group with no harmonics (2.0, 0), then the closing pair 100, 20.
        std::vector<double> sample{13.56, 0.0, 10.0, 0.0, 0.5, 20.0, 2.0, 0.0, 100.0, 20.0};
        scan.scan->addData(sample.data(), static_cast<int>(sample.size()), 0.0, 24000);
    }
    // This checks that all 50 samples were accepted before the dialog reads them.
    ASSERT_EQ(scan.scan->sampleCount(0), 50);
    SmithChartDialog dialog;
    dialog.addScan(scan.scan.get());
    EXPECT_EQ(rowTexts(dialog), QStringList({"13.56 MHz", "2 MHz"}));
    EXPECT_EQ(dialog.chart()->points(0).size(), 50);
    // The record without harmonics still gets its row and its line, but the line holds no points.
    EXPECT_TRUE(dialog.chart()->points(1).isEmpty());
}

// Rebuilds copy the scan while another thread is adding to it. No line may end up with more points
// than the scan ends up holding.
TEST(SmithChartDialog, RebuildWhileScanGrowsStaysWithinCopies)
{
    ScanOf scan = filledScan(QStringLiteral("QX000001"), 100);
    SmithChartDialog dialog;
    dialog.addScan(scan.scan.get());
    // A bounded writer: an endless one outgrows the rebuilds, which copy the whole scan.
    std::atomic<bool> writing{true};
    // The writer adds 3000 more samples, each at 12 V.
    std::thread writer([&] {
        const std::vector<double> sample = loadSample(*scan.sensor, 12.0);
        for (int i = 0; i < 3000; ++i) {
            // The shared sample is const, so each call gets its own modifiable copy to pass by
            // pointer.
            std::vector<double> copy = sample;
            scan.scan->addData(copy.data(), static_cast<int>(copy.size()), 0.0, 24000);
        }
        writing = false;
    });
    // Rebuilding continues for as long as the writer runs, and at least three times even if the
    // writer finishes first.
    for (int rebuilds = 0; writing || rebuilds < 3; ++rebuilds)
        dialog.rebuild();
    writer.join();
    // After join no more samples arrive, so this is the final count: 100 at the start plus 3000
    // from the writer.
    const int held = scan.scan->sampleCount(0);
    for (int line = 0; line < 3; ++line)
        EXPECT_LE(dialog.chart()->points(line).size(), held);
}

// Destroying a scan outside the dialog removes it from scans() without any call to the dialog.
TEST(SmithChartDialog, ScanDeletedElsewhereLeavesList)
{
    ScanOf kept = filledScan(QStringLiteral("QX000001"), 5);
    ScanOf gone = filledScan(QStringLiteral("QX000002"), 5);
    SmithChartDialog dialog;
    dialog.addScan(kept.scan.get());
    dialog.addScan(gone.scan.get());
    // Resetting the unique_ptr destroys the BaseScan while the dialog still has it listed.
    gone.scan.reset();
    EXPECT_EQ(dialog.scans(), QList<BaseScan*>({kept.scan.get()}));
    // The rebuild leaves only the kept scan's three rows, and the label falls back to its serial.
    dialog.rebuild();
    EXPECT_EQ(rowTexts(dialog).size(), 3);
    EXPECT_EQ(sensorLabel(dialog), QStringLiteral("QX000001"));
    kept.scan.reset();
    dialog.rebuild();
    EXPECT_TRUE(rowTexts(dialog).isEmpty());
    // With no scans, a rebuild leaves zero lines, unlike the single line of a fresh dialog.
    EXPECT_EQ(dialog.chart()->lineCount(), 0);
    EXPECT_EQ(sensorLabel(dialog), QStringLiteral("No Sensor Selected"));
}

// clearScans reaches the same empty state as losing every scan: no rows, no lines, and the default
// label.
TEST(SmithChartDialog, ClearScansEmptiesEverything)
{
    ScanOf scan = filledScan(QStringLiteral("QX000001"), 5);
    SmithChartDialog dialog;
    dialog.addScan(scan.scan.get());
    dialog.clearScans();
    EXPECT_TRUE(dialog.scans().isEmpty());
    EXPECT_TRUE(rowTexts(dialog).isEmpty());
    EXPECT_EQ(dialog.chart()->lineCount(), 0);
    EXPECT_EQ(sensorLabel(dialog), QStringLiteral("No Sensor Selected"));
}

// Lines and rows are set up by hand here, with no scan behind them, and then fed one live point.
TEST(SmithChartDialog, LivePointsWithoutScansBlankLabelAndDropHeldPoints)
{
    SmithChartDialog dialog;
    dialog.setLineCount(2);
    dialog.addListRow(QStringLiteral("13.56 MHz"), SmithChartDialog::rowColour(0));
    dialog.setLineColour(SmithChartDialog::rowColour(1), 1);
    dialog.chart()->setHoldPoints(true);
    dialog.chart()->addHeldPoint(1.0, 0.0, 1);
    dialog.addPoint(1.0, 0.0, 1, false);
    // With no scan, a live point sets the label to an empty string, not to "No Sensor Selected".
    EXPECT_EQ(sensorLabel(dialog), QString());
    EXPECT_EQ(dialog.chart()->points(1).size(), 1);
    EXPECT_TRUE(dialog.chart()->heldPoints(1).isEmpty());
    EXPECT_EQ(dialog.chart()->lineColour(1), QColor("SteelBlue"));
    EXPECT_EQ(rowForeground(dialog, 0), QColor("Black"));
    dialog.addPoint(1.0, 0.0, 2, false); // beyond the lines: ignored
    // Index 2 is outside the two lines set up, so nothing is added anywhere.
    EXPECT_EQ(dialog.chart()->points(1).size(), 1);
}

// Each display slot passes its value straight through to the chart.
TEST(SmithChartDialog, DisplayOptionSlotsReachChart)
{
    SmithChartDialog dialog;
    dialog.simpleSmithChanged(true);
    EXPECT_TRUE(dialog.chart()->isSimpleChart());
    dialog.smithPointsChanged(250);
    EXPECT_EQ(dialog.chart()->pointLimit(), 250);
    dialog.setPointMarkers(true);
    EXPECT_TRUE(dialog.chart()->pointMarkers());
}

// workDone fires once on close and once more when the dialog is destroyed, giving a count of 1 and
// then 2.
TEST(SmithChartDialog, WorkDoneOnCloseAndOnDestruction)
{
    auto dialog = std::make_unique<SmithChartDialog>();
    int count = 0;
    QObject::connect(dialog.get(), &SmithChartDialog::workDone, [&count] { ++count; });
    dialog->show();
    dialog->close();
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(dialog->isVisible());
    dialog.reset();
    EXPECT_EQ(count, 2);
}

// An owner as the acquisition tabs are: it owns the dialog as a child and
// unchecks its form's toggle on workDone. It disconnects first when it goes,
// so the dialog's last workDone does not reach a half-destroyed owner.
class ChartOwner : public QWidget
{
public:
    // The toggle lives on the heap so that it can be gone before the child dialog is destroyed.
    ChartOwner()
        : m_toggle(std::make_unique<bool>(true))
        , m_dialog(new SmithChartDialog(this))
    {
        // chartClosed writes through m_toggle, so it must not run once the toggle has been reset.
        connect(m_dialog, &SmithChartDialog::workDone, this, &ChartOwner::chartClosed);
    }
    ~ChartOwner() override
    {
        // The destructor body runs before QWidget's destructor deletes the child dialog, and that
        // deletion emits workDone. Disconnecting here means that last signal reaches no slot.
        disconnect(m_dialog, nullptr, this, nullptr);
        // After this reset, any call to chartClosed would dereference null. Only the disconnect
        // above prevents that call.
        m_toggle.reset();
    }
    void chartClosed() { *m_toggle = false; }
    bool toggle() const { return *m_toggle; }
    SmithChartDialog* dialog() const { return m_dialog; }

private:
    std::unique_ptr<bool> m_toggle;
    // The dialog is owned by this widget as its Qt parent, so it is deleted by the base class
    // destructor, not by this class.
    SmithChartDialog* m_dialog;
};

// A close event delivered straight to the dialog unchecks the toggle. Destroying the owner then
// deletes the dialog, which the QPointer detects.
TEST(SmithChartDialog, OwnerThatDisconnectsFirstIsDestroyedWithItsDialog)
{
    auto owner = std::make_unique<ChartOwner>();
    QPointer<SmithChartDialog> dialog = owner->dialog();
    QCloseEvent close;
    // sendEvent delivers the close synchronously, so workDone has already run when the next line
    // checks the toggle.
    QCoreApplication::sendEvent(dialog, &close);
    EXPECT_FALSE(owner->toggle());
    owner.reset();
    EXPECT_TRUE(dialog.isNull());
}

} // namespace

namespace {

// This text matches the first entry of the filter list that print offers.
const QString pngFilter = QStringLiteral("PNG (*.png)");

// This is the folder that print stores after a successful save.
QString storedExportFolder()
{
    QSettings settings;
    return settings.value(QStringLiteral("Settings/exportImageDir")).toString();
}

// Tests that depend on the stored folder clear it first, so they start with nothing stored.
void forgetExportFolder()
{
    QSettings settings;
    settings.remove(QStringLiteral("Settings/exportImageDir"));
}

// A home folder of the test's own, with or without a pictures folder in it,
// for as long as it lives.
class TemporaryHome
{
public:
    // HOME is saved before it is replaced, and the destructor puts it back. The temporary folder
    // is removed only after that, when its member is destroyed.
    explicit TemporaryHome(bool withPictures)
        : m_previous(qgetenv("HOME"))
    {
        EXPECT_TRUE(m_home.isValid());
        if (withPictures)
            EXPECT_TRUE(QDir(m_home.path()).mkdir(QStringLiteral("Pictures")));
        // QStandardPaths takes the pictures location from HOME, as the save test checks against
        // this path.
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
    ~TemporaryHome() { qputenv("HOME", m_previous); }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    // The path is absolute so that it compares equal to the locations that QStandardPaths reports.
    QString path() const { return QFileInfo(m_home.path()).absoluteFilePath(); }

private:
    QByteArray m_previous;
    QTemporaryDir m_home;
};

// A name with nothing before its ending would be a hidden image no listing
// shows: it is asked for again at the re-enter prompt, as every save does.
TEST(SmithChartDialogPrint, ANameWithoutBaseIsAskedForAgain)
{
    // The first name, ".png", is refused with an Ok message box, and the second, "chart", gets the
    // PNG suffix.
    QTemporaryDir folder;
    SmithChartDialog dialog;
    ScriptedQuestions questions;
    questions.choose(folder.filePath(QStringLiteral(".png")), pngFilter)
        .choose(folder.filePath(QStringLiteral("chart")), pngFilter);
    MessageBoxAnswers answers({QMessageBox::Ok});
    dialog.print();
    ASSERT_EQ(questions.asked.size(), 2);
    EXPECT_EQ(questions.asked[1].caption, QStringLiteral("Re-enter File name"));
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_EQ(answers.seen()[0].title, QStringLiteral("Unable to create file"));
    // Hidden files are listed too, so a written ".png" would show up here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"chart.png"});
}

// With nothing stored, the first save starts in the pictures folder. Every successful save stores
// its file's folder as the start for the next save.
TEST(SmithChartDialogPrint, SavesSquareImageAndRemembersFolder)
{
    const TemporaryHome home(true);
    forgetExportFolder();
    QTemporaryDir first;
    QTemporaryDir second;
    ScanOf scan = filledScan(QStringLiteral("QX000001"), 50);
    SmithChartDialog dialog;
    dialog.addScan(scan.scan.get());
    ScriptedQuestions questions;
    questions.choose(first.filePath(QStringLiteral("chart.png")), pngFilter)
        .choose(second.filePath(QStringLiteral("next.png")), pngFilter);

    dialog.print();
    ASSERT_EQ(questions.asked.size(), 1);
    EXPECT_EQ(questions.asked[0].caption, QStringLiteral("Save as..."));
    EXPECT_EQ(questions.asked[0].start, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    EXPECT_EQ(questions.asked[0].start, home.path() + QStringLiteral("/Pictures"));
    EXPECT_EQ(questions.asked[0].filters,
              QStringLiteral("PNG (*.png);; BMP (*.bmp);;TIFF (*.tiff *.tif);; JPEG (*.jpg *.jpeg)"));
    // The saved image is a square 2048 px on each side with a white corner, whatever the dialog's
    // own size.
    const QImage saved(first.filePath(QStringLiteral("chart.png")));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(2048, 2048));
    EXPECT_EQ(saved.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(storedExportFolder(), QFileInfo(first.path()).absoluteFilePath());

    // The button runs the same print, which now starts in the folder of the first save.
    dialog.findChild<QPushButton*>(QStringLiteral("printButton"))->click();
    ASSERT_EQ(questions.asked.size(), 2);
    EXPECT_EQ(questions.asked[1].start, QFileInfo(first.path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(second.filePath(QStringLiteral("next.png"))));
    EXPECT_EQ(storedExportFolder(), QFileInfo(second.path()).absoluteFilePath());
}

// A start that does not exist would be offered as a file name in its
// parent: a pictures folder never made, or a stored folder since removed.
TEST(SmithChartDialogPrint, StartsInTheNearestFolderThatExists)
{
    // The home folder here has no Pictures folder in it.
    const TemporaryHome home(false);
    QTemporaryDir kept;
    // Two missing levels deep, so the nearest existing folder is kept itself.
    const QString gone = kept.filePath(QStringLiteral("gone/deeper"));
    const struct {
        const char* name;
        QString stored;
        QString start;
    } cases[] = {
        {"no pictures folder", QString(), home.path()},
        {"stored folder removed", gone, QFileInfo(kept.path()).absoluteFilePath()},
    };
    for (const auto& c : cases) {
        forgetExportFolder();
        if (!c.stored.isEmpty()) {
            QSettings settings;
            settings.setValue(QStringLiteral("Settings/exportImageDir"), c.stored);
        }
        SmithChartDialog dialog;
        ScriptedQuestions questions;
        // No answer is queued, so the save question comes back cancelled.
        dialog.print();
        ASSERT_EQ(questions.asked.size(), 1) << c.name;
        EXPECT_EQ(questions.asked[0].start.toStdString(), c.start.toStdString()) << c.name;
        // Cancelled: the stored folder stays as it was.
        EXPECT_EQ(storedExportFolder(), c.stored) << c.name;
    }
    // The last case stored a folder, so it is removed here for the tests that follow.
    forgetExportFolder();
}

// A stored folder that still exists is offered as it is. Cancelling writes no file and keeps that
// folder stored.
TEST(SmithChartDialogPrint, CancelKeepsStoredFolder)
{
    QTemporaryDir folder;
    {
        QSettings settings;
        settings.setValue(QStringLiteral("Settings/exportImageDir"), folder.path());
    }
    SmithChartDialog dialog;
    ScriptedQuestions questions;
    dialog.print();
    ASSERT_EQ(questions.asked.size(), 1);
    EXPECT_EQ(questions.asked[0].start, folder.path());
    EXPECT_EQ(storedExportFolder(), folder.path());
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

// The fields are the name typed, the filter chosen, the file expected on disk, and the format
// QImageReader should find in it.
struct SuffixCase {
    const char* name;
    const char* typed;
    const char* filter;
    const char* written;
    const char* format;
};

class SmithChartDialogSuffix : public ::testing::TestWithParam<SuffixCase>
{
};

// A name without a suffix takes the chosen filter's first pattern, and no filter gives png. A
// suffix that was typed wins over the filter.
TEST_P(SmithChartDialogSuffix, NameWithoutSuffixGetsFilterSuffix)
{
    const SuffixCase& c = GetParam();
    QTemporaryDir folder;
    SmithChartDialog dialog;
    ScriptedQuestions questions;
    questions.choose(folder.filePath(QString::fromLatin1(c.typed)), QString::fromLatin1(c.filter));
    dialog.print();
    const QString written = folder.filePath(QString::fromLatin1(c.written));
    ASSERT_TRUE(QFileInfo::exists(written)) << c.written;
    // QImageReader finds the format from the file's content, so the bytes must really be in that
    // format.
    EXPECT_EQ(QImageReader(written).format(), QByteArray(c.format));
    // Only one file is written; there is no second copy under the bare name.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SmithChartDialogSuffix,
    ::testing::Values(SuffixCase{"Png", "chart", "PNG (*.png)", "chart.png", "png"},
                      SuffixCase{"Bmp", "chart", " BMP (*.bmp)", "chart.bmp", "bmp"},
                      SuffixCase{"Jpeg", "chart", " JPEG (*.jpg *.jpeg)", "chart.jpg", "jpeg"},
                      SuffixCase{"NoFilter", "chart", "", "chart.png", "png"},
                      SuffixCase{"Typed", "chart.bmp", "PNG (*.png)", "chart.bmp", "bmp"}),
    [](const ::testing::TestParamInfo<SuffixCase>& info) { return std::string(info.param.name); });

// The chart's save asks before it replaces a file the dialog did not ask
// about (the name typed without its ending) or one the window's file work
// will write, with No as the default; declined, the dialog comes again.
TEST(SmithChartDialogPrint, AsksBeforeReplacingAFileTheDialogDidNotAskAbout)
{
    // chart.png already exists and holds "kept", which no image reader can load.
    QTemporaryDir folder;
    const QString onDisk = folder.filePath(QStringLiteral("chart.png"));
    const QString queued = folder.filePath(QStringLiteral("queued.png"));
    {
        QFile file(onDisk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    SmithChartDialog dialog;
    // The predicate reports queued.png as a file the window's file work is writing.
    dialog.setWritesUnderWay([queued](const QString& name) { return name == queued; });
    const struct {
        const char* typed;
        QString file;
        QMessageBox::StandardButton answer;
        QString question;
    } cases[] = {
        {"chart", onDisk, QMessageBox::No, QStringLiteral("%1 already exists.\nDo you want to replace it?")},
        {"queued", queued, QMessageBox::Yes,
         QStringLiteral("%1 is being written.\nDo you want to replace it?")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ScriptedQuestions questions; // declined: the dialog again, then cancelled
        questions.choose(folder.filePath(QString::fromLatin1(c.typed)), pngFilter);
        MessageBoxAnswers answers({c.answer});
        dialog.print();
        ASSERT_EQ(answers.seen().size(), 1);
        EXPECT_EQ(answers.seen()[0].text, c.question.arg(c.file));
        EXPECT_EQ(answers.seen()[0].defaultButton, QMessageBox::No);
        const bool declined = c.answer == QMessageBox::No;
        // A declined replace shows the dialog again, which is then cancelled with nothing queued.
        // A confirmed replace asks just once.
        EXPECT_EQ(questions.asked.size(), declined ? 2 : 1);
        // A declined file still holds "kept", so it loads as a null image. A replaced file loads
        // as the saved chart.
        EXPECT_EQ(QImage(c.file).isNull(), declined);
    }
}

// The folder is two levels that do not exist. The save gives a warning naming the file and creates
// neither folder nor file.
TEST(SmithChartDialogPrint, UnwritableFolderGivesWarning)
{
    QTemporaryDir folder;
    SmithChartDialog dialog;
    ScriptedQuestions questions;
    questions.choose(folder.filePath(QStringLiteral("missing/sub/chart.png")), pngFilter);
    MessageBoxAnswers answers({QMessageBox::Ok});
    dialog.print();
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_EQ(answers.seen()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(answers.seen()[0].title, QStringLiteral("Save Chart"));
    EXPECT_TRUE(answers.seen()[0].text.contains(QStringLiteral("chart.png")));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("missing/sub/chart.png"))));
}

} // namespace
