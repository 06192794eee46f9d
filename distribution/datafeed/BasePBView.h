#pragma once

#include "core/foundation/ObjectVector.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CBaseRun;
class CBaseTrack;
class CRMCommInterface;
class CVxView;
class CVxViewCell;
class CVxViewRow;

namespace google::protobuf {
template <typename Element>
class RepeatedField;
template <typename Element>
class RepeatedPtrField;
}  // namespace google::protobuf
namespace TramoxBaseMessages {
class CompetitorInformation;
}
namespace TramoxViews {
class View;
}

// The base of the data feed's builders: binds a builder to one of the console's mirrored table
// views by the view's name, reads the view's cells by column key, and serialises the finished
// envelope. A builder's message is one serialised View; an empty vector means nothing to send.
//
// Cells are read by key, never by position: a key the view lacks gives the reader's default and
// one diagnostic line per read (the view is the server's, and a column may come and go with its
// version); a row without the cell gives the default silently.
//
// The rows are walked by index over the view's own lists, so two walks never disturb each other.
// A builder is used on the thread that updates the mirrors; it owns neither the view, the run
// nor the comm client.
class BasePBView {
public:
    using Bytes = std::vector<uint8_t>;

    // The comm client may be null for builders that need no field list or setting.
    BasePBView(CRMCommInterface* comm, std::string name);
    virtual ~BasePBView();
    BasePBView(const BasePBView&) = delete;
    BasePBView& operator=(const BasePBView&) = delete;

    // The serialised View of the current row set; the base has nothing to send.
    virtual Bytes BuildMessage();
    // The serialised View of the rows the latest update removed; the base has nothing to send.
    virtual Bytes BuildDeleteMessage();
    virtual bool IsBound() const { return m_view != nullptr; }

    const std::string& GetName() const { return m_name; }
    // Binds the view with the run that was current then; a null view unbinds. The column map is
    // rebuilt: a key that several columns carry maps to the first of them.
    void SetView(CVxView* view, CBaseRun* run);
    CVxView* GetView() const { return m_view; }
    CBaseRun* GetRun() const { return m_run; }
    // True: the rows the view's latest update added or changed; false: all rows in view order.
    void SetIncremental(bool incremental) { m_incremental = incremental; }
    bool IsIncremental() const { return m_incremental; }

    // The current row set (empty while unbound).
    const std::vector<CVxViewRow*>& GetRows() const;

    // Typed readers of the row's cell in the column with the key.
    // An unsigned, integer, date or date-and-time value, or a transponder cell's first number.
    uint32_t GetValue(const CVxViewRow& row, std::string_view key) const;
    // An unsigned or integer value.
    int32_t GetInt(const CVxViewRow& row, std::string_view key) const;
    // A time, a difference or a running time, in microseconds.
    int64_t GetInt64(const CVxViewRow& row, std::string_view key) const;
    double GetDouble(const CVxViewRow& row, std::string_view key) const;
    // The cell's text, or null.
    const std::string* GetText(const CVxViewRow& row, std::string_view key) const;
    // A copy of the cell's whole text; empty when there is none.
    std::string NewText(const CVxViewRow& row, std::string_view key) const;
    // The cell's highlight code (3 personal best, 4 overall best, 5 better, 6 worse).
    uint8_t GetHighlight(const CVxViewRow& row, std::string_view key) const;

    // A difference cell holds laps in its top 16 bits (signed) and microseconds in its low 48
    // bits (unsigned), and the feed sends the two apart.
    static int32_t DiffLaps(int64_t value);
    static uint64_t DiffTime(int64_t value);

    // The feed's length unit of a track: 1 in miles, 0 in kilometres and without a track.
    static int32_t LengthUnitOf(const CBaseTrack* track);
    // The state of a passing or lap from its flag bits: 1 deleted (also when it is invalid as
    // well), 2 invalid, 0 counted.
    static int32_t RecordStateOf(uint32_t flags);

    // Calls `fill(record)` for the one record when it is given, else for every record of the list
    // in its order (every slot, past a null one too).
    template <typename Record, typename Fill>
    static void ForOneOrAll(CObjectVector<Record>& all, const Record* one, Fill&& fill) {
        if (one != nullptr) {
            fill(*one);
            return;
        }
        for (size_t index = 0; index < all.GetCount(); ++index) {
            if (const Record* each = all.GetAt(index)) {
                fill(*each);
            }
        }
    }

    // The envelope's bytes into `out` (empty when the envelope serialises to nothing).
    static void SerializeView(Bytes& out, const TramoxViews::View& view);

    // The competitor of a result or competitor row: the record id, names, class, registration
    // numbers, transponders, label, one entry per competitor field definition in order (also
    // when the view lacks its column), and with extras points, comment, start position, grid
    // comment, hidden flag and status. Appends to the message's field list.
    void FillCompetitorInformation(const CVxViewRow& row,
                                   TramoxBaseMessages::CompetitorInformation& info,
                                   bool withExtras) const;

protected:
    CRMCommInterface* GetComm() const { return m_comm; }
    // The low 32 bits of the bound view's "UniqueID" parameter (the run or event a per-run or
    // per-event view was requested for); 0xFFFFFFFF while unbound or without the parameter.
    uint32_t GetRequestedId() const;
    // The texts of the row's user-defined fields of the kind (1 events, 2 runs): one entry per
    // definition, in the definitions' order, read from the column keyed by the definition's
    // internal name; a column or cell that is missing gives an empty entry, so that every value
    // stays beside its own field name.
    void AppendFieldValues(const CVxViewRow& row, uint32_t kind,
                           google::protobuf::RepeatedPtrField<std::string>& out) const;
    // The row ids of the rows the bound view's latest update removed, in the view's order (the
    // rows are still readable while the update is told).
    void AppendRemovedIds(google::protobuf::RepeatedField<uint32_t>& out) const;

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const noexcept {
            return std::hash<std::string_view>{}(key);
        }
    };

    // The row's cell in the key's column; null without a cell, and null with the diagnostic line
    // when the view has no such column.
    const CVxViewCell* FindCell(const CVxViewRow& row, std::string_view key) const;

    CRMCommInterface* m_comm;
    CVxView* m_view = nullptr;
    CBaseRun* m_run = nullptr;
    std::unordered_map<std::string, int32_t, KeyHash, std::equal_to<>> m_columns;
    bool m_incremental = true;
    std::string m_name;
};
