#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <string>

// A transponder translation: a text under a 32-bit id. It has no parameter form.
class CBaseTxTranslation : public CVxObject {
public:
    CBaseTxTranslation() = default;
    ~CBaseTxTranslation() override;
    CBaseTxTranslation(const CBaseTxTranslation&) = default;
    CBaseTxTranslation& operator=(const CBaseTxTranslation&) = default;

    void Exchange(CParameters& params, bool load, int version = -1) override;
    // Written: id and text. Read: the text only, the reader of a message having taken the id.
    // A short read leaves the text unchanged.
    void Serialize(CVxBuffer& buffer, bool read) override;

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }

private:
    uint32_t m_id = 0xFFFFFFFF;
    std::string m_text;
};
