#pragma once

#include <QString>
#include <QStringList>

// Files made empty under names no file had, all of them or none, so that no
// other program, thread or registry that takes its names the same way can
// write under them meanwhile, nor this write replace a file it did not make:
// an autosave's scan file and companion. The writer then writes each of them
// whole and marks it written; the ones it did not write are removed again
// when the reservation ends, as long as they are still the empty files it
// made. One thread at a time; it owns the files it made until they are
// marked written.
class FileReservation
{
public:
    enum Result {
        Reserved, // every file made
        Taken,    // a file of one of the names was there: none made
        Failed,   // the folder refused a file (rights, no folder, full): none made
    };

    FileReservation() = default;
    ~FileReservation() { release(); }
    FileReservation(const FileReservation&) = delete;
    FileReservation& operator=(const FileReservation&) = delete;

    // Gives up any files reserved before, then makes these.
    Result reserve(const QStringList& files);
    void markWritten(const QString& file) { m_unwritten.removeAll(file); }
    // Removes the reserved files not written.
    void release();

private:
    QStringList m_unwritten;
};
