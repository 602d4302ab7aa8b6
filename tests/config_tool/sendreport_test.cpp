// The words for a send's and a boot menu erase's outcome: every block is
// named with what became of it, and nothing is called written or failed
// that the read-back did not show.

#include "sendreport.h"

#include <gtest/gtest.h>

namespace {

using W = MemoryWrite;

// The sentences that the expected messages are built from; each row joins them with single spaces.
const char* const kIdentityStored = "The boot and identity settings were stored.";
const char* const kIdentityFailed = "Writing the boot and identity settings to the sensor failed.";
const char* const kIdentityUnverified =
    "The boot and identity settings were sent, but the sensor did not answer "
    "when they were read back, so the write could not be verified.";
const char* const kNetworkFailed =
    "Writing the network addresses (IP, net mask, gateway, DNS) to the sensor failed.";
const char* const kNetworkUnverified =
    "The network addresses (IP, net mask, gateway, DNS) were sent, but the "
    "sensor did not answer when they were read back, so the write could not "
    "be verified.";
const char* const kReadAgain = "Reading the sensor again (choose it with Ctrl+O) shows what it holds.";

} // namespace

TEST(SendReport, NamesEachBlockAndWhatBecameOfIt)
{
    // One row per pair of block outcomes, with the status line that overall() leads to and the
    // exact text that sendMessage gives.
    struct Case {
        W identity;
        W network;
        const char* status;
        QString message;
    };
    // Held as a QString so that a plain text plus it yields a QString; two const char pointers
    // cannot be added.
    const QString space = " ";
    // In these rows any Failed block makes the status a failure, even beside an Unverified one.
    // Messages name identity first, then network, and kReadAgain is added once whenever a block is
    // Unverified. Stored with Failed gets one joined sentence instead of two.
    const Case cases[] = {
        {W::Stored, W::Stored, "Memory successfully written", ""},
        {W::Failed, W::Failed, "Failed to write memory", kIdentityFailed + space + kNetworkFailed},
        {W::Unverified, W::Unverified, "Memory write not verified",
         kIdentityUnverified + space + kNetworkUnverified + space + kReadAgain},
        {W::Stored, W::Unverified, "Memory write not verified",
         kIdentityStored + space + kNetworkUnverified + space + kReadAgain},
        {W::Failed, W::Unverified, "Failed to write memory",
         kIdentityFailed + space + kNetworkUnverified + space + kReadAgain},
        {W::Stored, W::Failed, "Failed to write memory",
         "Writing the network addresses (IP, net mask, gateway, DNS) to the sensor failed; the other "
         "settings "
         "were stored."},
    };
    for (const Case& c : cases) {
        Sensor::BlockWrites writes;
        writes.identity = c.identity;
        writes.network = c.network;
        SCOPED_TRACE(c.status);
        EXPECT_EQ(SendReport::status(SendReport::overall(writes)), c.status);
        // Compared as std::string so that a mismatch prints as readable text.
        EXPECT_EQ(SendReport::sendMessage(writes, false).toStdString(), c.message.toStdString());
    }
    // Only a Failed erase is checked against its exact sentence; an Unverified one is checked just
    // for the phrase, and a Stored erase says nothing.
    EXPECT_EQ(SendReport::eraseMessage(W::Stored), "");
    EXPECT_EQ(SendReport::eraseMessage(W::Failed), "Erasing the boot menu on the sensor failed.");
    EXPECT_TRUE(SendReport::eraseMessage(W::Unverified).contains("could not be verified"));
    EXPECT_EQ(SendReport::title(W::Unverified), "Write not verified");
    EXPECT_EQ(SendReport::title(W::Failed), "Error");
}
