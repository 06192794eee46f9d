#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <string>

class CVxBuffer;

// A titled group of neighbouring columns of a table view.
class CVxColumnGroup : public CVxObject {
public:
    // Column groups have no parameter-set form.
    void Exchange(CParameters& params, bool load, int version = -1) override;
    // Id and key; reading also sets the caption to the key's text in the selected language.
    // Nothing changes unless the whole group was read.
    void Serialize(CVxBuffer& buffer, bool read) override;

    uint32_t GetId() const { return m_id; }
    const std::string& GetKey() const { return m_key; }
    const std::string& GetCaption() const { return m_caption; }

private:
    uint32_t m_id = 255;
    std::string m_key;
    std::string m_caption;
};
