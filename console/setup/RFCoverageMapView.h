#pragma once

#include "console/setup/CoverageMapModel.h"
#include "console/ui/ZelDialog.h"
#include "core/comm/J6DataObserver.h"

class CBaseModule;
class CJ6DataComm;
class ZDC;

// "J6 Link coverage map": where the appliance link heard each transponder, drawn natively (no
// browser, no outside map service) as a marker with its label in its signal strength's colour,
// and the dots the chosen transponder leaves, over a plain grid fitted to the reports. "Clear
// data" forgets everything; "Toggle strength" lets the next transponder leave dots. The rules are
// CoverageMapModel's. A page of the setup frame's track tab. User interface thread.
class CRFCoverageMapView : public CZelDialog, public CJ6DataObserver {
public:
    static constexpr unsigned kTemplateId = 13817;
    static constexpr int kClearId = 13818;
    static constexpr int kToggleId = 13819;

    // The main module writes the log line of a dropped report; may be null.
    explicit CRFCoverageMapView(CBaseModule* main, QWidget* parent = nullptr);
    ~CRFCoverageMapView() override;

    // Follows the platform data client's reports; not owned, null for none.
    void Init(CJ6DataComm* data);
    const CoverageMapModel& Model() const { return m_model; }
    bool OnCommand(uint32_t id) override;
    // Draws the map into the rectangle.
    void DrawMap(ZDC& dc, const ZRect& area) const;

    // CJ6DataObserver
    void OnTransponderPosition(uint32_t transponder, uint32_t latitude, uint32_t longitude,
                               int32_t value, const std::string& owner) override;

protected:
    void OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static unsigned RegisterTemplate();
    ZRect MapArea() const;

    CJ6DataComm* m_data = nullptr;
    CoverageMapModel m_model;
};
