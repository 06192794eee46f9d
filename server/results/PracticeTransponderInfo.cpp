/*
 * Moves the descriptive texts of one transponder's owner to and from a buffer, with one table of
 * member pointers fixing the order for both directions.
 */
#include "server/results/PracticeTransponderInfo.h"

#include "core/foundation/VxBuffer.h"

// Changing the order or the number of entries changes the stored form: texts written earlier would
// then be read into the wrong members.
const CPracticeTransponderInfo::TextField CPracticeTransponderInfo::kBufferTexts[7] = {
    &CPracticeTransponderInfo::m_number,   &CPracticeTransponderInfo::m_class,
    &CPracticeTransponderInfo::m_nickname, &CPracticeTransponderInfo::m_firstName,
    &CPracticeTransponderInfo::m_lastName, &CPracticeTransponderInfo::m_pictureAddress,
    &CPracticeTransponderInfo::m_colour,
};

CPracticeTransponderInfo::~CPracticeTransponderInfo() = default;

void CPracticeTransponderInfo::Exchange(CParameters& /*params*/, bool /*load*/, int /*version*/) {}

void CPracticeTransponderInfo::Serialize(CVxBuffer& buffer, bool read) {
    if (!read)
        buffer.PutUInt32(m_transponder);
    for (TextField field : kBufferTexts) {
        if (read) {
            buffer.GetString(this->*field);
        } else {
            buffer.PutString(this->*field);
        }
    }
}
