#include "scans/filereservation.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only the empty file the reservation made: anything else there now was
// put there by someone else and stays.
void removeIfStillEmpty(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    struct stat status = {};
    if (::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0)
        ::unlink(path.constData());
}

} // namespace

FileReservation::Result FileReservation::reserve(const QStringList& files)
{
    release();
    for (const QString& file : files) {
        // O_EXCL: made here or not at all, whoever makes the same name at
        // the same moment, and a link of that name is not followed.
        const int fd =
            ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            const bool taken = errno == EEXIST;
            release();
            return taken ? Taken : Failed;
        }
        ::close(fd);
        m_unwritten.append(file);
    }
    return Reserved;
}

void FileReservation::release()
{
    for (const QString& file : m_unwritten)
        removeIfStillEmpty(file);
    m_unwritten.clear();
}
