#include "core/model/BaseTxTranslation.h"

#include "core/foundation/VxBuffer.h"

CBaseTxTranslation::~CBaseTxTranslation() = default;

void CBaseTxTranslation::Exchange(CParameters&, bool, int) {}

void CBaseTxTranslation::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutUInt32(m_id).PutString(m_text);
        return;
    }
    // GetString replaces the target only when the whole text is there.
    buffer.GetString(m_text);
}
