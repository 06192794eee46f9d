/*
 * Serializes the text before the style, the reverse of the scalar cells, passing npos as the
 * length limit.
 */
#include "core/comm/VxStringCell.h"

#include "core/foundation/VxBuffer.h"

#include <string>

void CVxStringCell::Serialize(CVxBuffer& buffer, bool read) {
    SerializeText(buffer, read, std::string::npos);
    SerializeStyle(buffer, read);
}

std::unique_ptr<CVxViewCell> CVxStringCell::CreateEmpty() const {
    return std::make_unique<CVxStringCell>();
}
