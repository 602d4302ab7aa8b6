/*
 * Maps what each written block became to a status text, a box title and a message. overall() folds
 * the two block results into one result, which status() and title() put into words. sendMessage()
 * and eraseMessage() build the longer text, which is empty when everything was stored.
 */
#include "sendreport.h"

namespace {

const char* const kIdentityBlock = "the boot and identity settings";
const char* const kNetworkBlock = "the network addresses (IP, net mask, gateway, DNS)";
const char* const kReadAgain = " Reading the sensor again (choose it with Ctrl+O) shows what it holds.";
const char* const kShownAgain = " The window now shows what the sensor holds.";

// Upper-cases only the first character, so the block names, written for use mid-sentence, can also
// open one; an empty text stays empty.
QString capitalised(const QString& text)
{
    return text.left(1).toUpper() + text.mid(1);
}

} // namespace

MemoryWrite SendReport::overall(const Sensor::BlockWrites& writes)
{
    // Failed outranks Unverified, which outranks Stored: identity Stored with network Unverified
    // gives Unverified.
    if (writes.identity == MemoryWrite::Failed || writes.network == MemoryWrite::Failed)
        return MemoryWrite::Failed;
    return writes.unverified() ? MemoryWrite::Unverified : MemoryWrite::Stored;
}

QString SendReport::status(MemoryWrite result)
{
    switch (result) {
    case MemoryWrite::Stored:
        return "Memory successfully written";
    case MemoryWrite::Unverified:
        return "Memory write not verified";
    case MemoryWrite::Failed:
        break;
    }
    return "Failed to write memory";
}

QString SendReport::title(MemoryWrite result)
{
    // Stored and Failed share this title; since a fully stored result shows no box, the title is
    // only seen for failures.
    return result == MemoryWrite::Unverified ? "Write not verified" : "Error";
}

QString SendReport::blockSentence(const QString& block, MemoryWrite result)
{
    switch (result) {
    case MemoryWrite::Stored:
        return capitalised(block) + " were stored.";
    case MemoryWrite::Unverified:
        return capitalised(block) +
               " were sent, but the sensor did not answer when they were read back, so the write could "
               "not be verified.";
    case MemoryWrite::Failed:
        break;
    }
    return "Writing " + block + " to the sensor failed.";
}

QString SendReport::sendMessage(const Sensor::BlockWrites& writes, bool readBack)
{
    if (writes.complete())
        return {};
    const QString shown = readBack ? kShownAgain : "";
    // A partly stored send has one block Stored and the other Failed, so neither is unverified and
    // the read-again hint is never needed here.
    if (writes.partlyStored()) {
        return (writes.identityStored()
                    ? "Writing the network addresses (IP, net mask, gateway, DNS) to the sensor failed; the "
                      "other settings were stored."
                    : "Writing the boot and identity settings to the sensor failed; the network addresses "
                      "were stored.") +
               shown;
    }
    // Otherwise each block gets its own sentence. The tail says the window now shows the sensor,
    // or, when it does not and a write went unverified, how to read the sensor again.
    return blockSentence(kIdentityBlock, writes.identity) + " " +
           blockSentence(kNetworkBlock, writes.network) +
           (readBack              ? kShownAgain
            : writes.unverified() ? kReadAgain
                                  : "");
}

QString SendReport::heldAfterSend(const QString& sensor, const QStringList& differing)
{
    if (differing.isEmpty())
        return sensor + " holds all the settings sent.";
    // Names join like a spoken list: one name stays as it is, and three become "a, b and c".
    const QString named =
        differing.size() == 1
            ? differing.first()
            : QStringList(differing.mid(0, differing.size() - 1)).join(", ") + " and " + differing.last();
    return sensor + " holds other values than were sent for " + named + ".";
}

QString SendReport::eraseMessage(MemoryWrite erase)
{
    // Stored gives no message at all.
    switch (erase) {
    case MemoryWrite::Stored:
        return {};
    case MemoryWrite::Unverified:
        return "The boot menu erase was sent, but the sensor did not answer when the boot menu was read "
               "back, so the erase could not be verified.";
    case MemoryWrite::Failed:
        break;
    }
    return "Erasing the boot menu on the sensor failed.";
}

QString SendReport::lostSensorMessage()
{
    return "The sensor was no longer open when the settings were to be sent; nothing was written.";
}
