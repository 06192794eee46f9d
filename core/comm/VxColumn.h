#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <string>

class CVxBuffer;

// One column of a table view, as the server defines it. Columns are looked up by their language
// key; the id is the column's index in its view.
class CVxColumn : public CVxObject {
public:
    static constexpr uint32_t kNoGroup = 255;
    // Flag bit 0: the column is shown when a list first shows the view.
    static constexpr uint8_t kShownByDefault = 0x01;

    // Columns have no parameter-set form.
    void Exchange(CParameters& params, bool load, int version = -1) override;
    // Id, group, type code, caption, key, width, format, flags. A caption read empty becomes the
    // key's text in the selected language. Nothing changes unless the whole column was read.
    void Serialize(CVxBuffer& buffer, bool read) override;

    int32_t GetId() const { return m_id; }
    uint32_t GetGroup() const { return m_group; }
    uint32_t GetType() const { return m_type; }
    const std::string& GetCaption() const { return m_caption; }
    const std::string& GetKey() const { return m_key; }
    int32_t GetWidth() const { return m_width; }
    uint8_t GetFormat() const { return m_format; }
    uint8_t GetFlags() const { return m_flags; }

private:
    int32_t m_id = -1;
    uint32_t m_group = kNoGroup;
    uint32_t m_type = 0;
    std::string m_caption;
    std::string m_key;
    int32_t m_width = 0;
    uint8_t m_format = 0;
    uint8_t m_flags = 0;
};
