#pragma once

#include <functional>
#include <string>
#include <vector>

class CDMDecoder;

// The text of the decoder tooltip of a timeline: per decoder its type and version, MAC text and
// address, then its problems and the readings of its loop-trigger boxes. No widget.
class DecoderTooltipText {
public:
    struct LoopTriggerBox {
        std::string name;
        int strength = 0;
        int temperatureTenths = 0;  // tenths of a degree
    };
    // The active loop-trigger boxes of a decoder.
    using BoxesOf = std::function<std::vector<LoopTriggerBox>(const CDMDecoder&)>;

    // Lines end with "\r\n"; "lgLabel_No_Decoder_Selected" when no decoder gave a text.
    static std::string Build(const std::vector<const CDMDecoder*>& decoders, const BoxesOf& boxes);
    // One box's line: "Track-Sensor: name\tStrength: 80\tTemperature: 21".
    static std::string BoxLine(const LoopTriggerBox& box);
};
