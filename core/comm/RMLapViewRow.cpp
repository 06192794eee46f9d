/*
 * Works out what a lap-view row shows from its flag bits and its competitor, without storing text.
 * GetName asks the competitor first and falls back to GetText, which picks a flag label, a
 * transponder code or an unassigned label by the kind in bits 2-4. The setters rewrite bits of
 * that same flags word, so the next GetText follows them.
 */
#include "core/comm/RMLapViewRow.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseCompetitor.h"

std::string CRMLapViewRow::GetCompetitorNumber() const {
    if (m_competitor == nullptr || m_competitor->GetNumber().empty()) {
        return "??";
    }
    return m_competitor->GetNumber();
}

std::string CRMLapViewRow::GetName() const {
    if (m_competitor == nullptr) {
        return GetText();
    }
    return m_competitor->GetDriverDisplayName(m_fields.driver);
}

std::string CRMLapViewRow::GetText() const {
    if (IsFlag()) {
        const char* key = FlagTextKey(GetFlags());
        return key != nullptr ? CLanguages::CurrentText(key) : std::string();
    }
    // A row with an id but no competitor set yet gets an empty text, so GetName stays empty until
    // SetCompetitor supplies one.
    if (GetCompetitorId() != -1) {
        return {};
    }
    if (GetKind() == kKindTransponder) {
        char code[32];
        FormatTransponderCode(code, sizeof code, m_fields.transponder);
        return code;
    }
    const char* key = UnassignedTextKey(GetKind());
    return key != nullptr ? CLanguages::CurrentText(key) : std::string();
}

bool CRMLapViewRow::IsPhotocell() const {
    const uint32_t kind = GetKind();
    return kind == kKindPhotocell || kind == kKindPhotocell2 || kind == kKindCameraPhotocell;
}

bool CRMLapViewRow::LacksRegistration() const {
    return m_competitor == nullptr || m_competitor->GetRegistration().empty();
}

void CRMLapViewRow::SetValidated(bool validated) {
    // On a deleted row this clears the bit even when validated is true, so SetDeleted(false) has
    // to come first.
    SetBit(kFlagValidated, validated && (m_fields.flags & kFlagDeleted) == 0);
}

void CRMLapViewRow::MakeManual() {
    SetKind(kKindManual);
    SetBit(kFlagInvalid, true);
}

void CRMLapViewRow::MakeFlag() {
    SetKind(kKindFlag);
}

void CRMLapViewRow::SetFlag(uint32_t colour, uint32_t event) {
    // Clears bits 16-21, then writes both values: colour 4 with event 2 gives 0x40000 | 0x100000 =
    // 0x140000, which FlagTextKey reads as the finish flag. Values above 7 lose their high bits.
    m_fields.flags = (m_fields.flags & ~(0x3Fu << kColourShift)) | ((colour & 7) << kColourShift) |
                     ((event & 7) << kEventShift);
}

const char* CRMLapViewRow::FlagTextKey(uint32_t flags) {
    // Bit 21 is also the top bit of the three-bit event, so events 4 to 7 end here and 0 to 3
    // reach the switch, where only 0 goes on to the colour.
    if ((flags & kFlagNoText) != 0) {
        return nullptr;
    }
    const uint32_t event = (flags >> kEventShift) & 7;
    const uint32_t colour = (flags >> kColourShift) & 7;
    switch (event) {
        case 1:
            return "lglabel_White_Flag";
        case 2:
            return "lgLabel_Finish_Flag";
        case 3:
            return "lgLabel_Extra_Flag";
        case 0:
            break;
        default:
            return nullptr;
    }
    static constexpr const char* kByColour[] = {"lgLabel_Warmup_Flag", "lgLabel_Green_Flag",
                                                "lgLabel_Yellow_Flag", "lgLabel_YellowNC_Flag",
                                                "lgLabel_Red_Flag"};
    return colour < 5 ? kByColour[colour] : nullptr;
}

const char* CRMLapViewRow::UnassignedTextKey(uint32_t kind) {
    switch (kind) {
        case kKindPhotocell:
        case kKindPhotocell2:
            return "lgLabel_Unassigned_Photocell";
        case kKindManual:
            return "lgLabel_Unassigned_Manual";
        case kKindCameraPhotocell:
            return "lgLabel_Camera_Photocell";
        default:
            return nullptr;
    }
}
