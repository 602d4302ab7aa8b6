/*
 * Plots a scan's rebuilt voltage against the left axis and its current against the right axis over
 * time, and exports the plot or its points. addScan adds scans to the selector as guarded
 * pointers. Picking a scan fills the frequency selector and redraws at the time picked last.
 * drawAtTime and updateLatest both go the same way: channelsOf copies data set 0 under the scan's
 * mutex, synthesiseFor builds samples for one channel or for all combined, and showSamples keeps
 * them in m_samples for the curves. The CSV export writes m_samples, so it holds whatever was
 * drawn last.
 */
#include "views/waveform.h"

#include "scans/basescan.h"
#include "scans/fileoutput.h"
#include "ui_waveform.h"
#include "views/frequencyitems.h"
#include "views/scanselectorfit.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTextStream>

#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_renderer.h>
#include <qwt_text.h>

#include <mutex>

namespace {

constexpr double imageResolutionDpi = 85.0;
constexpr double millimetresPerInch = 25.4;

// Per channel of data set 0: the lists at the first sample at or after
// time, or at the newest sample when latest; one copy under the lock.
std::vector<WaveformChannel> channelsOf(BaseScan& scan, double time, bool latest)
{
    std::vector<WaveformChannel> channels;
    std::lock_guard<std::mutex> lock(scan.mutex);
    // A scan without data sets gives no channels. synthesiseFor then draws a default channel, or
    // combines none.
    if (scan.dataSets.empty())
        return channels;
    const TrendDataSet& set = *scan.dataSets.front();
    // Frequency and harmonics come from one sample, whatever time is picked.
    const auto valuesOf = [&set, time, latest](int quantity, int record) {
        return latest ? set.latestHarmonicValues(quantity, record)
                      : set.harmonicValues(quantity, record, time);
    };
    // Each record of data set 0 gives one channel, in record order, so a channel's index matches
    // the frequency selector's index.
    for (size_t c = 0; c < set.records.size(); ++c) {
        const int record = static_cast<int>(c);
        WaveformChannel channel;
        channel.nominalMHz = set.records[c]->frequencyMHz;
        // The newest frequency is read from index 0 of the scan's newest values. A picked time
        // uses the frequency at that time instead.
        channel.measuredMHz = latest ? set.latestValue(Frequency, record, 0) : set.frequencyAt(record, time);
        channel.voltage = valuesOf(0, record);
        channel.current = valuesOf(1, record);
        channel.phase = valuesOf(2, record);
        channel.voltagePhase = valuesOf(34, record);
        channels.push_back(std::move(channel));
    }
    return channels;
}

WaveformSamples synthesiseFor(const std::vector<WaveformChannel>& channels, bool combined, int channel,
                              bool latest)
{
    if (combined)
        return latest ? WaveformSynthesis::combinedLatest(channels)
                      : WaveformSynthesis::combinedAtTime(channels);
    if (channels.empty())
        return WaveformSynthesis::single(WaveformChannel());
    // Past the last channel the scan's own look-ups read channel 0.
    const size_t c =
        channel >= 0 && static_cast<size_t>(channel) < channels.size() ? static_cast<size_t>(channel) : 0;
    return WaveformSynthesis::single(channels[c]);
}

// "PNG (*.png)" gives "png"; empty when the filter names no suffix.
QString filterSuffix(const QString& filter)
{
    // Only the first "*.suffix" in the text counts: "JPG (*.jpg)" gives "jpg".
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Why a file could not be opened for writing, as far as its folder tells.
QString openFailureText(const QString& fileName)
{
    const QFileInfo folder(QFileInfo(fileName).absolutePath());
    // A missing folder is named as the reason. Otherwise the file itself is blamed, since nothing
    // more is known.
    if (!folder.isDir())
        return QStringLiteral("The folder %1 does not exist.")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    return QStringLiteral("%1 cannot be created or replaced.").arg(QDir::toNativeSeparators(fileName));
}

} // namespace

waveForm::waveForm(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::waveForm)
    , m_voltageCurve(new QwtPlotCurve(QStringLiteral("Voltage")))
    , m_currentCurve(new QwtPlotCurve(QStringLiteral("Current")))
{
    // The form must be built before any ui member is used below. setupUi also connects the on_...
    // slots by their names.
    ui->setupUi(this);
    fitScanSelector(*ui->scanSelector);
    // Room the view has beyond its controls' least goes to the scan's name.
    ui->scanSelector->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Scan and frequency choices stay hidden until there is more than one of them to choose from.
    ui->scanSelector->hide();
    ui->scanLabel->hide();
    showFrequencyChoice(false);

    QwtPlot* plot = ui->plot;
    plot->setAxisTitle(QwtPlot::xBottom, QStringLiteral("Time (ns)"));
    plot->enableAxis(QwtPlot::yRight);
    QwtText voltageTitle(QStringLiteral("Voltage (Volts)"));
    voltageTitle.setColor(Qt::blue);
    plot->setAxisTitle(QwtPlot::yLeft, voltageTitle);
    QwtText currentTitle(QStringLiteral("Current (Amps)"));
    currentTitle.setColor(Qt::red);
    plot->setAxisTitle(QwtPlot::yRight, currentTitle);

    auto* grid = new QwtPlotGrid;
    grid->enableXMin(true);
    grid->enableYMin(true);
    grid->setMajorPen(QColor(150, 150, 150), 0, Qt::DotLine);
    grid->setMinorPen(QColor(230, 230, 230), 0, Qt::SolidLine);
    grid->attach(plot);

    m_voltageCurve->setPen(Qt::blue);
    m_voltageCurve->attach(plot);
    m_currentCurve->setPen(Qt::red);
    // Current uses the right axis, which is enabled above, so the two quantities keep their own
    // scales.
    m_currentCurve->setYAxis(QwtPlot::yRight);
    m_currentCurve->attach(plot);

    connect(ui->exportButton, &QPushButton::clicked, this, &waveForm::exportImage);
    connect(ui->csvButton, &QPushButton::clicked, this, &waveForm::exportCSV);
    connect(ui->scanSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &waveForm::updateScan);
}

waveForm::~waveForm()
{
    delete ui;
}

QSize waveForm::sizeHint() const
{
    return minimumSizeHint();
}

BaseScan* waveForm::currentScan() const
{
    // A scan deleted elsewhere, or an empty selector, gives null here. Callers test for that
    // before they draw.
    return ui->scanSelector->currentData().value<QPointer<BaseScan>>().data();
}

QList<BaseScan*> waveForm::scans() const
{
    QList<BaseScan*> listed;
    for (int i = 0; i < ui->scanSelector->count(); ++i)
        if (BaseScan* scan = ui->scanSelector->itemData(i).value<QPointer<BaseScan>>().data())
            listed.append(scan);
    return listed;
}

void waveForm::addScan(BaseScan* scan)
{
    // A null scan, or one already listed, is ignored, so each scan has at most one item.
    if (!scan || scans().contains(scan))
        return;
    // Queued when the scan dies on another thread; by then the guarded
    // pointer reads null and dropDeletedScans finds its item.
    connect(scan, &QObject::destroyed, this, &waveForm::dropDeletedScans, Qt::UniqueConnection);
    ui->scanSelector->addItem(scan->name(), QVariant::fromValue(QPointer<BaseScan>(scan)));
    if (ui->scanSelector->count() > 1) {
        ui->scanSelector->show();
        ui->scanLabel->show();
    }
}

void waveForm::removeScan(BaseScan* scan)
{
    // The curves are emptied whether or not the scan was listed.
    emptyCurves();
    // Going from the end keeps the indices still to be checked valid while items are removed.
    // Removing the current item moves the selection, so updateScan may redraw the next scan before
    // the replot below.
    for (int i = ui->scanSelector->count() - 1; i >= 0; --i)
        if (ui->scanSelector->itemData(i).value<QPointer<BaseScan>>().data() == scan)
            ui->scanSelector->removeItem(i);
    if (ui->scanSelector->count() <= 1) {
        ui->scanSelector->hide();
        ui->scanLabel->hide();
    }
    if (ui->scanSelector->count() == 0) {
        // The frequencies were those of a scan no longer listed.
        ui->frequencySelector->clear();
        showFrequencyChoice(false);
    }
    ui->plot->replot();
}

void waveForm::dropDeletedScans()
{
    // Null matches every item whose guarded pointer was cleared when its scan died.
    removeScan(nullptr);
}

void waveForm::clear()
{
    // Clearing sets the index to -1. updateScan and updateTimePosition both return early on that.
    ui->scanSelector->clear();
    ui->frequencySelector->clear();
    ui->scanSelector->hide();
    ui->scanLabel->hide();
    // Hidden, not unticked: the next scan of several frequencies offers the
    // choice the user left.
    showFrequencyChoice(false);
    emptyCurves();
    ui->plot->replot();
}

void waveForm::emptyCurves()
{
    m_voltageCurve->setSamples(QVector<QPointF>());
    m_currentCurve->setSamples(QVector<QPointF>());
}

void waveForm::updateScan(int index)
{
    // -1 comes from an emptied or cleared selector. There is nothing to draw then.
    if (index < 0)
        return;
    // Clearing and refilling the selector each move its index, and each move calls
    // updateTimePosition. Only a call with a valid item draws anything.
    ui->frequencySelector->clear();
    if (BaseScan* scan = ui->scanSelector->itemData(index).value<QPointer<BaseScan>>().data())
        ui->frequencySelector->addItems(frequencyItemTexts(*scan));
    showFrequencyChoice(ui->frequencySelector->count() > 1);
    // The new scan is drawn at the time picked last, so switching scans keeps the time.
    updateTimePosition(m_lastTimePosition);
}

void waveForm::showFrequencyChoice(bool several)
{
    ui->combinedFrequencyCheckBox->setVisible(several);
    ui->frequencySelector->setVisible(several);
}

void waveForm::on_frequencySelector_currentIndexChanged(int)
{
    // Connected by name when setupUi runs. Like the combined box below, it redraws at the time
    // picked last.
    updateTimePosition(m_lastTimePosition);
}

void waveForm::on_combinedFrequencyCheckBox_clicked()
{
    updateTimePosition(m_lastTimePosition);
}

void waveForm::updateTimePosition(QPointF t)
{
    // There is nothing to draw without a listed scan and a chosen frequency item.
    if (ui->scanSelector->count() == 0 || ui->frequencySelector->currentIndex() < 0)
        return;
    BaseScan* scan = currentScan();
    if (!scan)
        return;
    drawAtTime(scan, t.x(), ui->combinedFrequencyCheckBox->isChecked());
    // The time is kept only once a scan was there to draw, so a later redraw (new frequency, new
    // scan) uses it.
    m_lastTimePosition = t;
}

void waveForm::drawAtTime(BaseScan* scan, double time, bool combined)
{
    if (!scan)
        return;
    // The serial number is taken even from a scan without samples. Such a scan leaves the curves
    // and m_samples as they were.
    m_serialNumber = scan->serialNumber;
    if (scan->sampleCount(0) == 0)
        return;
    const std::vector<WaveformChannel> channels = channelsOf(*scan, time, false);
    showSamples(synthesiseFor(channels, combined, ui->frequencySelector->currentIndex(), false));
    // The time axis runs from 0 to the last sample. Empty samples leave the axis as it was.
    if (!m_samples.timeNs.empty())
        ui->plot->setAxisScale(QwtPlot::xBottom, 0.0, m_samples.timeNs.back());
    ui->plot->replot();
}

void waveForm::updateLatest()
{
    BaseScan* scan = currentScan();
    if (!scan || scan->sampleCount(0) == 0 || ui->frequencySelector->currentIndex() < 0)
        return;
    const std::vector<WaveformChannel> channels = channelsOf(*scan, 0.0, true);
    showSamples(synthesiseFor(channels, ui->combinedFrequencyCheckBox->isChecked(),
                              ui->frequencySelector->currentIndex(), true));
    // The newest time becomes the picked time. A change of frequency or scan after a live update
    // then redraws through updateTimePosition at that time.
    double newest = 0.0;
    {
        std::lock_guard<std::mutex> lock(scan->mutex);
        if (!scan->dataSets.empty())
            newest = scan->dataSets.front()->lastTime();
    }
    m_lastTimePosition = QPointF(newest, 0.0);
    ui->plot->replot();
}

void waveForm::showSamples(WaveformSamples samples)
{
    m_samples = std::move(samples);
    const int n = static_cast<int>(m_samples.timeNs.size());
    // The voltage and current lists must each hold at least as many values as timeNs, since n
    // comes from timeNs alone.
    m_voltageCurve->setSamples(m_samples.timeNs.data(), m_samples.voltage.data(), n);
    m_currentCurve->setSamples(m_samples.timeNs.data(), m_samples.current.data(), n);
}

QString waveForm::exportName(const QString& chosen, const QString& ending)
{
    // A name that already has a suffix is kept as typed: "scan" with "csv" becomes "scan.csv", but
    // "scan.old" stays.
    if (!QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    return chosen + QLatin1Char('.') + ending;
}

QString waveForm::askForExportFile(const QString& caption, const QString& filters, const QString& ending)
{
    QString filter;
    const auto endingOf = [&] {
        const QString filterEnding = filterSuffix(filter);
        // The CSV export fixes "csv". The image export reads the filter the dialog returned:
        // "plot" with the JPG filter becomes "plot.jpg", and a filter without a suffix gives
        // "plot.png".
        return !ending.isEmpty() ? ending : !filterEnding.isEmpty() ? filterEnding : QStringLiteral("png");
    };
    // The filter is asked for only when no ending is fixed. The callback gives the dialog the file
    // name that a chosen name will really be written as.
    const QString chosen = ReplaceQuestion::askForSaveFile(
        this, caption, QStringLiteral("./"), filters, ending.isEmpty() ? &filter : nullptr,
        [&](const QString& name) { return QStringList{exportName(name, endingOf())}; }, m_writesUnderWay);
    return chosen.isEmpty() ? QString() : exportName(chosen, endingOf());
}

void waveForm::exportImage()
{
    // The format follows the suffix: a bare name would write nothing.
    const QString fileName = askForExportFile(QStringLiteral("Enter image name"),
                                              QStringLiteral("PNG (*.png);; JPG (*.jpg)"), QString());
    if (fileName.isEmpty())
        return;
    if (!renderPlotTo(fileName))
        QMessageBox::warning(
            this, QStringLiteral("Export Image"),
            QStringLiteral("The image could not be written to %1.").arg(QDir::toNativeSeparators(fileName)));
}

bool waveForm::renderPlotTo(const QString& fileName) const
{
    // The widget's pixels passed as millimetres, at 85 dpi.
    const QSizeF millimetres(ui->plot->width(), ui->plot->height());
    // Each pixel counts as a millimetre at 85 dpi: a 600 × 400 plot gives 2007.87 × 1338.58,
    // rounded to 2008 × 1339.
    const QSize pixels = (millimetres / millimetresPerInch * imageResolutionDpi).toSize();
    // A plot of no size writes no file and reports failure.
    if (pixels.isEmpty())
        return false;
    QImage image(pixels, QImage::Format_ARGB32);
    // 85 / 25.4 × 1000 is 3346.46, so 3346 dots per metre are stored in the file.
    const int dotsPerMeter = qRound(imageResolutionDpi / millimetresPerInch * 1000.0);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage's pixels are not set, so the image is painted white before the plot goes on it.
    image.fill(QColor(Qt::white).rgb());
    QPainter painter(&image);
    QwtPlotRenderer().render(ui->plot, &painter, QRectF(QPointF(0.0, 0.0), QSizeF(pixels)));
    painter.end();
    // QImage::save picks the format from the file's suffix.
    return image.save(fileName);
}

void waveForm::exportCSV()
{
    // A bare name would leave a file that no program takes for CSV.
    const QString fileName = askForExportFile(QStringLiteral("Enter CSV file name"),
                                              QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"));
    if (fileName.isEmpty())
        return;
    switch (FileOutput::write(fileName, csvText())) {
    case FileOutput::Written:
        break;
    case FileOutput::OpenFailed:
        QMessageBox::information(this, QStringLiteral("Unable to open file"), openFailureText(fileName),
                                 QMessageBox::Ok);
        break;
    case FileOutput::WriteFailed:
        QMessageBox::warning(
            this, QStringLiteral("Export CSV"),
            QStringLiteral("The points could not be written whole to %1 (is the disk full?).")
                .arg(QDir::toNativeSeparators(fileName)));
        break;
    }
}

QByteArray waveForm::csvText() const
{
    QByteArray text;
    QTextStream out(&text, QIODevice::WriteOnly);
    // The toolkit's text date names days and months in the user's language;
    // a file reads the same wherever it was written.
    out << "Date:"
        << QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd MMM d HH:mm:ss yyyy"))
        << '\n';
    out << "Serial Number: " << m_serialNumber << '\n';
    out << "Time;Current;Voltage\n";
    // Columns go time, current, voltage, each with six significant digits: 12.3456789 is written
    // as "12.3457".
    for (size_t i = 0; i < m_samples.timeNs.size(); ++i)
        out << QString::number(m_samples.timeNs[i], 'g', 6) << ';'
            << QString::number(m_samples.current[i], 'g', 6) << ';'
            << QString::number(m_samples.voltage[i], 'g', 6) << '\n';
    // Output still in the stream's buffer reaches the byte array only when the stream is flushed.
    out.flush();
    return text;
}
