/*
 * Decides whether one decoder belongs in a list by three tests in turn: its device class, its
 * name, then the list kind.
 */
#include "console/decoders/DecoderFilter.h"

#include "core/model/DMDecoder.h"

bool MatchDecoderFilter(const CDMDecoder& decoder, uint8_t deviceClass, int listKind,
                        const std::string& filter) {
    if (decoder.GetKind() != deviceClass) {
        return false;
    }
    const std::string& name = decoder.GetName();
    // The match runs both ways: the filter "Loop 12" takes a decoder named "Loop 12 B" and also
    // one named "Loop 1". A decoder with an empty name passes every filter, since an empty string
    // is found in any text.
    if (name.find(filter) == std::string::npos && filter.find(name) == std::string::npos) {
        return false;
    }
    const bool hidden = decoder.GetHidden() != 0;
    const bool present = decoder.GetOnline() != 0;
    const bool onPort = decoder.GetPort() != -1;
    const bool connected = decoder.GetConnectionState() != 0;
    switch (listKind) {
        case DecoderFilter::kNotHidden:
            return !hidden;
        case DecoderFilter::kPresentWithoutPort:
            return present && !onPort && !hidden;
        case DecoderFilter::kNotConnectedOnPort:
            // Hidden decoders are taken here too, unlike in the other list kinds.
            return onPort && !connected;
        case DecoderFilter::kOnPort:
            return onPort && !hidden;
        case DecoderFilter::kAvailableToConnect:
            return present && !connected && !onPort && !hidden;
        default:
            return false;
    }
}
