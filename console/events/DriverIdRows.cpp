/*
 * Keeps the codes and names in two arrays that share the row index, and converts between a code
 * and its field text. The accessors check the row before they index, so a wrong row never reaches
 * the arrays.
 */
#include "console/events/DriverIdRows.h"

#include "core/comm/RMComm.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseTxTranslation.h"

#include <cctype>

void DriverIdRows::SetTransponder(int row, uint32_t code) {
    if (IsRow(row)) {
        m_codes[static_cast<size_t>(row)] = code;
    }
}

uint32_t DriverIdRows::GetTransponder(int row) const {
    return IsRow(row) ? m_codes[static_cast<size_t>(row)] : 0;
}

void DriverIdRows::SetDriverName(int row, const std::string& name) {
    if (IsRow(row)) {
        m_names[static_cast<size_t>(row)] = name;
    }
}

std::string DriverIdRows::GetDriverName(int row) const {
    return IsRow(row) ? m_names[static_cast<size_t>(row)] : std::string();
}

void DriverIdRows::Clear() {
    m_codes.fill(0);
    m_names.fill({});
}

uint32_t DriverIdRows::ReadCode(CRMComm& comm, const std::string& text) {
    std::string upper = text;
    for (char& c : upper) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which bytes of UTF-8 text can have.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (upper.empty()) {
        return 0;
    }
    // Translations come before parsing, so a text that is both a short number and a readable code
    // gives the translation's code.
    if (const CBaseTxTranslation* translation = comm.FindTxTranslationByKey(upper)) {
        return translation->GetId();
    }
    return ParseTransponderCode(upper.c_str());
}

std::string DriverIdRows::CodeText(uint32_t code) {
    if (code == 0) {
        return {};
    }
    char buffer[32] = {};
    FormatTransponderCode(buffer, sizeof buffer, code);
    return buffer;
}
