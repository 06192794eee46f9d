/*
 * Keeps the state behind the display mirror: choosing a decoder also switches the requests on or
 * off, and a loaded picture sets the area's size.
 */
#include "console/decoders/DecoderDisplayModel.h"

int DecoderDisplayModel::AreaPixels(int64_t himetric) {
    // The division truncates before the scaling by four: 1000 gives 37 × 4 = 148, not 151.
    return static_cast<int>(himetric * 96 / 2540 * 4);
}

void DecoderDisplayModel::SetDecoder(uint32_t decoderId) {
    m_decoder = decoderId;
    SetActive(decoderId != kNoDecoder);
}

void DecoderDisplayModel::SetActive(bool active) {
    m_active = active;
    m_width = kStartWidth;
    if (!active) {
        m_hasPicture = false;
    }
}

void DecoderDisplayModel::TakePicture(int64_t widthHimetric, int64_t heightHimetric) {
    m_width = AreaPixels(widthHimetric);
    m_height = AreaPixels(heightHimetric);
    m_hasPicture = true;
}
