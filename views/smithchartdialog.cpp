/*
 * Builds and drives the Smith chart window: a list of coloured frequency rows beside a chart
 * widget, filled either from the scans it holds or from points fed in one at a time. A rebuild
 * clears everything and lists one row for each first-data-set record of each scan. It then sizes
 * the chart to that many lines and walks the scans again in the same order, so each row's counter
 * lands on the line with the same index and colour. Each scan's magnitude and phase series are
 * paired by sample number and turned into normalised resistance and reactance. Saving renders the
 * chart into a square image file, named through a save question that knows about replacing files.
 */
#include "views/smithchartdialog.h"

#include "scans/basescan.h"
#include "scans/parameternames.h"
#include "views/smithchartv2.h"
#include "views/userquestions.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpacerItem>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace {

// The row colours, by Qt colour name, are cycled by rowColour. rowColourCount is the modulus over
// this table, so it has to equal the entry count: 15 names here.
const char* const rowColourNames[] = {"Black",      "SteelBlue",     "DarkGreen",     "Darkorchid",
                                      "Darkred",    "darkslateblue", "darkslategray", "darkviolet",
                                      "indigo",     "midnightblue",  "SandyBrown",    "red",
                                      "Chartreuse", "MediumOrchid",  "DeepPink"};
constexpr int rowColourCount = 15;

const QString noSensorText = QStringLiteral("No Sensor Selected");
const QString imageFilters =
    QStringLiteral("PNG (*.png);; BMP (*.bmp);;TIFF (*.tiff *.tif);; JPEG (*.jpg *.jpeg)");
// Exported images are this many pixels on each side, whatever the widget's size.
constexpr int exportSide = 2048;
// Impedance is divided by this to give the normalised values the chart plots: 50 ohms at phase 0
// lands on the chart centre.
constexpr double referenceOhms = 50.0;
constexpr double pi = 3.14159265358979323846;

// The folder a save dialog starts in must exist, or the dialog offers its
// last part as a file name in its parent: a pictures folder never made, or
// a stored folder since removed, gives way to its nearest existing parent.
QString existingFolderFor(const QString& folder)
{
    // An empty folder means there is no preference, so the dialog starts at home.
    if (folder.isEmpty())
        return QDir::homePath();
    QString candidate = QDir::cleanPath(QDir(folder).absolutePath());
    // Example: if /home/u/Pictures is missing, the candidate becomes /home/u, which exists and is
    // returned.
    while (!QFileInfo(candidate).isDir()) {
        const QString parent = QFileInfo(candidate).path();
        // At a root, path() gives the candidate back, so a root that does not exist ends the climb
        // at home instead of looping.
        if (parent == candidate)
            return QDir::homePath();
        candidate = parent;
    }
    return candidate;
}

// The frequency records of a scan's first data set, read under its lock.
QVector<double> recordFrequencies(BaseScan& scan)
{
    QVector<double> frequencies;
    // The lock keeps the sensor's thread from appending records while they are copied; it is
    // released on return.
    std::lock_guard<std::mutex> lock(scan.mutex);
    // A scan without data sets yields no frequencies, so it adds no rows and no lines.
    if (scan.dataSets.empty())
        return frequencies;
    for (const auto& record : scan.dataSets.front()->records)
        frequencies.append(record->frequencyMHz);
    return frequencies;
}

// Index of the first time not below t, or the count when there is none.
int firstNotBelow(const Series& time, double t)
{
    // lower_bound needs time in ascending order. Example: with times 0, 1, 2, t = 1.5 gives 2 and
    // t = 5 gives 3, the count.
    return static_cast<int>(std::lower_bound(time.begin(), time.end(), t) - time.begin());
}

} // namespace

SmithChartDialog::SmithChartDialog(QWidget* parent)
    : QDialog(parent)
{
    buildForm();
    // Connected after buildForm, because buildForm creates the button.
    connect(m_printButton, &QPushButton::clicked, this, &SmithChartDialog::print);
}

SmithChartDialog::~SmithChartDialog()
{
    // Emitted here too, so a dialog destroyed without being closed still signals workDone; a
    // dialog that is closed and then destroyed signals it twice.
    emit workDone();
}

void SmithChartDialog::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SmithChartDialog"));
    resize(640, 480);
    setWindowIcon(QIcon(QStringLiteral(":/images/Images/Quorvane-Quvix-Renu.png")));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QPalette background = palette();
    background.setColor(QPalette::All, QPalette::Window, Qt::white);
    setPalette(background);
    setAutoFillBackground(true);

    auto* layout = new QGridLayout(this);
    layout->setObjectName(QStringLiteral("gridLayout"));

    m_chart = new SmithChartV2(this, 1);
    m_chart->setObjectName(QStringLiteral("smithchart"));
    m_chart->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_chart->setMinimumSize(200, 200);
    m_chart->setCursor(Qt::CrossCursor);
    // The chart spans all three rows of column 1, so the list, the button and the spacer in column
    // 0 sit beside it.
    layout->addWidget(m_chart, 0, 1, 3, 1);

    // The label is a child of the chart, not of the layout, so it floats at a fixed place over the
    // chart's top-left area.
    m_sensorLabel = new QLabel(m_chart);
    m_sensorLabel->setObjectName(QStringLiteral("sensorLabel"));
    m_sensorLabel->setGeometry(60, 10, 271, 51);
    QFont labelFont = m_sensorLabel->font();
    labelFont.setPointSize(16);
    labelFont.setBold(true);
    m_sensorLabel->setFont(labelFont);
    m_sensorLabel->setAlignment(Qt::AlignCenter);
    m_sensorLabel->setText(noSensorText);

    m_listWidget = new QListWidget(this);
    m_listWidget->setObjectName(QStringLiteral("listWidget"));
    m_listWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_listWidget->setMaximumWidth(100);
    m_listWidget->setAccessibleName(QStringLiteral("Curves"));
    layout->addWidget(m_listWidget, 0, 0);

    m_printButton = new QPushButton(this);
    m_printButton->setObjectName(QStringLiteral("printButton"));
    m_printButton->setText(QStringLiteral("Save Chart"));
    layout->addWidget(m_printButton, 1, 0);

    // The spacer takes the leftover height of column 0, keeping the list and the button at the
    // top.
    layout->addItem(new QSpacerItem(97, 230, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    setWindowTitle(QStringLiteral("Smith Chart"));
}

QSize SmithChartDialog::sizeHint() const
{
    return QSize(200, 200);
}

QList<BaseScan*> SmithChartDialog::scans() const
{
    QList<BaseScan*> listed;
    // A QPointer turns null when its scan is deleted elsewhere; such entries are skipped here but
    // stay in m_scans.
    for (const QPointer<BaseScan>& scan : m_scans)
        if (scan)
            listed.append(scan.data());
    return listed;
}

void SmithChartDialog::addScan(BaseScan* scan)
{
    // The check is against live scans only, so a scan is listed once; the rebuild runs even for a
    // duplicate.
    if (!scans().contains(scan))
        m_scans.append(scan);
    rebuild();
}

void SmithChartDialog::removeScan(BaseScan* scan)
{
    // Drops the first entry for that scan without a rebuild; the chart keeps its lines until
    // rebuild or clearScans is called.
    for (int i = 0; i < m_scans.size(); ++i)
        if (m_scans[i].data() == scan) {
            m_scans.removeAt(i);
            return;
        }
}

void SmithChartDialog::clearScans()
{
    // clear() empties the widgets, and the rebuild then finds no scans and leaves the chart with
    // zero lines.
    m_scans.clear();
    clear();
    rebuild();
}

void SmithChartDialog::clear()
{
    m_sensorLabel->setText(noSensorText);
    m_chart->clear();
    m_listWidget->clear();
    // Shows every segment and the connecting lines again, whatever a caller set before.
    m_chart->showAllData(true);
    m_chart->showLine(true);
    m_chart->update();
}

void SmithChartDialog::rebuild()
{
    clear();
    const QList<BaseScan*> listed = scans();
    // First pass: rows only, to count the lines the chart needs.
    int row = 0;
    for (BaseScan* scan : listed)
        addScanRows(*scan, row);
    // Resizing the line set clears every trail and held point, so the points have to come after
    // it.
    m_chart->setLineCount(row);
    // A rebuild shows no held crosses.
    m_chart->setHoldPoints(false);
    row = 0;
    for (BaseScan* scan : listed)
        addScanPoints(*scan, row);
}

void SmithChartDialog::addScanRows(BaseScan& scan, int& row)
{
    for (double frequency : recordFrequencies(scan)) {
        // 'g' with 6 significant digits: 433.92 stays "433.92 MHz" and 2450.0 becomes "2450 MHz".
        addListRow(QStringLiteral("%1 MHz").arg(QString::number(frequency, 'g', 6)), rowColour(row));
        ++row;
    }
    // Each scan overwrites the label, so after a rebuild it shows the last listed scan's serial
    // number.
    m_sensorLabel->setText(scan.serialNumber);
}

void SmithChartDialog::addScanPoints(BaseScan& scan, int& row)
{
    const int frequencyCount = recordFrequencies(scan).size();
    for (int j = 0; j < frequencyCount; ++j, ++row) {
        m_chart->setLineColour(rowColour(row), row);
        // Two copies of a running scan may differ in length, and a record
        // without harmonics has no values at all: walk the samples both hold.
        const SeriesCopy magnitude = scan.copySeries(ImpedancePolar, j, 0, 0);
        // The phase copy is asked to start at the magnitude copy's first sample number; skip is
        // how many magnitude samples come before the first phase sample.
        const SeriesCopy phase = scan.copySeries(Phase, j, 0, 0, magnitude.firstSampleNumber);
        const qint64 skip = phase.firstSampleNumber - magnitude.firstSampleNumber;
        // Example: magnitude starts at sample 100 with 50 values and phase at 105 with 48, so skip
        // is 5 and count is min(45, 48) = 45; magnitude index k + 5 pairs with phase index k. A
        // negative result gives 0.
        const int count = static_cast<int>(
            std::max<qint64>(0, std::min<qint64>(static_cast<qint64>(magnitude.values.size()) - skip,
                                                 static_cast<qint64>(phase.values.size()))));
        int first = 0;
        int end = count;
        if (m_restrictInterval) {
            // The interval bounds become indices on the phase copy's time axis, both capped at
            // count, so an end at or before the start leaves nothing to draw.
            first = std::min(count, firstNotBelow(phase.time, m_intervalStart));
            end = std::min(count, firstNotBelow(phase.time, m_intervalEnd));
        }
        for (int k = first; k < end; ++k) {
            const double z = magnitude.values[static_cast<size_t>(k + skip)];
            // Phase in degrees, converted to radians.
            const double angle = phase.values[static_cast<size_t>(k)] * pi / 180.0;
            // Polar to rectangular, each part divided by referenceOhms; the reactance uses the
            // sine of the negated angle. Example: 50 ohms at 0 degrees gives (1, 0), the chart
            // centre.
            m_chart->addPoint(z * std::cos(angle) / referenceOhms, z * std::sin(-angle) / referenceOhms, row);
        }
    }
}

void SmithChartDialog::addPoint(const double& r, const double& x, int line, bool hold)
{
    // With no scans listed, the points are fed live and the label is emptied instead of naming a
    // sensor.
    if (scans().isEmpty())
        m_sensorLabel->setText(QString());
    // The hold state follows each fed point; turning it off drops the held crosses on every line.
    m_chart->setHoldPoints(hold);
    m_chart->addPoint(r, x, line);
}

void SmithChartDialog::setLineCount(int n)
{
    m_chart->setLineCount(n);
}

void SmithChartDialog::setLineColour(QColor colour, int line)
{
    m_chart->setLineColour(colour, line);
}

void SmithChartDialog::addListRow(const QString& text, QColor colour)
{
    auto* item = new QListWidgetItem(text, m_listWidget);
    // The row's text takes the colour its chart line is drawn in.
    item->setData(Qt::ForegroundRole, QBrush(colour, Qt::SolidPattern));
}

QColor SmithChartDialog::rowColour(int i)
{
    QColor colour;
    // The double modulo keeps negative indices in range: -1 gives entry 14, and 16 gives entry 1.
    colour.setNamedColor(
        QString::fromLatin1(rowColourNames[((i % rowColourCount) + rowColourCount) % rowColourCount]));
    return colour;
}

void SmithChartDialog::setPointMarkers(bool on)
{
    m_chart->setPointMarkers(on);
}

void SmithChartDialog::simpleSmithChanged(bool simple)
{
    m_chart->setSimpleChart(simple);
}

void SmithChartDialog::smithPointsChanged(int points)
{
    m_chart->setPointLimit(points);
}

void SmithChartDialog::closeEvent(QCloseEvent* event)
{
    // Signalled before the base class handles the close.
    emit workDone();
    QDialog::closeEvent(event);
}

QString SmithChartDialog::withSuffix(const QString& fileName, const QString& filter)
{
    // A name that has any suffix is kept as typed, even one that does not match the filter.
    if (!QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    // The first "*.ext" in the filter wins: "TIFF (*.tiff *.tif)" gives ".tiff"; no match, as with
    // an empty filter, gives ".png".
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\*(\\.\\w+)")).match(filter);
    return fileName + (match.hasMatch() ? match.captured(1) : QStringLiteral(".png"));
}

void SmithChartDialog::print()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Settings"));
    QString folder = settings.value(QStringLiteral("exportImageDir")).toString();
    // With no stored export folder, the save starts in the pictures location.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QString filter;
    const QString chosen = ReplaceQuestion::askForSaveFile(
        this, QStringLiteral("Save as..."), existingFolderFor(folder), imageFilters, &filter,
        [&filter](const QString& name) { return QStringList{withSuffix(name, filter)}; }, m_writesUnderWay);
    // An empty answer ends the save with nothing written.
    if (chosen.isEmpty())
        return;
    const QString fileName = withSuffix(chosen, filter);
    // The folder of the file actually saved becomes the next start folder.
    settings.setValue(QStringLiteral("exportImageDir"), QFileInfo(fileName).absolutePath());
    settings.endGroup();
    // Lets pending events run before the rendering blocks the GUI thread.
    QCoreApplication::processEvents();

    QImage image(exportSide, exportSide, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBackground(Qt::white);
    painter.fillRect(image.rect(), Qt::white);
    // The viewport is the whole image; the chart's render sets the logical window onto it, so the
    // chart fills 2048 by 2048.
    painter.setViewport(QRect(0, 0, exportSide, exportSide));
    m_chart->render(painter);
    painter.end();
    // QImage::save picks the format from the suffix; a failure is reported to the user, not
    // retried.
    if (!image.save(fileName))
        QMessageBox::warning(
            this, QStringLiteral("Save Chart"),
            QStringLiteral("The chart could not be saved as %1.").arg(QDir::toNativeSeparators(fileName)));
}
