#pragma once

#include <cstdint>
#include <string>

class CDMComm;
class CDecoderConnection;

// What the connect wizard's progress line says and shows for a connection: a state word, a
// sentence naming the device kind, and a device picture with an overlay (numbers of the decoder
// pictures). A connected device shows its own name and MAC address, looked up in the client by
// id at each drawing. Widget-free.
class ConnectProgressLine {
public:
    // Device pictures.
    static constexpr int kUnknownImage = 0;
    static constexpr int kDecoderImage = 5;
    static constexpr int kSerialImage = 11;
    static constexpr int kNetworkImage = 12;
    static constexpr int kQuarnetImage = 39;
    // Overlays.
    static constexpr int kNoOverlay = 0;
    static constexpr int kFailedOverlay = 1;
    static constexpr int kConnectedOverlay = 2;
    static constexpr int kBusyOverlay = 4;

    std::string word;
    std::string sentence;
    int image = kUnknownImage;
    int overlay = kNoOverlay;

    // The line of the connection; comm may be null (then a connected device is unnamed).
    static ConnectProgressLine Of(const CDecoderConnection& connection, CDMComm* comm);
    // The line of a state, for the kind, the method (1 network) and the device's name and MAC.
    static ConnectProgressLine Of(int32_t state, uint8_t kind, const std::string& kindName,
                                  int32_t method, const std::string& deviceName,
                                  const std::string& deviceMac);
};
