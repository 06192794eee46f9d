/*
 * Works out the page of a print template from the printer's layout, or from a default paper when
 * there is no printer. A new layout is stored first, then its margins are converted, and
 * UpdatePaperSize derives the paper, orientation and size from it. Sizes are held in millimetres
 * and converted to designer units on request, while margins are converted once and stored.
 */
#include "console/printing/PageFormat.h"

#include "platform/ui/ZDC.h"
#include "platform/ui/ZServices.h"

#include <array>
#include <utility>

namespace {

struct Paper {
    int16_t number;
    int32_t width;
    int32_t height;
};

// Portrait width × height in millimetres.
constexpr std::array<Paper, 6> kPapers = {{
    {1, 216, 279},
    {5, 215, 355},
    {7, 184, 266},
    {8, 297, 420},
    {9, 210, 297},
    {11, 148, 210},
}};

constexpr double kMillimetresPerInch = 25.4;

// Keeps the fraction that ToUnits drops; the margins are truncated only when the paper is drawn.
float ToUnitsExact(double millimetres) {
    return static_cast<float>(millimetres * CPageFormat::kUnitsPerInch / kMillimetresPerInch);
}

}  // namespace

CPageFormat::CPageFormat() : CPageFormat(&ZServices::Printer()) {}

CPageFormat::CPageFormat(IPrinter* printer) : m_service(printer) {
    // Sets the size for the default paper first, since QueryDefaultPrinter returns without
    // touching it when no layout is available.
    UpdatePaperSize();
    QueryDefaultPrinter();
}

// For example, 210 mm is 210 × 82 / 25.4 = 677.95, which becomes 677.
int32_t CPageFormat::ToUnits(double millimetres) {
    return static_cast<int32_t>(millimetres * kUnitsPerInch / kMillimetresPerInch);
}

void CPageFormat::QueryDefaultPrinter() {
    ZPrinterLayout layout;
    if (m_service == nullptr || !m_service->GetDefaultLayout(layout)) {
        m_printer.reset();
        TakeMargins({});
        return;
    }
    m_printer = layout;
    TakeMargins(layout);
    UpdatePaperSize();
}

bool CPageFormat::ChoosePrinter(QWidget* owner) {
    if (m_service == nullptr) {
        return false;
    }
    // The dialog works on a copy, so a cancelled choice leaves the stored layout alone. With no
    // printer yet, it starts from the page's present paper and orientation.
    ZPrinterLayout layout = m_printer.value_or(ZPrinterLayout{});
    if (!m_printer) {
        layout.paper = m_paper;
        layout.orientation = m_orientation;
    }
    if (!m_service->ChoosePrinter(owner, layout)) {
        return false;
    }
    m_printer = layout;
    TakeMargins(layout);
    UpdatePaperSize();
    return true;
}

void CPageFormat::UpdatePaperSize() {
    if (m_printer) {
        m_orientation = static_cast<int16_t>(m_printer->orientation);
        m_paper = static_cast<int16_t>(m_printer->paper);
    } else {
        m_paper = kDefaultPaper;
    }
    // A number not in the table matches nothing, so the last size stays: after paper 11 it would
    // still be 148 × 210.
    for (const Paper& paper : kPapers) {
        if (paper.number == m_paper) {
            m_paperWidth = paper.width;
            m_paperHeight = paper.height;
        }
    }
    // Starts from the portrait size on each call, so repeated calls in landscape do not swap the
    // sides back. Paper 9 in landscape gives 297 × 210.
    m_width = m_paperWidth;
    m_height = m_paperHeight;
    if (m_orientation == kLandscape) {
        std::swap(m_width, m_height);
    }
}

void CPageFormat::SetOrientationAndPaper(int16_t orientation, int16_t paper) {
    m_orientation = orientation;
    // The values must also go into the printer's layout, because UpdatePaperSize reads both back
    // from there. Without a printer the orientation is kept, but the paper becomes kDefaultPaper.
    if (m_printer) {
        m_printer->orientation = orientation;
        m_printer->paper = paper;
    }
    UpdatePaperSize();
}

ZSize CPageFormat::GetPageSize() const {
    return {ToUnits(m_width), ToUnits(m_height)};
}

// The grey sheet is filled first and the white page over it, which leaves the borders visible
// around the page. An A4 portrait page is 677 × 958 units, so its white area runs from (100, 20)
// to (777, 978).
void CPageFormat::DrawPaper(ZDC& dc) const {
    const ZSize page = GetPageSize();
    dc.FillSolidRect(
        {kOriginX - static_cast<int>(m_leftMargin), kOriginY - static_cast<int>(m_topMargin),
         kOriginX + page.cx + static_cast<int>(m_rightMargin),
         kOriginY + page.cy + static_cast<int>(m_bottomMargin)},
        kBorderColor);
    dc.FillSolidRect({kOriginX, kOriginY, kOriginX + page.cx, kOriginY + page.cy},
                     RGB(255, 255, 255));
}

void CPageFormat::TakeMargins(const ZPrinterLayout& layout) {
    m_leftMargin = ToUnitsExact(layout.leftMargin);
    m_topMargin = ToUnitsExact(layout.topMargin);
    m_rightMargin = ToUnitsExact(layout.rightMargin);
    m_bottomMargin = ToUnitsExact(layout.bottomMargin);
}
