#pragma once

#include "platform/ui/ZFontSpec.h"

#include <cstdint>
#include <string>
#include <vector>

class CZelReport;
class CZelReportTable;
class QWidget;

namespace Championship {

class CChampionship;
class CStanding;

// The printed standings: for each championship a title line with the print time, its name and
// season, the event numbers, the standings table with the points per run and per event, the
// event legend in two columns, the footer lines and a gap before the next one, laid out as tables
// of the report printer. The championships are recalculated by the caller. User interface thread
// for Print; Fill touches no window.
class CChampionshipReportBuilder {
public:
    // What the standings table shows of each round: its event total, its runs, or both.
    enum : int32_t { kLayoutNone = -1, kLayoutEvents = 1, kLayoutRuns = 2, kLayoutBoth = 3 };

    // Widths in report units (1/83 inch).
    static constexpr int32_t kLeftWidth = 320;
    static constexpr int32_t kLeftWidthWithDrop = 350;
    static constexpr int32_t kRunWidth = 16;
    static constexpr int32_t kTotalWidth = 24;

    // The layout that shows what the championship's view mode shows; kLayoutNone for a mode
    // outside the three.
    static int32_t LayoutOfViewMode(int32_t viewMode);
    // The print time as the title line shows it: "Printed:" and the local date and time, at most
    // 127 bytes, never cut inside a character.
    static std::string PrintTimeText(int64_t localClockUs);

    CChampionshipReportBuilder() = default;

    // Makes the regular, struck-out, bold and title fonts from the console's GUI font.
    void SetFonts();
    // The championships are the caller's and outlive the builder.
    void AddChampionship(CChampionship* championship);
    size_t GetChampionshipCount() const { return m_championships.size(); }
    void SetLayout(int32_t layout) { m_layout = layout; }
    int32_t GetLayout() const { return m_layout; }
    void SetLandscape(bool landscape) { m_landscape = landscape; }
    bool IsLandscape() const { return m_landscape; }

    // Asks for the printer and prints every championship's blocks; false when the operator
    // cancelled (nothing printed).
    bool Print(QWidget* owner = nullptr);
    // Appends every championship's blocks to the report, whose default font is RegularFont().
    // With a page width, a round whose columns would cross a page edge starts on the next page
    // across, in the event numbers and the standings alike, so that no column is cut.
    void Fill(CZelReport& report, int32_t pageWidth, const std::string& printTime) const;

    const ZFontSpec& RegularFont() const { return m_regular; }
    const ZFontSpec& StruckOutFont() const { return m_struckOut; }
    const ZFontSpec& BoldFont() const { return m_bold; }
    const ZFontSpec& TitleFont() const { return m_title; }

private:
    bool ShowsRuns() const { return m_layout == kLayoutRuns || m_layout == kLayoutBoth; }
    bool ShowsTotals() const { return m_layout == kLayoutEvents || m_layout == kLayoutBoth; }
    int32_t RoundWidth(size_t resultCount) const;
    // For each round, the empty width put before it so that it does not cross a page edge.
    std::vector<int32_t> RoundOffsets(const CChampionship& championship, int32_t leftWidth,
                                      int32_t pageWidth) const;

    void AddTitle(CZelReport& report, const CChampionship& championship,
                  const std::string& printTime) const;
    void AddName(CZelReport& report, const CChampionship& championship) const;
    void AddEventNumbers(CZelReport& report, const CChampionship& championship, int32_t leftWidth,
                         const std::vector<int32_t>& offsets) const;
    void AddStandings(CZelReport& report, const CChampionship& championship, bool drop,
                      const std::vector<int32_t>& offsets) const;
    void AddStandingRow(CZelReportTable& table, const CChampionship& championship,
                        const CStanding& standing, bool drop,
                        const std::vector<int32_t>& offsets) const;
    void AddLegend(CZelReport& report, const CChampionship& championship) const;
    void AddFooter(CZelReport& report, const CChampionship& championship) const;

    std::vector<CChampionship*> m_championships;
    int32_t m_layout = kLayoutBoth;
    bool m_landscape = true;
    ZFontSpec m_regular;
    ZFontSpec m_struckOut;
    ZFontSpec m_bold;
    ZFontSpec m_title;
};

}  // namespace Championship
