/*
 * Opens a sensor by serial, asks it for its info frame, picks the model class from the type text
 * in that frame and builds that class around the open transport. The info frame is then handed to
 * the new object as a received packet, and the sensor is put into calibration mode. Every failure
 * on the way closes the transport and records its reason in the outcome.
 */
#include "opensensor.h"

#include "morvek.h"
#include "quvix_kadro.h"
#include "quvix_renu.h"
#include "quvix_tavi.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The model is chosen by the type text alone: a frame that holds it opens,
// even when it is too short for the identity and frequency rows.
constexpr int kTypeTextSize = kMinimumInfoFrameSize - kFrameHeaderSize;

enum class Model { Tavi, Renu, Kadro, Morvek, Unknown };

// The first entry whose word occurs anywhere in the text wins, so table order breaks ties: a text
// holding both "Renu" and "Tavi" gives Tavi. "Quvix Upload" also gives Renu. The chosen entry's
// line is printed.
Model modelOf(const std::string& typeText)
{
    struct Choice {
        const char* word;
        const char* line;
        Model model;
    };
    static const Choice kChoices[] = {
        {"Tavi", "Tavi Device", Model::Tavi},       {"Renu", "Renu Device", Model::Renu},
        {"Kadro", "Kadro Device", Model::Kadro},    {"Quvix Upload", "Quvix Upload App", Model::Renu},
        {"Morvek", "Morvek Device", Model::Morvek},
    };
    for (const Choice& choice : kChoices) {
        if (typeText.find(choice.word) != std::string::npos) {
            std::printf("%s\n", choice.line);
            return choice.model;
        }
    }
    return Model::Unknown;
}

std::unique_ptr<quvix2_base> construct(Model model, std::unique_ptr<usb_comm_device> transport)
{
    switch (model) {
    case Model::Tavi:
        return std::make_unique<quvix_tavi>(std::move(transport));
    case Model::Renu:
        return std::make_unique<quvix_renu>(std::move(transport));
    case Model::Kadro:
        return std::make_unique<quvix_kadro>(std::move(transport));
    case Model::Morvek:
        return std::make_unique<morvek>(std::move(transport));
    case Model::Unknown:
        break;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<quvix2_base> openSensor(const char* serial, OpenOutcome* outcome)
{
    OpenOutcome ignored;
    OpenOutcome& report = outcome ? *outcome : ignored;
    // Cleared first, so a caller's outcome never keeps the size or type text from an earlier call.
    report = OpenOutcome{};
    OpenFailure& why = report.failure;
    why = OpenFailure::Unavailable;
    std::unique_ptr<usb_comm_device> transport = usb_comm_device::open(serial);
    if (!transport)
        return nullptr;
    uint8_t frame[kMaxInfoFrameSize] = {};
    int length = 0;
    if (!requestSensorInfo(*transport, frame, &length) || length < kMinimumInfoFrameSize) {
        std::printf("Unable to get Quvix ID\n");
        transport->close();
        // A frame that came but could not be used counts as unreadable. A request that left the
        // length at 0 counts as silent.
        why = length > 0 ? OpenFailure::Unreadable : OpenFailure::Silent;
        report.infoFrameSize = length;
        return nullptr;
    }
    std::string typeText(reinterpret_cast<const char*>(frame + kFrameHeaderSize), kTypeTextSize);
    typeText[kTypeTextSize - 1] = '\0';
    const Model model = modelOf(typeText);
    if (model == Model::Unknown) {
        std::printf("Quvix type[%s] not recognised\n", typeText.c_str());
        transport->close();
        why = OpenFailure::UnknownModel;
        report.typeText = typeText.c_str();
        return nullptr;
    }
    why = OpenFailure::None;
    std::unique_ptr<quvix2_base> device = construct(model, std::move(transport));
    device->handlePacket(frame, length);
    device->enterCalibrationMode();
    return device;
}

void listSensors(std::vector<SensorListEntry>& list)
{
    enumerateSensors(list);
}
