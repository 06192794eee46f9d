#pragma once

#include "platform/ui/IPrinter.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <optional>

class QWidget;
class ZDC;

// The paper of a print template: the paper number and orientation with the paper's size in
// millimetres (after the orientation), the chosen printer and its unprintable borders. The page
// lies in the designer at (100, 20), in designer units of 82 to the inch. Without a printer the
// page is A4 without borders. User interface thread.
class CPageFormat {
public:
    static constexpr int kUnitsPerInch = 82;
    static constexpr int kOriginX = 100;
    static constexpr int kOriginY = 20;
    static constexpr int16_t kPortrait = 1;
    static constexpr int16_t kLandscape = 2;
    static constexpr int16_t kDefaultPaper = 9;
    static constexpr COLORREF kBorderColor = 0x00F0F0F0;

    // Portrait, then the paper size and the default printer of the process's print service.
    CPageFormat();
    // The same with the print service given; null: no printer.
    explicit CPageFormat(IPrinter* printer);

    // Takes the default printer with its page and borders; without one the printer is none.
    void QueryDefaultPrinter();
    // The print dialog from the current printer; OK takes the choice and updates the paper
    // (true), Cancel changes nothing (false).
    bool ChoosePrinter(QWidget* owner);
    // Orientation and paper from the printer (paper 9 without one), then the size from the
    // paper: papers of no known size keep the size they had.
    void UpdatePaperSize();
    void SetOrientationAndPaper(int16_t orientation, int16_t paper);

    static ZPoint GetOrigin() { return {kOriginX, kOriginY}; }
    // The page's width and height in designer units.
    ZSize GetPageSize() const;
    // The sheet with the printer's borders in grey, then the page in white.
    void DrawPaper(ZDC& dc) const;

    int16_t GetOrientation() const { return m_orientation; }
    int16_t GetPaper() const { return m_paper; }
    // Millimetres, after the orientation.
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The borders in designer units.
    float GetLeftMargin() const { return m_leftMargin; }
    float GetTopMargin() const { return m_topMargin; }
    float GetRightMargin() const { return m_rightMargin; }
    float GetBottomMargin() const { return m_bottomMargin; }
    const std::optional<ZPrinterLayout>& GetPrinterSettings() const { return m_printer; }

    // Millimetres in designer units, truncated.
    static int32_t ToUnits(double millimetres);

private:
    void TakeMargins(const ZPrinterLayout& layout);

    IPrinter* m_service = nullptr;
    std::optional<ZPrinterLayout> m_printer;
    int16_t m_orientation = kPortrait;
    int16_t m_paper = kDefaultPaper;
    // The last known paper's portrait size, kept for papers of no known size.
    int32_t m_paperWidth = 210;
    int32_t m_paperHeight = 297;
    int32_t m_width = 210;
    int32_t m_height = 297;
    float m_leftMargin = 0;
    float m_rightMargin = 0;
    float m_topMargin = 0;
    float m_bottomMargin = 0;
};
