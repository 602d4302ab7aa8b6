// The scan tab's word on a scan that ended without the user: its sensor
// stopped answering (a network sensor's transfer time-out, a USB sensor away
// too long). The tab turning idle would otherwise be the only sign of it.

#include "app/tabs/scantab.h"

#include "sensors/quvixsensor.h"
#include "ui_scantab.h"

#include <QDir>
#include <QLabel>

void scanTab::reportScanOfLostSensor(const BaseScan& scan)
{
    // A sensor still answering ended the scan by the user's word or its
    // duration, even one stalled without new samples: only silence ends it.
    if (!scan.sensor || scan.sensor->isReachable() || !scan.isFinished())
        return;
    const QString sensorName = scan.sensor->displayName();
    // The scan handler has autosaved it by now: it hears of the end first.
    const bool saved = scan.autosaveEnabled && !scan.unsavedData && !scan.autosavePath.isEmpty();
    const QString where =
        saved ? QStringLiteral("It was saved to %1.").arg(QDir::toNativeSeparators(scan.autosavePath))
              : QStringLiteral("It is not saved yet: Save File keeps it.");
    emit statusMessage(QStringLiteral("The scan on %1 ended because the sensor stopped answering. %2")
                           .arg(sensorName, where));
    m_scanEndNote->setText(QStringLiteral("The scan ended: %1 stopped answering.").arg(sensorName));
    m_scanEndNote->setToolTip(where);
    placeScanEndNote(m_form->scanControlBox->isChecked() && m_panelExpanded);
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
