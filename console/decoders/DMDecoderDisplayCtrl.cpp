/*
 * Polls the client for a decoder's display picture and paints the latest one. SetDecoder or
 * SetActive starts the timer, OnTimer sends a request at each tick, and OnDecoderDisplay turns the
 * answer into m_picture, which paintEvent copies to the screen. The model holds the decoder's id
 * and the picture area's size, and decides which requests and answers count.
 */
#include "console/decoders/DMDecoderDisplayCtrl.h"

#include "console/ui/ZelStyleTable.h"
#include "core/comm/DMComm.h"
#include "core/model/DMDecoder.h"
#include "platform/ui/ZQtDC.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(160, 160, 160);

// A picture's side in hundredths of a millimetre, from its pixels and resolution; a picture
// without a resolution counts as 96 dots per inch.
int64_t Himetric(int pixels, int dotsPerMeter) {
    // 96 dots per inch are 96 / 0.0254, about 3780 per metre; 378 pixels then give 378 * 100'000 /
    // 3780 = 10'000, or 100 mm.
    if (dotsPerMeter <= 0) {
        dotsPerMeter = 3780;
    }
    // Widened before multiplying, since 32 bits would overflow above 21'474 pixels.
    return int64_t{pixels} * 100'000 / dotsPerMeter;
}

}  // namespace

CDMDecoderDisplayCtrl::CDMDecoderDisplayCtrl(QWidget* parent) : QWidget(parent), ZWnd(this) {
    // Painted whole from the cached picture; nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CDMDecoderDisplayCtrl::~CDMDecoderDisplayCtrl() {
    KillTimer(kRequestTimer);
    if (m_comm != nullptr) {
        m_comm->Detach(this);
    }
}

void CDMDecoderDisplayCtrl::Attach(CDMComm* comm) {
    if (m_comm != nullptr) {
        m_comm->Detach(this);
    }
    m_comm = comm;
    if (m_comm != nullptr) {
        m_comm->Attach(this);
    }
}

void CDMDecoderDisplayCtrl::SetDecoder(const CDMDecoder* decoder) {
    m_model.SetDecoder(decoder != nullptr ? decoder->GetId() : DecoderDisplayModel::kNoDecoder);
    SetActive(decoder != nullptr);
}

// Switching off drops the picture but leaves the timer running; OnTimer stops it once the model
// wants no more requests.
void CDMDecoderDisplayCtrl::SetActive(bool active) {
    m_model.SetActive(active);
    if (active) {
        SetTimer(kRequestTimer, DecoderDisplayModel::kRequestPeriodMs);
    } else {
        m_picture = QImage();
    }
    update();
}

void CDMDecoderDisplayCtrl::OnTimer(uint32_t id) {
    if (id != kRequestTimer) {
        ZWnd::OnTimer(id);
        return;
    }
    // A tick without a client also ends the timer, and Attach does not restart it, so attach the
    // client before setting a decoder.
    if (!m_model.ShouldRequest() || m_comm == nullptr) {
        KillTimer(kRequestTimer);
        return;
    }
    m_comm->SetDecoderDisplay(m_model.GetDecoder(), 0, 0);
}

void CDMDecoderDisplayCtrl::OnDecoderDisplay(uint32_t decoderId,
                                             const std::vector<uint8_t>& picture) {
    // An answer for another decoder, such as a late one after a switch, is dropped without
    // repainting.
    if (!m_model.Accepts(decoderId)) {
        return;
    }
    QImage loaded;
    if (!picture.empty() && loaded.loadFromData(picture.data(), static_cast<int>(picture.size()))) {
        // Must come before the image is made, as the model's width and height give its size.
        m_model.TakePicture(Himetric(loaded.width(), loaded.dotsPerMeterX()),
                            Himetric(loaded.height(), loaded.dotsPerMeterY()));
        // Rendered once onto white at the area's size; painting only copies it.
        QImage rendered(std::max(1, m_model.Width()), std::max(1, m_model.Height()),
                        QImage::Format_RGB32);
        rendered.fill(Qt::white);
        QPainter painter(&rendered);
        painter.drawImage(rendered.rect(), loaded);
        // Ended before the image is shared with m_picture, so no painter is still active on it.
        painter.end();
        m_picture = rendered;
    }
    repaint();
}

void CDMDecoderDisplayCtrl::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    ZQtDC dc(&painter);
    // The part of the control beyond the frame shows the page's colour.
    painter.fillRect(rect(), palette().window());
    const int w = m_model.Width();
    const int h = m_model.Height();
    const COLORREF frame = CZelStyleTable::Current() != nullptr
                               ? CZelStyleTable::Current()->GetListBoxBorderColor()
                               : kShadow;
    // The frame is one pixel wide on each side: an area 100 wide gives a frame of 102, with the
    // white and the picture starting at 1.
    dc.Draw3dRect({0, 0, w + 2, h + 2}, frame, kWhite);
    dc.FillSolidRect({1, 1, 1 + w, 1 + h}, kWhite);
    if (!m_picture.isNull()) {
        painter.drawImage(QPoint(1, 1), m_picture);
    }
}
