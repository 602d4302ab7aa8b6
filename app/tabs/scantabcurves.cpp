// The scan tab's curve records: one live curve per chosen quantity,
// harmonic and frequency of the active sensor.

#include "app/tabs/scantab.h"

#include "scans/parameternames.h"
#include "sensors/quvixsensor.h"
#include "views/curvepalette.h"
#include "views/curverecord.h"
#include "views/livecurve.h"

#include <qwt_plot.h>

#include <QAbstractButton>
#include <QButtonGroup>

#include <algorithm>

// A false drawRemove goes straight to removeCurve, whose match ignores the sensor. An empty title
// from newCurveTitle means no active sensor or a frequency it cannot name, and then nothing is
// drawn or recorded.
void scanTab::curveDisplayControl(bool drawRemove, valueType type, int harmonic, int frequency)
{
    if (!drawRemove) {
        removeCurve(type, harmonic, frequency);
        return;
    }
    const QString title = newCurveTitle(ParameterNames::shared().label(type), harmonic, frequency);
    if (title.isEmpty())
        return;
    // The source lists type, frequency, harmonic in that order, which differs from this method's
    // parameter order.
    auto* curve = new LiveCurve(title, SeriesFeed::Source{static_cast<int>(type), frequency, harmonic, 0});
    curve->setPen(curvePalette::takeNext(m_colourIndex, curvePalette::acquisitionLastIndex));
    curve->attach(m_plot);
    // A single curve per record: the second slot stays null, and deleting it later does nothing.
    keepCurveRecord(type, harmonic, frequency, curve, nullptr);
}

// The frequency's name comes from the checked-button group's button with that id, or else from the
// active sensor's enabled frequency at that index. For quantity "Gamma", harmonic 0 and frequency
// text "1 MHz", the result is "Gamma : 1 MHz, Harmonic 1, " followed by the serial number.
QString scanTab::newCurveTitle(const QString& quantity, int harmonic, int frequency) const
{
    // A curve is named after the frequency it follows, not the one checked
    // now: a rebuild of every curve would name them all after that one.
    if (!m_activeSensor)
        return QString();
    QString frequencyName;
    if (const QAbstractButton* button = m_frequencyButtons->button(frequency))
        frequencyName = button->text();
    else if (frequency >= 0 && frequency < m_activeSensor->enabledFrequencyCount())
        frequencyName = frequencyText(m_activeSensor->enabledFrequency(frequency));
    else
        return QString();
    return QStringLiteral("%1 : %2%3, %4")
        .arg(quantity, frequencyName, QStringLiteral(", Harmonic %1").arg(harmonic + 1),
             m_activeSensor->serialNumber());
}

// The record takes the active sensor at this moment, so hasCurvesOf and feedLiveCurves later find
// the curve under the sensor it was drawn for. The curves are deleted only where the record is
// removed.
void scanTab::keepCurveRecord(valueType type, int harmonic, int frequency, QwtPlotCurve* firstCurve,
                              QwtPlotCurve* secondCurve)
{
    auto* record = new CurveRecord;
    record->firstCurve = firstCurve;
    record->secondCurve = secondCurve;
    record->type = type;
    record->sensor = m_activeSensor;
    record->frequency = frequency;
    record->harmonic = harmonic;
    m_curveRecords.append(record);
    m_plot->replot();
}

void scanTab::removeCurve(valueType type, int harmonic, int frequency)
{
    // The first match of any sensor goes: the grid that asks knows no sensor.
    for (int i = 0; i < m_curveRecords.size(); ++i) {
        CurveRecord* record = m_curveRecords.at(i);
        if (record->frequency != frequency || record->type != type || record->harmonic != harmonic)
            continue;
        // The record is taken out of the list before its curves and itself are deleted, so the
        // list never holds a deleted record.
        m_curveRecords.removeAt(i);
        delete record->firstCurve;
        delete record->secondCurve;
        delete record;
        m_plot->replot();
        return;
    }
}

void scanTab::harmonicSelected(bool drawRemove, valueType type, int harmonic, int frequency)
{
    curveDisplayControl(drawRemove, type, harmonic, frequency);
}

// A null sensor has no curves, even though records could hold a null sensor.
bool scanTab::hasCurvesOf(const QuvixSensor* sensor) const
{
    return sensor && std::any_of(m_curveRecords.cbegin(), m_curveRecords.cend(),
                                 [sensor](const CurveRecord* record) { return record->sensor == sensor; });
}

// Records whose sensor m_tabScans.on rejects are dropped and redrawn on the active sensor. Nothing
// happens if there is no active sensor, or if it already has curves. Each distinct type, harmonic
// and frequency is redrawn once, even when several dropped sensors had it.
void scanTab::turnCurvesToActiveSensor()
{
    if (!m_activeSensor || hasCurvesOf(m_activeSensor))
        return;
    struct Quantity {
        valueType type;
        int harmonic;
        int frequency;
        bool operator==(const Quantity& other) const
        {
            return type == other.type && harmonic == other.harmonic && frequency == other.frequency;
        }
    };
    QList<Quantity> quantities;
    // The index advances only past kept records: after removeAt the next record has moved into
    // slot i.
    for (int i = 0; i < m_curveRecords.size();) {
        CurveRecord* record = m_curveRecords.at(i);
        if (m_tabScans.on(record->sensor)) {
            ++i;
            continue;
        }
        const Quantity quantity{record->type, record->harmonic, record->frequency};
        if (!quantities.contains(quantity))
            quantities.append(quantity);
        m_curveRecords.removeAt(i);
        delete record->firstCurve;
        delete record->secondCurve;
        delete record;
    }
    const int frequencies = m_activeSensor->enabledFrequencyCount();
    for (const Quantity& quantity : qAsConst(quantities)) {
        // A quantity outside the active sensor's range is dropped. For example, frequency 2 on a
        // sensor with two enabled frequencies fails 2 < 2, and harmonic 3 where that frequency has
        // 3 harmonics fails 3 < 3.
        if (quantity.frequency < frequencies &&
            quantity.harmonic < harmonicsOfEnabledFrequency(*m_activeSensor, quantity.frequency))
            curveDisplayControl(true, quantity.type, quantity.harmonic, quantity.frequency);
    }
    // The meter boxes follow the curves now drawn.
    refreshMeterChecks();
    m_plot->replot();
}
