#pragma once

#include <cstdint>

// The rules of a decoder's display mirror without its widget: which decoder it asks every 50 ms,
// which answers it takes, the picture area's size from a picture's size in hundredths of a
// millimetre (screen pixels at 96 dots per inch, shown four times as large), and when the
// front-panel keys may act. User interface thread.
class DecoderDisplayModel {
public:
    static constexpr int kStartWidth = 100;
    static constexpr int kStartHeight = 32;
    static constexpr unsigned kRequestPeriodMs = 50;
    static constexpr uint32_t kNoDecoder = 0xFFFFFFFF;

    // The picture area's side for a side of the picture in hundredths of a millimetre, in this
    // order of integer steps: × 96 / 2540 × 4.
    static int AreaPixels(int64_t himetric);

    // The decoder asked (kNoDecoder for none): a decoder starts the requests.
    void SetDecoder(uint32_t decoderId);
    uint32_t GetDecoder() const { return m_decoder; }
    // On: the requests run; off: they stop and the picture goes. Either way the width starts over.
    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    // Whether a timer tick asks the decoder for its picture (otherwise the timer stops).
    bool ShouldRequest() const { return m_active && m_decoder != kNoDecoder; }
    // Whether an answer for the decoder of the id is this display's.
    bool Accepts(uint32_t decoderId) const {
        return m_decoder != kNoDecoder && decoderId == m_decoder;
    }
    // A picture that loaded, of that size in hundredths of a millimetre, replaces the shown one.
    void TakePicture(int64_t widthHimetric, int64_t heightHimetric);
    bool HasPicture() const { return m_hasPicture; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Select and Enter act only on a connected decoder.
    static bool KeysAct(bool connected) { return connected; }

private:
    uint32_t m_decoder = kNoDecoder;
    bool m_active = false;
    bool m_hasPicture = false;
    int m_width = kStartWidth;
    int m_height = kStartHeight;
};
