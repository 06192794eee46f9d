/*
 * Shows a track picture with timeline markers and hands mouse, resize and drag events to a model
 * that decides what they mean. For a picture the model calls back: DecodePicture puts the image
 * aside and reports its size, then UseDecodedPicture scales it for display, while UseErrorPicture
 * draws a message instead. Clicks come back as an action, which Run turns into a dialog. Until
 * Attach or SetImages supplies the images, markers appear as labels alone.
 */
#include "console/decoders/DMTrackOverview.h"

#include "console/decoders/DMDecoderListCtrl.h"
#include "console/decoders/DecoderConnection.h"
#include "console/decoders/DecoderSettingsDialog.h"
#include "console/decoders/DecoderWizardDialog.h"
#include "console/decoders/VekImages.h"
#include "console/ui/ZelDragSource.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/model/BaseTrack.h"
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZSysColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

namespace {

ZPoint At(const QMouseEvent& event) {
    // Qt gives the position in fractions of a pixel; toPoint rounds it, so 10.6 becomes 11.
    const QPoint point = event.position().toPoint();
    return {point.x(), point.y()};
}

}  // namespace

CDMTrackOverview::CDMTrackOverview(QWidget* parent) : QWidget(parent), ZWnd(this) {
    setWindowTitle(QString::fromStdString(LanguageText("lgLabel_Track_Overview")));
    // Without tracking, Qt reports moves only while a button is held, and neither the cursor shape
    // nor the tooltip would follow a hovering mouse.
    setMouseTracking(true);
    setToolTip(QString::fromStdString(LanguageText("lgLabel_Timeline")));
}

CDMTrackOverview::~CDMTrackOverview() = default;

void CDMTrackOverview::Attach(CWFComm* fileComm, CDMComm* comm, CTracksSubject* tracks,
                              bool editable) {
    m_comm = comm;
    // Images set earlier through SetImages are kept; the shared ones are just the default.
    if (m_images == nullptr) {
        m_images = &CVekImages::Instance();
    }
    m_tooltip.SetTool(comm, this, kToolId);
    m_model.Attach(fileComm, comm, tracks, editable);
    SetTimer(kRepaintTimer, kRepaintMs);
}

std::optional<ZSize> CDMTrackOverview::DecodePicture(const std::vector<uint8_t>& bytes) {
    QImage image;
    // Bytes that Qt cannot read give no size, and m_decoded keeps what it held before.
    if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size())) || image.isNull()) {
        return std::nullopt;
    }
    m_decoded = image;
    return ZSize{image.width(), image.height()};
}

void CDMTrackOverview::UseDecodedPicture(ZSize size) {
    QImage picture(size.cx, size.cy, QImage::Format_RGB32);
    // The target format has no alpha, so transparent parts of the picture come out white.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is stretched to fill the given size exactly; keeping its proportions is up to
    // whoever chose that size.
    painter.drawImage(QRect(0, 0, size.cx, size.cy), m_decoded);
    // Ended before the assignment below, because QImage makes a deep copy of an image that is
    // still being painted on.
    painter.end();
    m_picture = picture;
    // Releases the full-size image, which is not needed once the scaled one exists.
    m_decoded = QImage();
}

void CDMTrackOverview::UseErrorPicture(ZSize size) {
    m_picture = QImage(size.cx, size.cy, QImage::Format_RGB32);
    m_picture.fill(Qt::white);
    QPainter painter(&m_picture);
    ZQtDC dc(&painter);
    dc.SetTextColor(kErrorTextColor);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(10, 10, LanguageText("lgLabel_Error_Loading_Track_Picture"));
}

void CDMTrackOverview::PostToParent(uint32_t message, int64_t value) {
    // The parent may be a plain Qt widget that takes no such messages; then the message is
    // dropped.
    auto* parent = dynamic_cast<ZWnd*>(parentWidget());
    if (parent == nullptr) {
        return;
    }
    if (message == WM_SIZE) {
        // Restored, with the parent's size, so that it lays itself out again.
        const QSize size = parentWidget()->size();
        // Packed as WM_SIZE expects, height in the high word and width in the low one: 800 by 600
        // gives 600 * 65536 + 800 = 39322400. The mask keeps a large width from spilling into the
        // height.
        parent->PostMessage(WM_SIZE, 0,
                            (static_cast<uint64_t>(size.height()) << 16) |
                                static_cast<uint64_t>(size.width() & 0xFFFF));
        return;
    }
    parent->PostMessage(message, static_cast<uint64_t>(value));
}

void CDMTrackOverview::OnTimer(uint32_t id) {
    if (id == kRepaintTimer) {
        // Marker images depend on decoder states, which are asked for again at each painting, so a
        // regular repaint keeps them current.
        update();
    }
}

void CDMTrackOverview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ZQtDC dc(&painter);
    dc.FillSolidRect({0, 0, width(), height()}, GetSysColor(COLOR_BTNFACE));
    const ZSize picture = m_model.GetPictureSize();
    // Painting runs from back to front: background, picture, markers with their labels, and the
    // picture's frame last, so that no marker covers it.
    if (!m_picture.isNull()) {
        painter.drawImage(0, 0, m_picture);
    }
    dc.SetBkMode(TRANSPARENT);
    for (const TrackOverviewModel::Item& item : m_model.GetItems()) {
        const ZRect& marker = item.marker;
        if (m_images != nullptr) {
            m_images->DrawImage(dc, marker.left, marker.top, m_model.StateImage(item), 0, 1.0);
        }
        const std::string& name = item.timeline.GetShortName();
        // The label's size follows from the extent of the short name, so it is worked out anew for
        // each marker.
        const ZRect label = TrackOverviewModel::LabelRect(marker, dc.GetTextExtent(name));
        dc.FillSolidRect(label, RGB(255, 255, 255));
        // Plain grey stands in while no style table is current.
        const COLORREF frame = CZelStyleTable::Current() != nullptr
                                   ? CZelStyleTable::Current()->GetListBoxBorderColor()
                                   : RGB(128, 128, 128);
        dc.FrameRect(label, frame);
        dc.SetTextColor(RGB(0, 0, 0));
        ZRect text = label;
        dc.DrawText(name, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // With no picture size there is nothing to frame.
    if (picture.cx > 0 && picture.cy > 0) {
        const COLORREF frame = CZelStyleTable::Current() != nullptr
                                   ? CZelStyleTable::Current()->GetListBoxBorderColor()
                                   : RGB(128, 128, 128);
        dc.FrameRect({0, 0, picture.cx, picture.cy}, frame);
    }
}

void CDMTrackOverview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_model.SetClientSize({event->size().width(), event->size().height()});
}

void CDMTrackOverview::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_model.LeftButtonDown(At(*event));
    }
    QWidget::mousePressEvent(event);
}

void CDMTrackOverview::mouseMoveEvent(QMouseEvent* event) {
    const ZPoint point = At(*event);
    m_model.MouseMove(point);
    ShowCursor(point);
    // The decoder tooltip belongs to monitoring use; while markers can be edited it is left alone.
    if (!m_model.IsEditable()) {
        ShowTooltip(point);
    }
}

void CDMTrackOverview::mouseReleaseEvent(QMouseEvent* event) {
    const ZPoint point = At(*event);
    if (event->button() == Qt::LeftButton) {
        // Run may open a modal dialog and come back only when it closes; the cursor is set after
        // that, for the point of release.
        Run(m_model.LeftButtonUp(point));
    } else if (event->button() == Qt::RightButton) {
        m_model.RightButtonUp(point);
    }
    ShowCursor(point);
}

void CDMTrackOverview::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The base handler is not called: QWidget's version would forward to mousePressEvent, and
        // the model would see one more button press.
        Run(m_model.DoubleClick(At(*event)));
    }
}

void CDMTrackOverview::ShowCursor(ZPoint point) {
    switch (m_model.CursorAt(point)) {
        case TrackOverviewModel::Cursor::kMove:
            setCursor(Qt::SizeAllCursor);
            break;
        case TrackOverviewModel::Cursor::kHand:
            setCursor(Qt::PointingHandCursor);
            break;
        case TrackOverviewModel::Cursor::kArrow:
            setCursor(Qt::ArrowCursor);
            break;
    }
}

void CDMTrackOverview::ShowTooltip(ZPoint point) {
    const TrackOverviewModel::Item* item = m_model.HitTest(point);
    if (item == nullptr) {
        // Forgotten on leaving a marker, so that coming back to the same one builds the text
        // again.
        m_tooltipTimeline.reset();
        m_tooltip.UpdateText(false);
        setToolTip({});
        return;
    }
    // Moves within one marker end here, and the text is not rebuilt for each of them. An empty
    // optional equals no id, so the first hover passes.
    if (m_tooltipTimeline == item->timeline.GetId()) {
        return;
    }
    m_tooltipTimeline = item->timeline.GetId();
    m_tooltip.RemoveAllDecoders();
    for (const uint32_t id : item->decoders) {
        m_tooltip.AddDecoder(id);
    }
    m_tooltip.UpdateText(true);
    // UpdateText has to run first: toolTip() is read after it, and the timeline's full name goes
    // on a line above that text.
    setToolTip(QString::fromStdString(item->timeline.GetName()) + "\n" + toolTip());
}

void CDMTrackOverview::Run(const TrackOverviewModel::Action& action) {
    CBaseTrack* track = m_model.GetTrack();
    // Both dialogs need a client and a track, so in edit use, where the client is null, a click
    // opens nothing.
    if (m_comm == nullptr || track == nullptr) {
        return;
    }
    // The meaning of action.id depends on the kind: a decoder's id for the settings, a timeline's
    // id for the wizard.
    if (action.kind == TrackOverviewModel::Action::Kind::kOpenSettings) {
        // The decoder may have gone since the marker was drawn; then no dialog opens.
        if (const CDMDecoder* decoder = m_comm->FindDecoder(action.id)) {
            CDecoderSettingsDialog dialog(m_comm, *decoder, track, this);
            dialog.DoModal();
        }
    } else if (action.kind == TrackOverviewModel::Action::Kind::kOpenWizard) {
        CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
        for (size_t i = 0; i < timelines.GetCount(); ++i) {
            if (timelines.GetAt(i)->GetId() == action.id) {
                CDecoderWizardDialog::Run(m_comm, CDecoderConnection::kDecoder, track,
                                          timelines.GetAt(i), this);
                break;
            }
        }
    }
}

bool CDMTrackOverview::OnDragOver(QWidget* source, int x, int y) {
    const QPoint point = mapFromGlobal(QPoint(x, y));
    // Kept for OnDragEnd, which is told the source but not the place.
    m_dropPoint = point;
    const bool fromDecoderList = dynamic_cast<CDMDecoderListCtrl*>(source) != nullptr;
    // Both conditions count: the drag must come from a decoder list, and the model must accept a
    // drop at this point. The cursor shows the result.
    const bool canDrop = fromDecoderList && m_model.CanDropAt({point.x(), point.y()});
    ZelDragSource::SetCursor(canDrop ? Qt::ArrowCursor : Qt::ForbiddenCursor);
    return false;
}

void CDMTrackOverview::OnDragLeave(QWidget*, int, int) {
    m_dropPoint.reset();
}

void CDMTrackOverview::OnDragEnd(QWidget* source) {
    // Only a decoder list says which decoder it drags; from any other window nothing is dropped.
    auto* list = dynamic_cast<CDMDecoderListCtrl*>(source);
    // If no drag-over point is remembered, the present mouse position is used, turned into this
    // window's coordinates.
    const QPoint point = m_dropPoint.value_or(mapFromGlobal(QCursor::pos()));
    // Cleared before the source is checked, so that a refused drop leaves no point behind for the
    // next drag.
    m_dropPoint.reset();
    if (list == nullptr) {
        return;
    }
    m_model.DropDecoder(list->GetDraggedDecoderId(), {point.x(), point.y()});
}
