/*
 * Gives the protobuf views access to a table view's rows and cells by column key. SetView has to
 * come first: it stores the view and run and maps each key to its cell index, which FindCell then
 * uses for the typed getters. A missing view, column or cell ends in an empty or zero value
 * instead of a failure. Subclasses override the two Build methods and fill their messages with
 * these getters and the shared helpers for fields, removed ids and competitors.
 */
#include "distribution/datafeed/BasePBView.h"

#include "core/comm/VxColumn.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/SystemFunctions.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseField.h"
#include "core/model/BaseTrack.h"
#include "core/model/ModifyField.h"
#include "core/model/RMCommInterface.h"
#include "distribution/protobuf/TramoxBaseMessages.pb.h"
#include "distribution/protobuf/TramoxViews.pb.h"

#include <google/protobuf/repeated_field.h>

#include <limits>
#include <utility>

namespace {

// GetRows returns a reference, so the empty result needs an object that outlives the call.
const std::vector<CVxViewRow*> kNoRows;

}  // namespace

BasePBView::BasePBView(CRMCommInterface* comm, std::string name)
    : m_comm(comm), m_name(std::move(name)) {}

BasePBView::~BasePBView() = default;

BasePBView::Bytes BasePBView::BuildMessage() {
    return {};
}

BasePBView::Bytes BasePBView::BuildDeleteMessage() {
    return {};
}

// The column map is a snapshot of the view's columns at this moment; if they change, SetView has
// to run again. It is cleared before the null check, so no index of the previous view survives.
void BasePBView::SetView(CVxView* view, CBaseRun* run) {
    m_view = view;
    m_run = run;
    m_columns.clear();
    if (view == nullptr) {
        return;
    }
    for (size_t index = 0; index < view->GetColumnCount(); ++index) {
        // A null column is skipped but still uses up its index, which keeps the map in step with
        // the cells of a row: columns A, null, B give A 0 and B 2.
        if (const CVxColumn* column = view->GetColumn(index)) {
            // emplace keeps the first column of a repeated key.
            m_columns.emplace(column->GetKey(), static_cast<int32_t>(index));
        }
    }
}

// Incremental mode gives the changed rows, otherwise the visible ones. The reference may point
// into the view, and entries can be null, so callers check them.
const std::vector<CVxViewRow*>& BasePBView::GetRows() const {
    if (m_view == nullptr) {
        return kNoRows;
    }
    return m_incremental ? m_view->GetChangedRows() : m_view->GetVisibleRows();
}

uint32_t BasePBView::GetRequestedId() const {
    // With no view this value stays, and the cast keeps its low 32 bits, giving 4294967295 as the
    // id.
    int64_t id = std::numeric_limits<int64_t>::max();
    if (m_view != nullptr) {
        m_view->GetParameters().GetInt64("UniqueID", id);
    }
    return static_cast<uint32_t>(id);
}

void BasePBView::AppendFieldValues(const CVxViewRow& row, uint32_t kind,
                                   google::protobuf::RepeatedPtrField<std::string>& out) const {
    CBaseDataCommInterface* store = m_comm != nullptr ? m_comm->GetDataStore() : nullptr;
    const size_t count = store != nullptr ? store->GetFieldCount(kind) : 0;
    for (size_t index = 0; index < count; ++index) {
        const CBaseField* definition = store->GetField(kind, index);
        // Added before the definition is checked, because the receiver can match values to
        // definitions by position alone. With three definitions, the second lacking a column, the
        // result is still three strings, the middle one empty.
        std::string* value = out.Add();
        if (definition != nullptr) {
            if (const std::string* text = GetText(row, definition->GetCaption())) {
                *value = *text;
            }
        }
    }
}

// Takes the removed rows whether or not the view is incremental, and appends to what out already
// holds.
void BasePBView::AppendRemovedIds(google::protobuf::RepeatedField<uint32_t>& out) const {
    if (m_view == nullptr) {
        return;
    }
    for (const CVxViewRow* row : m_view->GetRemovedRows()) {
        if (row != nullptr) {
            out.Add(static_cast<uint32_t>(row->GetId()));
        }
    }
}

// The getters below all go through here. An unknown key is logged and gives null, which they turn
// into their default.
const CVxViewCell* BasePBView::FindCell(const CVxViewRow& row, std::string_view key) const {
    const auto found = m_columns.find(key);
    if (found == m_columns.end()) {
        // A string_view need not end in a null character, which %s relies on, hence the copy.
        const std::string column(key);
        DebugPrint("Error: GetValue from unknown column %s in view %s\r\n", column.c_str(),
                   m_name.c_str());
        return nullptr;
    }
    return row.GetCell(found->second);
}

// A result of 0 can mean a zero cell or a missing one; the same holds for the other numeric
// getters.
uint32_t BasePBView::GetValue(const CVxViewRow& row, std::string_view key) const {
    const CVxViewCell* cell = FindCell(row, key);
    return cell != nullptr ? cell->GetDWord() : 0;
}

int32_t BasePBView::GetInt(const CVxViewRow& row, std::string_view key) const {
    const CVxViewCell* cell = FindCell(row, key);
    return cell != nullptr ? cell->GetInteger() : 0;
}

int64_t BasePBView::GetInt64(const CVxViewRow& row, std::string_view key) const {
    const CVxViewCell* cell = FindCell(row, key);
    return cell != nullptr ? cell->GetInt64() : 0;
}

double BasePBView::GetDouble(const CVxViewRow& row, std::string_view key) const {
    const CVxViewCell* cell = FindCell(row, key);
    return cell != nullptr ? cell->GetDouble() : 0.0;
}

// Null tells a missing cell from an empty text. The pointer leads into the cell, so it must not be
// kept beyond the cell's life; NewText gives a copy instead.
const std::string* BasePBView::GetText(const CVxViewRow& row, std::string_view key) const {
    const CVxViewCell* cell = FindCell(row, key);
    return cell != nullptr ? &cell->GetText() : nullptr;
}

std::string BasePBView::NewText(const CVxViewRow& row, std::string_view key) const {
    const std::string* text = GetText(row, key);
    return text != nullptr ? *text : std::string();
}

// Keeps the low eight bits of the style: 0x105 would give 5.
uint8_t BasePBView::GetHighlight(const CVxViewRow& row, std::string_view key) const {
    const CVxViewCell* cell = FindCell(row, key);
    return cell != nullptr ? static_cast<uint8_t>(cell->GetStyle()) : 0;
}

// A difference packs signed laps into the top 16 bits and time into the lower 48. For
// 0x00020000000003E8 this gives 2 laps and DiffTime gives 1000. The int16_t cast restores the
// sign, so top bits of 0xFFFF give -1.
int32_t BasePBView::DiffLaps(int64_t value) {
    return static_cast<int16_t>(static_cast<uint64_t>(value) >> 48);
}

// Masks off the lap bits. The time part has no sign of its own: 0xFFFF0000000003E8 still gives
// 1000.
uint64_t BasePBView::DiffTime(int64_t value) {
    return static_cast<uint64_t>(value) & 0x0000FFFFFFFFFFFFULL;
}

int32_t BasePBView::LengthUnitOf(const CBaseTrack* track) {
    return track != nullptr && track->IsMiles() ? 1 : 0;
}

// Deleted wins over invalid: flags 3 give 1, flags 2 give 2, and flags 0 or 4 give 0.
int32_t BasePBView::RecordStateOf(uint32_t flags) {
    constexpr uint32_t kDeleted = 0x1;
    constexpr uint32_t kInvalid = 0x2;
    if ((flags & kDeleted) != 0) {
        return 1;
    }
    return (flags & kInvalid) != 0 ? 2 : 0;
}

void BasePBView::SerializeView(Bytes& out, const TramoxViews::View& view) {
    // ByteSizeLong also stores the sizes that SerializeWithCachedSizesToArray relies on, so it
    // must run first and the message must not change in between. A message of zero bytes leaves
    // out empty and skips the write.
    out.assign(view.ByteSizeLong(), 0);
    if (!out.empty()) {
        view.SerializeWithCachedSizesToArray(out.data());
    }
}

// Overwrites the plain fields but appends the additional ones, so info should arrive without any;
// filling the same object twice would double them.
void BasePBView::FillCompetitorInformation(const CVxViewRow& row,
                                           TramoxBaseMessages::CompetitorInformation& info,
                                           bool withExtras) const {
    info.set_competitor_id(static_cast<uint32_t>(row.GetId()));
    info.set_number(NewText(row, "lgHeader_No"));
    info.set_first_name(NewText(row, "lgHeader_First_Name"));
    info.set_last_name(NewText(row, "lgHeader_Last_Name"));
    info.set_name(NewText(row, "lgHeader_Name"));
    // The trailing underscore comes from protobuf, as class is a C++ keyword.
    info.set_class_(NewText(row, "lgHeader_Class"));
    // Without extras the extra_info submessage is neither created nor touched.
    if (withExtras) {
        TramoxBaseMessages::CompetitorInformationExtra* extra = info.mutable_extra_info();
        extra->Clear();
        extra->set_points(GetDouble(row, "lgHeader_Points"));
        extra->set_comment(NewText(row, "lgHeader_Comment"));
        extra->set_start_position(static_cast<uint32_t>(GetInt(row, "lgHeader_Start_Pos")));
        extra->set_starting_grid_comment(NewText(row, "lgHeader_Starting_Grid_Comment"));
        extra->set_is_hidden(GetInt(row, "lgHeader_IsHidden") != 0);
        extra->set_status(NewText(row, "lgHeader_Status"));
    }
    // The server keys a field's column by the definition's internal name, so a renamed or
    // reordered definition still finds its own values.
    CBaseDataCommInterface* store = m_comm != nullptr ? m_comm->GetDataStore() : nullptr;
    // With no comm interface or data store the count is 0 and no additional fields are added.
    const size_t count =
        store != nullptr ? store->GetFieldCount(CModifyField::kCompetitorFields) : 0;
    for (size_t index = 0; index < count; ++index) {
        const CBaseField* definition = store->GetField(CModifyField::kCompetitorFields, index);
        // A null definition can be left out here, unlike in AppendFieldValues, because each entry
        // carries its own internal name and does not depend on its position.
        if (definition == nullptr) {
            continue;
        }
        TramoxBaseMessages::CompetitorAdditionalField* field = info.add_additional_field();
        field->set_internal_name(definition->GetCaption());
        field->set_name(definition->GetFieldName());
        field->set_value(NewText(row, definition->GetCaption()));
    }
    info.set_car_registration_number(NewText(row, "lgHeader_Car_RegNumber"));
    info.set_driver_registration_number(NewText(row, "lgHeader_Driver_RegNumber"));
    info.set_transponders(NewText(row, "lgHeader_Car_Transponders"));
    info.set_label(NewText(row, "lgHeader_Label"));
    // Read as an unsigned 32-bit value, with 0 when the column is missing.
    info.set_main_transponder(GetValue(row, "lgHeader_Main_Transponder"));
}
