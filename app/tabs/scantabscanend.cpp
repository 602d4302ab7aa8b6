// The scan tab's word on a scan that ended without the user: its sensor
// stopped answering (a network sensor's transfer time-out, a USB sensor away
// too long). The tab turning idle would otherwise be the only sign of it.

#include "app/tabs/scantab.h"

#include "sensors/quvixsensor.h"
#include "ui_scantab.h"

#include <QDir>
#include <QLabel>
#include <QPointer>

bool scanTab::endedBySilence(const BaseScan& scan)
{
    // A sensor still answering ended the scan by the user's word or its
    // duration, even one stalled without new samples: only silence ends it.
    return scan.sensor && !scan.sensor->isReachable() && scan.isFinished();
}

void scanTab::reportScanOfLostSensor(const BaseScan& scan)
{
    const QString sensorName = scan.sensor->displayName();
    m_scanEndNote->setText(QStringLiteral("The scan ended: %1 stopped answering.").arg(sensorName));
    m_scanEndNote->setToolTip(QString());
    placeScanEndNote(m_form->scanControlBox->isChecked() && m_panelExpanded);
    // The scan handler autosaves it through a queued call, which the
    // watchdog's end of a USB sensor's scan on this thread has only posted
    // by now, and the write this tab may have started for it runs on the
    // file work. Where the scan went is told once the handler has had its
    // turn.
    QMetaObject::invokeMethod(
        this,
        [this, ended = QPointer<const BaseScan>(&scan), sensorName] { sayWhereScanWent(ended, sensorName); },
        Qt::QueuedConnection);
}

void scanTab::sayWhereScanWent(const BaseScan* scan, const QString& sensorName)
{
    const QString where = scan ? whereScanWent(*scan) : QString();
    emit statusMessage(QStringLiteral("The scan on %1 ended because the sensor stopped answering. %2")
                           .arg(sensorName, where)
                           .trimmed());
    m_scanEndNote->setToolTip(where);
}

QString scanTab::whereScanWent(const BaseScan& scan) const
{
    // Each event of a triggered recording was saved as it ended; what it
    // watched while waiting for the next is no recording.
    if (scan.endedWaitingForTrigger())
        return QStringLiteral("It was waiting for its next event: there is nothing more to save.");
    const QString file = QDir::toNativeSeparators(scan.autosavePath);
    if (scan.autosaveEnabled && !scan.unsavedData && !scan.autosavePath.isEmpty())
        return QStringLiteral("It was saved to %1.").arg(file);
    if (isBeingSaved(&scan) && !scan.autosavePath.isEmpty())
        return QStringLiteral("It is being saved to %1.").arg(file);
    return QStringLiteral("It is not saved yet: Save File keeps it.");
}

void scanTab::clearScanEndNote()
{
    m_scanEndNote->clear();
    m_scanEndNote->setToolTip(QString());
    m_scanEndNote->hide();
}

void scanTab::placeScanEndNote(bool sectionShown)
{
    m_scanEndNote->setVisible(sectionShown && !m_scanEndNote->text().isEmpty());
}
