#pragma once

#include "memorywrite.h"
#include "sensor.h"

#include <QString>
#include <QStringList>

// The words for what a send or a boot menu erase left on the sensor: the
// status line, and the message that names each block and what became of
// it, which is empty when everything was stored. A write whose read-back
// did not come is said to be unverified, never written nor failed.
// Plain functions of their arguments; any thread.
class SendReport
{
public:
    // Stored only when every block was, Failed when any block failed.
    static MemoryWrite overall(const Sensor::BlockWrites& writes);
    static QString status(MemoryWrite result);
    // readBack: the window shows what the sensor holds after the send.
    static QString sendMessage(const Sensor::BlockWrites& writes, bool readBack);
    // What a sensor read after a send that did not complete holds of it:
    // the settings it holds differently from what was sent, by name.
    static QString heldAfterSend(const QString& sensor, const QStringList& differing);
    static QString eraseMessage(MemoryWrite erase);
    // A send meant for a sensor that was dropped before it could be sent.
    static QString lostSensorMessage();
    // The title of the message's box.
    static QString title(MemoryWrite result);

private:
    static QString blockSentence(const QString& block, MemoryWrite result);
};
