#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <string>
#include <vector>

// The definition of a user-defined data field of tracks, events, runs or competitors (the
// competitors' additional fields, the runs' weather with its choices). A definition has no id:
// messages name it by its field list and its position there. It has no parameter form.
class CBaseField : public CVxObject {
public:
    // Bit of the flags: the field is in use. The other bits are carried unchanged.
    static constexpr uint8_t kActive = 0x01;

    CBaseField() = default;
    ~CBaseField() override;
    CBaseField(const CBaseField&) = default;
    CBaseField& operator=(const CBaseField&) = default;

    void Exchange(CParameters& params, bool load, int version = -1) override;
    // Name, caption, size 1, size 2, choice, reserved, flags, a signed 32-bit number of choices
    // and the choice texts. Reading replaces the choices; a short or corrupt read leaves the whole
    // definition unchanged.
    void Serialize(CVxBuffer& buffer, bool read) override;

    const std::string& GetFieldName() const { return m_name; }
    void SetFieldName(const std::string& name) { m_name = name; }
    // Language key of the field's column header.
    const std::string& GetCaption() const { return m_caption; }
    void SetCaption(const std::string& caption) { m_caption = caption; }
    int32_t GetSize1() const { return m_size1; }
    void SetSize1(int32_t size) { m_size1 = size; }
    uint8_t GetSize2() const { return m_size2; }
    void SetSize2(uint8_t size) { m_size2 = size; }
    // 1 when the value is picked from the choices, 0 for free text.
    uint8_t GetChoice() const { return m_choice; }
    void SetChoice(uint8_t choice) { m_choice = choice; }
    int32_t GetReserved() const { return m_reserved; }
    void SetReserved(int32_t reserved) { m_reserved = reserved; }
    uint8_t GetFlags() const { return m_flags; }
    void SetFlags(uint8_t flags) { m_flags = flags; }
    const std::vector<std::string>& GetChoices() const { return m_choices; }
    void SetChoices(const std::vector<std::string>& choices) { m_choices = choices; }

protected:
    // Copies every field but the flags.
    void CopyDefinition(const CBaseField& field);

private:
    std::string m_name;
    std::string m_caption;
    int32_t m_size1 = 50;
    uint8_t m_size2 = 30;
    uint8_t m_choice = 0;
    int32_t m_reserved = 0;
    uint8_t m_flags = 0;
    std::vector<std::string> m_choices;
};
