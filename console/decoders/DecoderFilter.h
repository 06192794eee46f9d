#pragma once

#include <cstdint>
#include <string>

class CDMDecoder;

// The lists a decoder view shows, and the filter every decoder list applies.
class DecoderFilter {
public:
    enum ListKind : int {
        kNotHidden = 1,
        kPresentWithoutPort = 2,
        kNotConnectedOnPort = 3,
        kOnPort = 4,  // the connected decoders of the system
        kAvailableToConnect = 5,
    };
};

// True when the decoder is of the device class, its name contains the filter text or lies within
// it (case-sensitive; an empty filter takes every name), and it belongs in the list kind; false
// for any other list kind.
bool MatchDecoderFilter(const CDMDecoder& decoder, uint8_t deviceClass, int listKind,
                        const std::string& filter);
