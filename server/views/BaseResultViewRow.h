#pragma once

#include "server/views/BaseViewRow.h"
#include "server/views/LapValuesMemo.h"

#include <cstdint>
#include <string>
#include <vector>

class CBaseResultView;
class CBaseSection;
class CLapRow;
class CPitResult;
class CResultRow;
class CSectionResult;

// A row of a result view: one competitor's result row, and the writers of the section families
// the result views share. Neither the view nor the result row is owned.
//
// Used on the result manager's thread.
class CBaseResultViewRow : public CBaseViewRow {
public:
    // The attribute that stands for the section result's own.
    static constexpr uint8_t kOwnAttribute = 255;
    // The attribute of a placeholder where a competitor has no result of a section.
    static constexpr uint8_t kMissingSection = 0x0F;

    CBaseResultViewRow(uint32_t rowId, CBaseResultView& view, CResultRow* resultRow);
    ~CBaseResultViewRow() override;

    CBaseResultView& GetView() const { return m_view; }
    CResultRow* GetResultRow() const { return m_resultRow; }
    // A recalculation may give the competitor a new result row.
    void SetResultRow(CResultRow* resultRow) { m_resultRow = resultRow; }

    // A number with that many decimals, the same under every locale.
    static std::string FormatFixed(double value, int decimals);

    // What one section's cells are written from: the section's columns, the decimals and the
    // result. A row that keeps these from its last fill can tell whether its section cells would
    // come out the same.
    struct SectionValues {
        // Bit 0: a speed column, bit 1: a time column; 0 where the track has no section.
        uint8_t columns = 0;
        bool hasResult = false;
        bool stopped = false;
        uint8_t marker = 0;
        int8_t speedDecimals = 0;
        int8_t timeDecimals = 0;
        // The speed's bits: -0.0 and 0.0 are written apart.
        uint64_t speedBits = 0;
        int64_t time = 0;
        bool operator==(const SectionValues&) const = default;
    };
    using LapSectionValues = std::vector<SectionValues>;
    // The values of the lap's result of every section of the lap, and whether `held` has them.
    void GetLapSectionValues(const CLapRow* lap, LapSectionValues& values) const;
    bool HasLapSectionValues(const CLapRow* lap, const LapSectionValues& held) const;
    // The memo of the laps of the row's competitor and the place of the row's lap there, which
    // the two calls above then read instead of the lap's section results; null for none.
    void SetLapMemo(const CLapValuesMemo::Laps* laps, size_t lap) {
        m_lapMemo = laps;
        m_lapMemoPlace = lap;
    }
    // PutLapSectionCells from the values.
    void PutLapSectionCells(const LapSectionValues& values, uint8_t speedAttribute,
                            uint8_t timeAttribute);

    // One section cell, speed or time; a placeholder without a result, "STOP" for a stopped one.
    void PutSectionResultCell(const CSectionResult* result, bool speed, int decimals,
                              uint8_t attribute, const char* text = nullptr);
    // The current result of every result section.
    void PutSectionCells();
    // As PutSectionCells, best-lap sections with their best time and lap as text.
    void PutSectionCellsWithLaps();
    // The best result of every result section, attribute 4 where it is the run's best.
    void PutBestSectionCells();
    // The lap's result of every section of the lap; nothing without a lap.
    void PutLapSectionCells(const CLapRow* lap, uint8_t speedAttribute, uint8_t timeAttribute);
    // The pit stop's result of every pit section; placeholders without a pit stop.
    void PutPitSectionCells(const CPitResult* pitStop, uint8_t speedAttribute,
                            uint8_t timeAttribute);

protected:
    // Renew, for another result row.
    void Renew(uint32_t rowId, CResultRow* resultRow);

private:
    SectionValues MakeSectionValues(const CBaseSection* section,
                                    const CLapValuesMemo::Section& result) const;
    // The lap's section result at the index, from the memo when there is one.
    CLapValuesMemo::Section LapSection(const CLapRow& lap, size_t index) const;
    void PutSectionValueCell(const SectionValues& values, bool speed, uint8_t attribute,
                             const char* text);
    // The speed cell and then the time cell the section's columns ask for.
    void PutSectionPair(const CBaseSection& section, const CSectionResult* result,
                        uint8_t attribute, const char* text = nullptr);
    void PutSectionPair(const CBaseSection& section, const CSectionResult* result,
                        uint8_t speedAttribute, uint8_t timeAttribute, const char* text);
    // Calls write for each result section of the run's track, in track order; nothing without a
    // result row.
    template <typename Write>
    void ForEachSection(Write write);

    CBaseResultView& m_view;
    CResultRow* m_resultRow;

protected:
    const CLapValuesMemo::Laps* m_lapMemo = nullptr;
    size_t m_lapMemoPlace = 0;
};
