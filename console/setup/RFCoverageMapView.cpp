/*
 * Collects position reports from the data client in a model and paints them as a map scaled to
 * fit. A report, a button or a resize changes the model or the size and then asks for an update;
 * the drawing itself happens in paintEvent, which hands the map area to DrawMap. DrawMap keeps no
 * state between paints: it works out bounds, scale and projection afresh from the model's cars and
 * dots. Init sets which client is observed, and the destructor ends that.
 */
#include "console/setup/RFCoverageMapView.h"

#include "console/ui/ZelStyleTable.h"
#include "core/comm/J6DataComm.h"
#include "core/foundation/Languages.h"
#include "core/kernel/BaseModule.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;
constexpr int kMargin = 8;
constexpr int kButtonRow = 34;
// The smallest span shown, about 40 m, so that one report is not blown up to the whole window.
constexpr double kMinimumSpan = 0.0004;
constexpr COLORREF kGround = RGB(52, 70, 58);
constexpr COLORREF kGrid = RGB(78, 98, 84);

}  // namespace

// Runs inside the constructor's initialiser list, so the template is registered before the base
// class is given its id.
unsigned CRFCoverageMapView::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "razavLabel_Coverage_Map";
    dialog.rect = ZDialogTemplate::At(0, 0, 300, 200);
    dialog.controls = {
        At(kClearId, Kind::kButton, "razavButton_Clear_Coverage_Data", 80, 5, 73, 13),
        At(kToggleId, Kind::kButton, "razavButton_Toggle_Strength", 173, 5, 73, 13),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CRFCoverageMapView::CRFCoverageMapView(CBaseModule* main, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent), m_model([main](const std::string& line) {
          // Without a main module the model's log lines are dropped.
          if (main != nullptr) {
              main->WriteLog("coveragemap", line, 50, 0);
          }
      }) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

CRFCoverageMapView::~CRFCoverageMapView() {
    // The client holds a pointer to this view as observer, so it must be taken back before the
    // view goes.
    if (m_data != nullptr) {
        m_data->RemoveObserver(this);
    }
}

void CRFCoverageMapView::Init(CJ6DataComm* data) {
    // Leaving the old client first means that a second call, even with the same client, does not
    // register the view twice. Null just stops the reports.
    if (m_data != nullptr) {
        m_data->RemoveObserver(this);
    }
    m_data = data;
    if (m_data != nullptr) {
        m_data->AddObserver(this);
    }
}

void CRFCoverageMapView::OnInitDialog() {
    CZelDialog::OnInitDialog();
    setWindowTitle(QString::fromStdString(CLanguages::CurrentText("razavLabel_Coverage_Map")));
    for (int id : {kClearId, kToggleId}) {
        if (auto* button = dynamic_cast<QAbstractButton*>(GetDlgItem(id))) {
            // These keys are not of the kind the template's texts are translated by.
            button->setText(QString::fromStdString(
                CLanguages::CurrentText(id == kClearId ? "razavButton_Clear_Coverage_Data"
                                                       : "razavButton_Toggle_Strength")));
            // Clicks go through OnCommand, so a command sent from code and a click on the button
            // do the same thing.
            connect(button, &QAbstractButton::clicked, this,
                    [this, id] { OnCommand(static_cast<uint32_t>(id)); });
        }
    }
}

bool CRFCoverageMapView::OnCommand(uint32_t id) {
    switch (id) {
        case kClearId:
            m_model.Clear();
            update();
            return true;
        case kToggleId:
            m_model.ToggleDots();
            update();
            return true;
        default:
            return CZelDialog::OnCommand(id);
    }
}

void CRFCoverageMapView::OnTransponderPosition(uint32_t transponder, uint32_t latitude,
                                               uint32_t longitude, int32_t value,
                                               const std::string& owner) {
    // Reports are taken while the page is hidden too, so that it shows them all when chosen.
    if (m_model.AddHit(transponder, latitude, longitude, value, owner)) {
        update();
    }
}

ZRect CRFCoverageMapView::MapArea() const {
    // The lower bounds keep the area at least one pixel wide and high, however small the window;
    // DrawMap divides by a scale that would be zero otherwise. A window of 300 by 200 gives x from
    // 8 to 292 and y from 34 to 192.
    return {kMargin, kButtonRow, std::max(kMargin + 1, width() - kMargin),
            std::max(kButtonRow + 1, height() - kMargin)};
}

void CRFCoverageMapView::DrawMap(ZDC& dc, const ZRect& area) const {
    dc.FillSolidRect(area, kGround);
    const int widthPx = area.right - area.left;
    const int heightPx = area.bottom - area.top;
    // The cars alone decide this: with no car the notice is shown and neither grid nor dots are
    // drawn.
    if (m_model.GetCars().empty()) {
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        ZRect text = area;
        dc.DrawText(CLanguages::CurrentText("razavLabel_No_Coverage_Reports"), text,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    // The reports' bounds, a little wider, kept in the ground's proportions: a degree of
    // longitude is shorter than one of latitude away from the equator.
    double south = 90, north = -90, west = 180, east = -180;
    // The bounds start inside out, south at 90 and north at -90, so the first position sets all
    // four.
    auto include = [&](const CoverageMapModel::Position& p) {
        south = std::min(south, p.latitude);
        north = std::max(north, p.latitude);
        west = std::min(west, p.longitude);
        east = std::max(east, p.longitude);
    };
    for (const CoverageMapModel::Car& car : m_model.GetCars()) {
        include(car.position);
    }
    for (const CoverageMapModel::Dot& dot : m_model.GetDots()) {
        include(dot.position);
    }
    const double middle = (south + north) / 2;
    // At latitude 60 the cosine is 0.5, so 0.002 degrees of longitude take the room of 0.001
    // degrees of latitude. The floor of 0.01 keeps the divisor below from reaching zero near a
    // pole.
    const double shrink = std::max(0.01, std::cos(middle * std::numbers::pi / 180.0));
    // The factor 1.2 leaves a tenth of the extent free on each side. A single report has no extent
    // and gets the minimum span.
    double latSpan = std::max(kMinimumSpan, (north - south) * 1.2);
    double lonSpan = std::max(kMinimumSpan, (east - west) * 1.2) * shrink;
    // One scale serves both axes, and the smaller one lets both spans fit. For a single report on
    // the equator in an area of 284 by 158 pixels, the width allows 710000 pixels per degree and
    // the height 395000, so 395000 is used.
    const double pxPerUnit = std::min(widthPx / lonSpan, heightPx / latSpan);
    latSpan = heightPx / pxPerUnit;
    lonSpan = widthPx / pxPerUnit;
    const double centreLon = (west + east) / 2;
    // The middle of the bounds lands in the middle of the area. Latitude is subtracted because y
    // grows downwards while latitude grows to the north.
    auto project = [&](const CoverageMapModel::Position& p) {
        const int x =
            area.left + static_cast<int>(std::lround(widthPx / 2.0 + (p.longitude - centreLon) *
                                                                         shrink * pxPerUnit));
        const int y =
            area.top +
            static_cast<int>(std::lround(heightPx / 2.0 - (p.latitude - middle) * pxPerUnit));
        return ZPoint{x, y};
    };
    dc.SelectPen({PS_SOLID, 1, kGrid});
    // Seven lines each way make eight cells. Each place is computed from the full width or height,
    // so rounding does not add up from line to line.
    for (int i = 1; i < 8; ++i) {
        const int x = area.left + widthPx * i / 8;
        const int y = area.top + heightPx * i / 8;
        dc.MoveTo(x, area.top);
        dc.LineTo(x, area.bottom);
        dc.MoveTo(area.left, y);
        dc.LineTo(area.right, y);
    }
    // The fit counts positions, not the size of the drawn labels, so a bubble near the edge could
    // otherwise run over the buttons or the margin.
    dc.IntersectClipRect(area);
    for (const CoverageMapModel::Dot& dot : m_model.GetDots()) {
        const ZPoint p = project(dot.position);
        const COLORREF colour = RGB(dot.colour.r, dot.colour.g, dot.colour.b);
        dc.SelectPen({PS_SOLID, 1, colour});
        dc.SelectBrush({colour, false});
        dc.Ellipse({p.x - 3, p.y - 3, p.x + 4, p.y + 4});
    }
    dc.SetBkMode(TRANSPARENT);
    // Cars come after the dots so that the labels stay readable on top of them.
    for (const CoverageMapModel::Car& car : m_model.GetCars()) {
        const ZPoint p = project(car.position);
        const COLORREF colour = RGB(car.colour.r, car.colour.g, car.colour.b);
        const ZSize extent = dc.GetTextExtent(car.label);
        // The bubble sits above the position with 4 pixels of padding at each side. A label of 40
        // by 12 at (100, 100) gives a box from (76, 76) to (124, 94), with the text starting at
        // (80, 79).
        const ZRect bubble{p.x - extent.cx / 2 - 4, p.y - extent.cy - 12, p.x + extent.cx / 2 + 4,
                           p.y - 6};
        dc.SelectPen({PS_SOLID, 1, RGB(0, 0, 0)});
        dc.SelectBrush({colour, false});
        dc.Rectangle(bubble);
        // The pointer's base overlaps the bubble's bottom edge by a pixel so that the two join;
        // its tip is the exact position.
        dc.Polygon({{p.x - 4, bubble.bottom - 1}, {p.x + 4, bubble.bottom - 1}, {p.x, p.y}});
        dc.SetTextColor(RGB(0, 0, 0));
        dc.TextOut(bubble.left + 4, bubble.top + 3, car.label);
    }
}

void CRFCoverageMapView::paintEvent(QPaintEvent* event) {
    CZelDialog::paintEvent(event);
    // Opened after the base class has painted, since Qt allows one active painter on a widget at a
    // time.
    QPainter painter(this);
    ZQtDC dc(&painter);
    if (const CZelStyleTable* styles = CZelStyleTable::Current()) {
        dc.SelectFont(styles->GetNormalFont());
    }
    DrawMap(dc, MapArea());
}

void CRFCoverageMapView::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    // The scale depends on the window size, so the whole map must be drawn again, not just the
    // newly exposed strip.
    update();
}
