/*
 * Turns an OpenProblem into the sentence the window shows. text() picks one wording per kind and
 * fills in the serial, and for three kinds also the frame size, the model text or the system's
 * reason. A model text first passes through printable(), so control and non-ASCII characters never
 * reach the label.
 */
#include "openproblem.h"

#include "opensensor.h"
#include "usb_comm_device.h"

namespace {

// A type text that is not plain text is shown with its odd bytes as '?'.
QString printable(const QString& text)
{
    // Trimming comes first, so a type text of only blanks becomes empty and takes the no-model
    // wording; for example "AB\tC " comes out as "AB?C".
    QString shown = text.trimmed();
    for (QChar& c : shown)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            c = QLatin1Char('?');
    return shown;
}

} // namespace

QString OpenProblem::text() const
{
    // The shared opening of the two wordings about a sensor that opened but whose info record
    // cannot be used.
    const QString cannotConfigure = QString("Sensor %1 was found but cannot be configured: ").arg(serial);
    switch (kind) {
    case Kind::None:
    case Kind::Silent:
        break;
    case Kind::NotAttached:
        return QString("Sensor %1 is not attached. Choose another with Ctrl+O.").arg(serial);
    case Kind::InUse:
        return QString("Sensor %1 is in use by another program.").arg(serial);
    case Kind::SerialTooLong:
        return QString("Sensor %1 cannot be opened: its serial is longer than the %2 characters this tool "
                       "can open.")
            .arg(serial)
            .arg(kMaxLockableSerialLength);
    case Kind::SerialUnfit:
        return QString("Sensor %1 cannot be opened: its serial holds characters this tool cannot use.")
            .arg(serial);
    case Kind::Unopenable: {
        // A device that cannot be opened cannot give its serial either.
        const QString found = serial.isEmpty() ? QString("A sensor") : QString("Sensor %1").arg(serial);
        // With no reason the sentence ends right after "opened": an empty serial and an empty
        // reason give "A sensor was found but could not be opened."
        return found + " was found but could not be opened" + (reason.isEmpty() ? "." : ": " + reason + ".");
    }
    case Kind::UnreadableInfo:
        return cannotConfigure + QString("its info record (%1 bytes) cannot be read; this tool reads records "
                                         "of %2 to %3 bytes.")
                                     .arg(infoFrameSize)
                                     .arg(kMinimumInfoFrameSize)
                                     .arg(kMaxInfoFrameSize);
    case Kind::UnknownModel:
        return cannotConfigure +
               (printable(model).isEmpty()
                    ? QString("it names no model this tool knows.")
                    : QString("its model \"%1\" is not one this tool knows.").arg(printable(model)));
    }
    return {};
}
