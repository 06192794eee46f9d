#pragma once

#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CBaseTimeline;
class CBaseTrack;
class CDMDecoder;

// The rules of the decoder table: which decoders a list kind shows, its columns, the cell texts,
// pictures and colours, the time differences to the reference decoder, the sort order and the
// context menu. Rows hold decoder ids; every record is looked up when it is asked for, so a
// decoder list that replaces the records leaves no row pointing at a freed one. No widget.
class DecoderListModel {
public:
    // Finds a decoder record by id; null when the client holds none.
    using Lookup = std::function<const CDMDecoder*(uint32_t)>;

    enum Column : int {
        kImageColumn = 1,
        kNameColumn = 2,
        kSerialColumn = 3,
        kVersionColumn = 4,
        kFirmwareDateColumn = 5,
        kFirmwareTimeColumn = 6,
        kIpColumn = 11,
        kSubnetColumn = 12,
        kGatewayColumn = 13,
        kDnsColumn = 14,
        kSquelchColumn = 21,
        kGateColumn = 22,
        kInput1Column = 23,
        kInput2Column = 24,
        kInput3Column = 25,
        kTimelineColumn = 31,
        kGpsColumn = 41,
        kSatellitesColumn = 42,
        kNoiseColumn = 51,
        kTemperatureColumn = 52,
        kAcPowerColumn = 53,
        kChargingColumn = 54,
        kVoltageColumn = 55,
        kRtcColumn = 61,
        kRtcDiffColumn = 62,
        kUtcColumn = 63,
        kUtcDiffColumn = 64,
        kLastSyncColumn = 65,
        kLagColumn = 66,
        kSoftwareDiffColumn = 67,
    };
    struct ColumnDef {
        int id;
        const char* key;  // caption and internal name; empty for the picture column
        const char* group;
        int width;
        bool rightAligned;
        bool shownByDefault;
    };
    // The commands of the context menu and the double-click.
    enum Command : uint32_t {
        kConnect = 31000,
        kReconnect = 31001,
        kDisconnect = 31002,
        kDisplay = 32004,
        kSwitchFirmware = 32005,
        kSettings = 32007,
        kClearMemory = 32008,
        kReset = 32009,
        kPowerOff = 32010,
        kPowerOffAll = 32011,
        kSaveToFile = 32012,
    };
    // The row pictures of the image list.
    static constexpr int kConnectedImage = 3;
    static constexpr int kNotConnectedImage = 4;
    static constexpr int kGpsOkImage = 7;
    static constexpr int kGpsMissingImage = 9;
    // Cell colours (0x00BBGGRR).
    static constexpr COLORREF kWhite = 0xFFFFFF;
    static constexpr COLORREF kBlack = 0x000000;
    static constexpr COLORREF kNotConnectedGrey = 0xC0C0C0;
    static constexpr COLORREF kNotPresentGrey = 0x808080;
    static constexpr COLORREF kRed = 0x3232DE;
    static constexpr COLORREF kGreen = 0x27B154;
    static constexpr COLORREF kAmber = 0x1FA6E0;
    // A difference below this many microseconds is green, below the second amber, else red.
    static constexpr int64_t kGreenBelow = 1000;
    static constexpr int64_t kAmberBelow = 3000;

    // The columns of a list kind in the order they are added: 21 to 67 only in kind 4.
    static std::vector<ColumnDef> Columns(int listKind);
    // The profile name the column set is kept under.
    static const char* ColumnSetName(int listKind);
    static int DefaultSortColumn(int listKind);

    // The time-synchronisation values of a decoder, none while it has none.
    static std::optional<int64_t> RtcDifference(const CDMDecoder* reference, const CDMDecoder& decoder);
    static std::optional<int64_t> UtcDifference(const CDMDecoder* reference, const CDMDecoder& decoder);
    static std::optional<int64_t> SoftwareDifference(const CDMDecoder* reference,
                                                     const CDMDecoder& decoder);
    // The background of a difference cell: green, amber or red by the absolute value; red without
    // a value.
    static COLORREF DifferenceColor(std::optional<int64_t> difference);

    DecoderListModel(Lookup lookup, int listKind);

    int GetListKind() const { return m_listKind; }
    // Not owned; null for none. Timelines are looked up in it on every ask.
    void SetTrack(CBaseTrack* track) { m_track = track; }
    // The time base state the client mirrors: the reference decoder's id (0xFFFFFFFF none) and
    // the zone offset.
    void SetTimebase(uint32_t decoderId, int32_t zoneOffsetSeconds);
    uint32_t GetReferenceId() const { return m_referenceId; }
    bool HasReference() const { return m_hasReference; }

    const std::vector<uint32_t>& Rows() const { return m_rows; }
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // The decoder id of a row; -1 beyond the end.
    int64_t RowId(int row) const;
    int FindRow(uint32_t decoderId) const;
    const CDMDecoder* DecoderAt(int row) const;

    // What the table redraws after a change.
    enum class Redraw { kNothing, kRow, kAll };
    struct Change {
        Redraw redraw = Redraw::kNothing;
        int row = -1;          // the row to redraw
        bool countChanged = false;
    };
    // A decoder was added, changed or got new time values: it is listed, kept, or removed by the
    // list kind's filter (a decoder of kinds 2 and 5 that is not connected stays, in grey).
    // Appending keeps the rows sorted.
    Change UpdateDecoder(uint32_t decoderId);
    // Drops the rows of decoders the client no longer holds (a new decoder list); true when some
    // went.
    bool DropMissing();
    void Clear();

    // Orders the rows by the column; the address then the id break ties.
    void Sort(int column, bool ascending);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_sortAscending; }
    // Strict weak order of two decoders on the column and direction.
    bool Less(const CDMDecoder& a, const CDMDecoder& b, int column, bool ascending) const;

    std::string CellText(int row, int column) const;
    // The picture of the cell; -1 for none.
    int CellImage(int row, int column) const;
    struct Colors {
        COLORREF text = kBlack;
        COLORREF background = kWhite;
    };
    Colors CellColors(int row, int column) const;
    // The info tip of a row: name (timeline), serial number, version and address; empty beyond
    // the end.
    std::string InfoTip(int row) const;

    // The context menu for the selected decoder ids (in row order). Commands the server does not
    // carry out are shown disabled.
    std::vector<ZMenuItem> ContextMenu(const std::vector<uint32_t>& selected) const;
    // The command a double-click on a row runs; 0 for none.
    uint32_t DoubleClickCommand() const;
    // Whether the command may run: the ones the server does not serve never do.
    static bool IsCommandServed(uint32_t command);

private:
    bool Passes(const CDMDecoder& decoder) const;
    bool KeepsGreyed(const CDMDecoder& decoder) const;
    const CBaseTimeline* FindTimeline(const CDMDecoder& decoder) const;
    const CDMDecoder* Reference() const;
    std::string DifferenceText(const CDMDecoder& decoder, int column) const;
    void InsertSorted(uint32_t decoderId);

    Lookup m_lookup;
    int m_listKind;
    CBaseTrack* m_track = nullptr;
    bool m_hasReference = false;
    uint32_t m_referenceId = 0;
    int32_t m_zoneOffsetSeconds = 0;
    std::vector<uint32_t> m_rows;
    int m_sortColumn;
    bool m_sortAscending = true;
};
