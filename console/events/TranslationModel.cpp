#include "console/events/TranslationModel.h"

#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/ModifyTxTranslation.h"

#include <cctype>

namespace {

bool ValidCode(uint32_t code) {
    return code != 0 && code <= TranslationModel::kLargestCode;
}

}  // namespace

TranslationModel::TranslationModel(CRMComm& comm, int64_t id) : m_comm(comm), m_id(id) {
    if (Adding()) {
        return;
    }
    const CBaseTxTranslation* found = m_comm.FindTxTranslation(static_cast<uint32_t>(id));
    m_found = found != nullptr;
    if (m_found) {
        m_opening.code = CodeText(found->GetId());
        m_opening.shortNumber = found->GetText();
    }
}

uint32_t TranslationModel::ReadCode(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // A number past the code range (a negative one wraps there) would carry kind bits: it is no
    // code, and the refusal must not name a transponder the operator never typed.
    const uint32_t code = ParseTransponderCode(upper.c_str());
    return code <= kLargestCode ? code : 0;
}

std::string TranslationModel::CodeText(uint32_t code) {
    char buffer[21] = {};
    FormatTransponderCode(buffer, sizeof buffer, code);
    return buffer;
}

TranslationModel::Outcome TranslationModel::Apply(const Fields& fields) {
    if (!m_found) {
        return Outcome::kNotFound;
    }
    const uint32_t code = ReadCode(fields.code);
    const bool sameCode = !Adding() && code == static_cast<uint32_t>(m_id);
    if (!ValidCode(code) || (!sameCode && m_comm.FindTxTranslation(code) != nullptr)) {
        return Outcome::kCodeTaken;
    }
    if (fields.shortNumber.empty() || fields.shortNumber == "0") {
        return Outcome::kNoShortNumber;
    }
    const CBaseTxTranslation* holder = m_comm.FindTxTranslationByKey(fields.shortNumber);
    if (holder != nullptr && (Adding() || holder->GetId() != static_cast<uint32_t>(m_id))) {
        return Outcome::kShortNumberTaken;
    }
    if (sameCode) {
        // The record keeps its code: its short number changes in place, nothing is deleted.
        CModifyTxTranslation* modified = m_comm.ModifyTxTranslation(code);
        if (modified == nullptr) {
            return Outcome::kNotFound;
        }
        modified->SetText(fields.shortNumber);
        return m_comm.CommitChanges(0, 0) ? Outcome::kStored : Outcome::kNotSent;
    }
    CModifyTxTranslation* added = m_comm.NewTxTranslation();
    added->SetId(code);
    added->SetText(fields.shortNumber);
    if (!m_comm.CommitChanges(0, 0)) {
        return Outcome::kNotSent;
    }
    if (!Adding()) {
        // Only now that the new record is on its way is the old one let go of; a failed commit
        // leaves the old translation in place.
        m_comm.DeleteTxTranslation(static_cast<uint32_t>(m_id));
        m_id = code;
    }
    return Outcome::kStored;
}

std::string TranslationModel::Message(Outcome outcome, const std::string& codeText) {
    const CLanguages* languages = CLanguages::Current();
    const char* key = nullptr;
    switch (outcome) {
        case Outcome::kCodeTaken:
            key = "lgMsgError_Tx_Already_Used_In_Transl_Formatted";
            break;
        case Outcome::kShortNumberTaken:
            key = "lgMsgError_ShortNr_Already_Used_In_Transl_Formatted";
            break;
        case Outcome::kNotSent:
            key = "lgMsgGeneral_Translation_Not_Saved";
            break;
        default:
            return {};
    }
    const std::string text = codeText.substr(0, 20);
    return languages == nullptr ? std::string(key) : languages->FormatText(key, text);
}

bool TranslationModel::TakeDecoderCode(uint32_t transponder, std::string& codeText) {
    // The kind bits are no part of the code a translation is keyed by.
    transponder &= kLargestCode;
    if (transponder < kSmallestDecoderCode) {
        return false;
    }
    if (ValidCode(ReadCode(codeText))) {
        return false;
    }
    codeText = CodeText(transponder);
    return true;
}
