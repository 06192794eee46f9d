/*
 * Turns a status number into a text in the current language and into a marker number. The statuses
 * that both text forms name are settled first; the short form then stops with an empty text, while
 * the long form goes on to the rest. An unknown status gives an empty text and marker 0.
 */
#include "core/model/CompetitorStatusText.h"

#include "core/foundation/Languages.h"

std::string CompetitorStatusText(uint8_t status, bool shortForm) {
    switch (status) {
        case 1:
            return CLanguages::CurrentText("razavLabel_Garage");
        case 2:
        case 4:
        case 5:
            return CLanguages::CurrentText("lgLabel_DNF");
        case 3:
        case 7:
            return CLanguages::CurrentText("lgLabel_DQ");
        case 6:
            return CLanguages::CurrentText("lgLabel_DNS");
        default:
            break;
    }
    if (shortForm) {
        return std::string();
    }
    if (status == 0) {
        return CLanguages::CurrentText("lgLabel_Active");
    }
    if (status == 18) {
        return CLanguages::CurrentText("lgLabel_PastChampion");
    }
    // Status 8 gives the label followed by 1, status 17 the label followed by 10.
    if (status >= 8 && status <= 17) {
        return CLanguages::CurrentText("lgLabel_ShortProvisional") + std::to_string(status - 7);
    }
    return std::string();
}

uint8_t CompetitorStatusMarker(uint8_t status) {
    switch (status) {
        case 2:
        case 4:
        case 5:
            return 9;
        case 3:
        case 7:
            return 10;
        case 6:
            return 8;
        case 1:
            return 13;
        default:
            return 0;
    }
}
