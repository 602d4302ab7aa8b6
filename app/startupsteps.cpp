/*
 * Small setup calls that the program entry runs before the main window exists.
 */
#include "app/startupsteps.h"

#include "platform/singleinstanceguard.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QMessageBox>

namespace startupsteps {

void enableScreenScaling()
{
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
}

bool takeSingleInstance(SingleInstanceGuard& guard)
{
    if (guard.tryAcquire())
        return true;
    QMessageBox question(QMessageBox::Question, QStringLiteral("!"),
                         QStringLiteral("Quvix software already running. Open another instance?"),
                         QMessageBox::Yes | QMessageBox::No);
    // Any result other than No goes on to start another instance.
    return question.exec() != QMessageBox::No;
}

void createCrashLogFolder(const QString& folder)
{
    // mkpath creates any missing parents, and its result is not checked.
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
}

void useCNumberForm()
{
    // Sets the default locale that later QLocale() objects read and write in, including number
    // fields without a validator.
    QLocale::setDefault(QLocale::c());
}

void setProcessNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("quorvane.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Quvix"));
}

} // namespace startupsteps
