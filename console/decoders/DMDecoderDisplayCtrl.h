#pragma once

#include "console/decoders/DecoderDisplayModel.h"
#include "core/model/DMCommObserver.h"
#include "platform/ui/ZWnd.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

class CDMComm;
class CDMDecoder;

// A decoder's front-panel display as a picture: asked of the server every 50 ms while a decoder
// is set, each answer for that decoder replacing the picture (bytes that are no picture keep the
// old one) and repainting at once; the background is never erased, the control paints from its
// cached picture alone. Destroying it stops the requests. The rules are DecoderDisplayModel's.
// User interface thread.
class CDMDecoderDisplayCtrl : public QWidget, public ZWnd, public CDMCommObserver {
public:
    static constexpr uint32_t kRequestTimer = 1;

    explicit CDMDecoderDisplayCtrl(QWidget* parent = nullptr);
    // Detaches from the comm; the timer goes with the window.
    ~CDMDecoderDisplayCtrl() override;

    // Not owned.
    void Attach(CDMComm* comm);
    // The decoder shown (null for none): a decoder starts the requests.
    void SetDecoder(const CDMDecoder* decoder);
    void SetActive(bool active);

    const DecoderDisplayModel& Model() const { return m_model; }
    const QImage& Picture() const { return m_picture; }

    // ZWnd
    void OnTimer(uint32_t id) override;
    // CDMCommObserver
    void OnDecoderDisplay(uint32_t decoderId, const std::vector<uint8_t>& picture) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CDMComm* m_comm = nullptr;
    DecoderDisplayModel m_model;
    QImage m_picture;
};
