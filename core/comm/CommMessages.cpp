/*
 * Turns message ids, language keys, timeline codes and raw bytes into text for logs and display.
 * The timeline lookup chooses a key and sends it through the language lookup, so it shares that
 * function's fallback to the bare key.
 */
#include "core/comm/CommMessages.h"

#include "core/foundation/Languages.h"
#include "core/foundation/SystemFunctions.h"
#include "core/kernel/Message.h"

#include <cstdio>

void ReportUnhandledMessage(const CMessage& message) {
    DebugPrint("Message 0x%08X not implemented (0x%04X -> 0x%04X)!\r\n",
               static_cast<unsigned>(message.GetId()),
               static_cast<unsigned>(message.GetSourceModule()),
               static_cast<unsigned>(message.GetDestinationModule()));
}

std::string LanguageText(const std::string& key) {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->GetText(key) : key;
}

std::string TimelineFunctionText(uint32_t functionCode) {
    switch (functionCode) {
        case 257:
            return LanguageText("lgLabel_TimelineStartFinish");
        case 258:
            return LanguageText("lgLabel_TimelineStartFinishSpeed");
        case 1025:
            return LanguageText("lgLabel_TimelinePitStartFinish");
        case 1281:
            return LanguageText("lgLabel_TimelinePitIn");
        case 1537:
            return LanguageText("lgLabel_TimelinePitOut");
        // The digit is the distance from 2560, so 2562 yields the key ending in Intermediate2.
        case 2561:
        case 2562:
        case 2563:
            return LanguageText("lgLabel_TimelineIntermediate" + std::to_string(functionCode - 2560));
        case 2817:
        case 2818:
        case 2819:
            return LanguageText("lgLabel_TimelineIntermediateSpeed" +
                                std::to_string(functionCode - 2816));
        default:
            return LanguageText("");
    }
}

std::string FormatHexBytes(const std::vector<uint8_t>& bytes, const char* separator) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Two digits, a space and the terminator take 4 of the 16 bytes, so a separator beyond 12
        // characters is cut by snprintf. The space follows the last byte too: 0A FF with "-" gives
        // "0A -FF ".
        char byte[16];
        std::snprintf(byte, sizeof byte, "%02X %s", bytes[i], i + 1 < bytes.size() ? separator : "");
        text += byte;
    }
    return text;
}
