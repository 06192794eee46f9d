#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <string>

// A championship, stored as texts. It has no parameter form.
class CBaseChampionship : public CVxObject {
public:
    CBaseChampionship() = default;
    ~CBaseChampionship() override;
    CBaseChampionship(const CBaseChampionship&) = default;
    CBaseChampionship& operator=(const CBaseChampionship&) = default;

    void Exchange(CParameters& params, bool load, int version = -1) override;
    // Written: id, definition, text 2, text 3. Read: the three texts, the reader of a message
    // having taken the id. A short read leaves all three texts unchanged.
    void Serialize(CVxBuffer& buffer, bool read) override;

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    // The championship editor's whole XML document.
    const std::string& GetDefinition() const { return m_definition; }
    void SetDefinition(const std::string& definition) { m_definition = definition; }
    const std::string& GetText2() const { return m_text2; }
    void SetText2(const std::string& text) { m_text2 = text; }
    const std::string& GetText3() const { return m_text3; }
    void SetText3(const std::string& text) { m_text3 = text; }

private:
    uint32_t m_id = 0xFFFFFFFF;
    std::string m_definition;
    std::string m_text2;
    std::string m_text3;
};
