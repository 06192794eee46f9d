/*
 * Replaces two heartbeat texts for legacy boards; letters other than G, U and K use the base
 * texts, so Y still reads "Yellow".
 */
#include "feeds/sorvane/SorvInfoCadrelle.h"

std::string CSorvInfoCadrelle::FlagText(char letter) const {
    switch (letter) {
        case 'G':
        case 'U':
        case 'K':
            return "Green ";
        default:
            return CSorvInfoBase::FlagText(letter);
    }
}

std::string CSorvInfoCadrelle::LapsToGoText(int32_t laps) const {
    return RunHasDistanceAndTime() || laps <= 0 ? std::string("0") : std::to_string(laps);
}
