#pragma once

#include "core/comm/VxViewCell.h"

#include <vector>

// The transponders of a competitor (type code 9): a list of 32-bit transponder ids and their
// text. It travels as the count, the style byte, the ids and the text.
class CVxTransponderCell : public CVxViewCell {
public:
    static constexpr size_t kMaxTextBytes = 63;

    void Serialize(CVxBuffer& buffer, bool read) override;
    // The first id, 0 for an empty list.
    uint32_t GetDWord() const override;
    const std::vector<uint32_t>* GetTransponders() const override { return &m_transponders; }
    std::unique_ptr<CVxViewCell> CreateEmpty() const override;

private:
    std::vector<uint32_t> m_transponders;
};
