/*
 * Turns the state of a decoder connection into the texts, picture and overlay of one progress
 * line. The first Of collects the values from the connection and looks the device up in the comm;
 * the second maps plain values to a line, so it works without a connection. Nothing is kept
 * between calls.
 */
#include "console/decoders/ConnectProgressLine.h"

#include "console/decoders/DecoderConnection.h"
#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/DMDecoder.h"

namespace {

std::string WithKind(const char* key, const std::string& kindName) {
    const CLanguages* languages = CLanguages::Current();
    // Without a current language the bare key is shown and the kind name is left out.
    return languages != nullptr ? languages->GetTextArg(key, kindName) : std::string(key);
}

}  // namespace

ConnectProgressLine ConnectProgressLine::Of(const CDecoderConnection& connection, CDMComm* comm) {
    std::string name;
    std::string mac;
    // The id is tested before it is dereferenced. If the id or the device is missing, name and MAC
    // stay empty, and a connected line has a picture but no text.
    if (comm != nullptr && connection.GetDeviceId()) {
        if (const CDMDecoder* device = comm->FindDecoder(*connection.GetDeviceId())) {
            name = device->GetName();
            mac = device->GetMacText();
        }
    }
    return Of(connection.GetState(), connection.GetKind(), connection.GetKindName(),
              connection.GetMethod(), name, mac);
}

ConnectProgressLine ConnectProgressLine::Of(int32_t state, uint8_t kind,
                                            const std::string& kindName, int32_t method,
                                            const std::string& deviceName,
                                            const std::string& deviceMac) {
    // Any method but the network one gets the serial picture, just as any kind but kQuarnet gets
    // the decoder picture.
    const int portImage =
        method == CDecoderConnection::kNetworkMethod ? kNetworkImage : kSerialImage;
    const int deviceImage = kind == CDecoderConnection::kQuarnet ? kQuarnetImage : kDecoderImage;
    ConnectProgressLine line;
    switch (state) {
        case CDecoderConnection::kOpening:
            line.word = LanguageText("lgLabel_Opening");
            line.sentence = WithKind("lgLabel_Opening_Device_Port", kindName);
            line.image = portImage;
            line.overlay = kBusyOverlay;
            break;
        case CDecoderConnection::kSearching:
            line.word = LanguageText("lgLabel_Searching");
            line.sentence = WithKind("lgLabel_Searching_For_Device", kindName);
            line.image = deviceImage;
            line.overlay = kBusyOverlay;
            break;
        case CDecoderConnection::kConnected:
            line.word = deviceName;
            line.sentence = deviceMac;
            line.image = deviceImage;
            line.overlay = kConnectedOverlay;
            break;
        // As with opening, the picture is that of the port: a failed network attempt gives picture
        // 12 with overlay 1.
        case CDecoderConnection::kFailed:
            line.word = LanguageText("lgLabel_Error");
            line.sentence = WithKind("lgLabel_Unable_to_Open_Device_Port", kindName);
            line.image = portImage;
            line.overlay = kFailedOverlay;
            break;
        // Sets only the texts; the picture and overlay keep their defaults, unknown and none.
        default:
            line.word = LanguageText("lgLabel_Unknown");
            line.sentence = LanguageText("lgLabel_Unknown");
            break;
    }
    return line;
}
