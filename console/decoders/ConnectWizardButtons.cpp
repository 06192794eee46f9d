/*
 * Works out from the host text, the device selection and the connection state which wizard buttons
 * are enabled, keeping no state of its own.
 */
#include "console/decoders/ConnectWizardButtons.h"

#include "console/decoders/DecoderConnection.h"

bool ConnectWizardButtons::GeneralCanGoNext(bool hostShown, const std::string& hostText,
                                            bool deviceSelected) {
    if (hostShown) {
        return CharacterCount(hostText) >= kMinimumHostLength;
    }
    return deviceSelected;
}

bool ConnectWizardButtons::FinishCanGoBack(int32_t state) {
    // Relies on the ended states being numbered above kSearching, so a new state has to fit that
    // order.
    return state > CDecoderConnection::kSearching;
}

bool ConnectWizardButtons::FinishCanGoNext(int32_t state) {
    return state == CDecoderConnection::kConnected;
}

size_t ConnectWizardButtons::CharacterCount(const std::string& text) {
    size_t count = 0;
    // A euro sign is E2 82 AC in UTF-8: only E2 is counted.
    for (const char c : text) {
        // Continuation bytes of a UTF-8 sequence do not start a character.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}
