/*
 * Collects autosave failures into a single warning box. report opens the box when none is open,
 * adds a "name: reason" line and rewrites the text. Because box_ is a QPointer and the box deletes
 * itself on close, closing it resets box_ to null, so the next failure starts a new box with a new
 * list.
 */
#include "app/files/autosavefailurenotice.h"

#include <QMessageBox>

AutosaveFailureNotice::AutosaveFailureNotice(QWidget* window)
    : QObject(window)
    , window_(window)
{
}

void AutosaveFailureNotice::report(const QString& scanName, const QString& reason)
{
    // A null box_ means the user closed the last box; its failures are dropped so that the count
    // starts again at 1.
    if (!box_) {
        failures_.clear();
        showBox();
    }
    failures_.append(QStringLiteral("%1: %2").arg(scanName, reason));
    lastScan_ = scanName;
    lastReason_ = reason;
    updateText();
}

void AutosaveFailureNotice::showBox()
{
    box_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Autosave failed"), QString(),
                           QMessageBox::Ok, window_);
    box_->setAttribute(Qt::WA_DeleteOnClose);
    box_->setWindowModality(Qt::NonModal);
    box_->show();
}

void AutosaveFailureNotice::updateText()
{
    // For example, the first failure gives the one-scan sentence. A second failure while the box
    // is open gives "2 scans could not be autosaved" with the latest scan named.
    if (failures_.size() == 1) {
        box_->setText(QStringLiteral("The scan %1 could not be autosaved: %2.\n\nIt is kept unsaved in the "
                                     "scan list; save it before it is dropped from there.")
                          .arg(lastScan_, lastReason_));
        return;
    }
    box_->setText(QStringLiteral("%1 scans could not be autosaved; the latest, %2: %3.\n\nThey are kept "
                                 "unsaved in the scan list; save them before they are dropped from there.")
                      .arg(failures_.size())
                      .arg(lastScan_, lastReason_));
    // The full list goes into the detailed text, which is set only once there are two or more
    // failures.
    box_->setDetailedText(failures_.join(QLatin1Char('\n')));
}
