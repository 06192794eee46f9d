#pragma once

#include "console/decoders/DMDecoderTooltip.h"
#include "console/decoders/TrackOverviewModel.h"
#include "console/ui/ZDragTarget.h"
#include "platform/ui/ZWnd.h"

#include <QImage>
#include <QWidget>

#include <optional>

class CBaseTrack;
class CDMComm;
class CVekImages;
class CWFComm;

// The picture of a track with a marker per timeline, coloured by the state of the decoders that
// serve it. In edit use the operator drags the markers and the parent stores the positions the
// window reports (34000, and 34002 for a right click); in monitoring use a click opens the
// decoder's settings or the connect wizard, hovering shows the decoders' tooltip, and a decoder
// dragged from a decoder list onto a marker is assigned to its timeline. A drop from any other
// window does nothing. The rules are TrackOverviewModel's. User interface thread.
class CDMTrackOverview : public QWidget,
                         public ZWnd,
                         public ZDragTarget,
                         public ITrackOverviewView {
public:
    static constexpr uint32_t kRepaintTimer = 0xF00DF00D;
    static constexpr unsigned kRepaintMs = 1000;
    static constexpr int kToolId = 30000;
    static constexpr COLORREF kErrorTextColor = 0x3232DE;

    explicit CDMTrackOverview(QWidget* parent = nullptr);
    ~CDMTrackOverview() override;

    // None is owned; the decoder client is null in edit use.
    void Attach(CWFComm* fileComm, CDMComm* comm, CTracksSubject* tracks, bool editable);
    void SetTrack(CBaseTrack* track) { m_model.SetTrack(track); }
    void LoadPictureFile(const std::string& name) { m_model.LoadPictureFile(name); }
    void ShowPicture(const std::string& name) { m_model.ShowPicture(name); }
    void AddTimeline(const CBaseTimeline& timeline) { m_model.AddTimeline(timeline); }
    bool GetItemPosition(uint32_t timelineId, double& xPercent, double& yPercent) const {
        return m_model.GetItemPosition(timelineId, xPercent, yPercent);
    }
    void GetClickPosition(double& xPercent, double& yPercent) const {
        m_model.GetClickPosition(xPercent, yPercent);
    }
    // The pictures the markers are drawn with (the process's by default); not owned.
    void SetImages(CVekImages* images) { m_images = images; }
    TrackOverviewModel& Model() { return m_model; }
    const QImage& Picture() const { return m_picture; }

    // ZDragTarget
    bool OnDragOver(QWidget* source, int x, int y) override;
    void OnDragLeave(QWidget* source, int x, int y) override;
    void OnDragEnd(QWidget* source) override;

    // ITrackOverviewView
    std::optional<ZSize> DecodePicture(const std::vector<uint8_t>& bytes) override;
    void UseDecodedPicture(ZSize size) override;
    void UseErrorPicture(ZSize size) override;
    void Repaint() override { update(); }
    void PostToParent(uint32_t message, int64_t value) override;

    // ZWnd
    void OnTimer(uint32_t id) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Run(const TrackOverviewModel::Action& action);
    void ShowCursor(ZPoint point);
    void ShowTooltip(ZPoint point);

    TrackOverviewModel m_model{*this};
    CDMComm* m_comm = nullptr;
    CVekImages* m_images = nullptr;
    CDMDecoderTooltip m_tooltip;
    QImage m_decoded;                   // put aside until the model takes it
    QImage m_picture;                   // at the displayed size
    std::optional<QPoint> m_dropPoint;  // where the last drag over this window was
    std::optional<uint32_t> m_tooltipTimeline;
};
