/*
 * Builds a hidden competitor and copies the identity fields of one competitor into another,
 * optionally with its transponders.
 */
#include "server/data/DMCompetitor.h"

#include <algorithm>
#include <string>
#include <vector>

CDMCompetitor::CDMCompetitor(uint32_t id) {
    SetId(id);
    SetHidden(0x01);
}

CDMCompetitor::~CDMCompetitor() = default;

void CDMCompetitor::CopyFrom(const CBaseCompetitor& source, bool withTransponders) {
    SetRegistration(source.GetRegistration());
    SetNumber(source.GetNumber());
    SetClass(source.GetClass());
    SetDriverRegistration(source.GetDriverRegistration());
    SetFirstName(source.GetFirstName());
    SetLastName(source.GetLastName());
    BuildFullName();
    SetSelectedTransponderIndex(source.GetSelectedTransponderIndex());
    // The longer of the two lists sets the length: with five texts here and three in the source,
    // three are copied and the last two become empty.
    std::vector<std::string> texts = GetTexts();
    const std::vector<std::string>& from = source.GetTexts();
    texts.resize(std::max(texts.size(), from.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        texts[i] = i < from.size() ? from[i] : std::string();
    }
    SetTexts(texts);
    if (withTransponders) {
        std::vector<uint32_t> numbers;
        numbers.reserve(source.GetTransponders().size());
        for (const uint32_t code : source.GetTransponders()) {
            // The mask drops the kind bits, so just the transponder number is handed on.
            numbers.push_back(code & kNumberMask);
        }
        SetTransponders(numbers);
        SetDriverNames(source.GetDriverNames());
    }
}
