/*
 * Makes the columns, rows, tracks and runs that the view builder tests feed on. The column
 * functions and RowOf belong together: a row gets one cell per column, in the same order, with
 * values worked out from the row id and the column's position. LaidTrack puts sections straight
 * into the track's lists, whereas LiveTrack and PassingRun serialise their data into messages and
 * let the model's own handlers apply them. A track's sections also decide which extra columns the
 * result and run info lists receive.
 */
#include "tests/distribution/datafeed/BuilderFixtures.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/TransponderUsage.h"
#include "core/kernel/Message.h"
#include "core/model/BasePassing.h"
#include "core/model/ModifyField.h"
#include "tests/core/comm/ViewMessages.h"

namespace builderkit {

namespace vm = ViewMessages;

// An unknown kind counts as having no fields. GetField relies on this for its own check, so one
// comparison there covers a bad kind as well as a bad index.
size_t FieldStore::GetFieldCount(uint32_t kind) {
    return kind < fields.size() ? fields[kind].size() : 0;
}

// Returns null when out of range. The store keeps ownership of the field, so the pointer must not
// be deleted by the caller.
CBaseField* FieldStore::GetField(uint32_t kind, size_t index) {
    return index < GetFieldCount(kind) ? fields[kind][index].get() : nullptr;
}

// The key goes into the caption and the readable name into the field name. Unlike the getters,
// this does not tolerate an unknown kind: at() throws for one beyond the table.
void FieldStore::AddField(uint32_t kind, const std::string& key, const std::string& name) {
    auto field = std::make_unique<CBaseField>();
    field->SetCaption(key);
    field->SetFieldName(name);
    fields.at(kind).push_back(std::move(field));
}

void FieldStore::AddCompetitorField(const std::string& key, const std::string& name) {
    AddField(CModifyField::kCompetitorFields, key, name);
}

Comm::Comm() = default;

void Comm::SetTransponderUsage(int64_t mode) {
    // Written directly into the settings map, so a second call replaces the earlier mode.
    comm.m_settings[TransponderUsage::TransponderUsageModeKey] = mode;
}

LaidTrack::~LaidTrack() = default;

// The track's lists hold plain pointers while m_owned keeps the sections alive. The returned
// reference stays valid when more sections are added, because growing m_owned moves the owning
// pointers and not the sections.
CBaseSection& LaidTrack::Add(uint8_t order, uint8_t flags, const std::string& name,
                             const std::string& shortName) {
    auto section = std::make_unique<CBaseSection>();
    section->SetOrder(order);
    section->SetFlags(flags);
    section->SetName(name);
    section->SetShortName(shortName);
    // Has to come before the move into m_owned, which leaves the local pointer null.
    m_sections.Add(section.get());
    // A section flagged for the best lap is listed twice, in the full list and in this one, as the
    // same object.
    if ((flags & CBaseSection::kBestLap) != 0) {
        m_bestLapSections.Add(section.get());
    }
    m_owned.push_back(std::move(section));
    return *m_owned.back();
}

// Sets the run's track pointer directly, with no message involved. The run does not take the track
// over here, so the caller keeps it alive for as long as the run uses it.
TrackedRun::TrackedRun(uint32_t id, CBaseTrack* track, uint32_t flags) {
    SetId(id);
    SetFlags(flags);
    m_track = track;
}

LiveTrack::LiveTrack(uint32_t id, uint8_t flags, double length) {
    track.SetId(id);
    track.SetFlags(flags);
    track.SetLength(length);
}

// The common path of the changes below: the writer fills a message with the given id, and the
// track then reads it as it would a received one. The payload must match what the track's handler
// for that id reads.
template <typename Write>
void LiveTrack::Apply(uint16_t id, Write write) {
    CMessage message(id, FakeModule::kModuleId, 0, 0);
    write(message);
    // Writing leaves the position at the end of the payload; without going back to the start the
    // handler would find nothing to read.
    message.Rewind();
    track.HandleMessage(message);
}

// Serialises a copy, so the caller's timeline stays untouched and can be const. The false argument
// selects writing into the message.
void LiveTrack::Add(const CBaseTimeline& timeline) {
    CBaseTimeline copy(timeline);
    Apply(DM_AddTimeline, [&copy](CMessage& message) { copy.Serialize(message, false); });
}

void LiveTrack::Add(const CBaseSection& section) {
    CBaseSection copy(section);
    Apply(DM_AddSection, [&copy](CMessage& message) { copy.Serialize(message, false); });
}

void LiveTrack::RemoveTimeline(uint32_t id) {
    // A timeline is named by a 32-bit id, a section below by a single byte. The widths are part of
    // the message layout and may not be swapped.
    Apply(DM_DeleteTimeline, [id](CMessage& message) { message.PutUInt32(id); });
}

void LiveTrack::RemoveSection(uint8_t id) {
    Apply(DM_DeleteSection, [id](CMessage& message) { message.PutUInt8(id); });
}

// Sends arbitrary bytes under any id, which allows payloads that the typed methods above would not
// produce.
void LiveTrack::Handle(uint16_t id, const uint8_t* payload, size_t size) {
    Apply(id, [payload, size](CMessage& message) {
        // With size 0 the message stays empty and the payload pointer is not touched, so it may be
        // null.
        if (size > 0) {
            message.PutBytes(payload, size);
        }
    });
}

// Fills the run through its own message handling: the passings are requested first, then a reply
// with the same id as a server's answer is made up and handed over.
PassingRun::PassingRun(uint32_t id, const std::vector<CBasePassing>& passings) {
    run.SetId(id);
    run.RequestPassings();
    CMessage reply(DM_GetPassings, FakeModule::kModuleId, 0, 0);
    // The reply starts with a signed 32-bit count, followed by that many passings. An empty vector
    // gives a count of 0 and nothing after it, which is still a complete reply.
    reply.PutInt32(static_cast<int32_t>(passings.size()));
    for (const CBasePassing& passing : passings) {
        CBasePassing copy(passing);
        copy.Serialize(reply, false);
    }
    reply.Rewind();
    run.HandleMessage(reply);
}

namespace {

// Shared by the competitor and the result columns. Order matters: CompetitorRow in BasePBViewTest
// fills its cells by position, and RowOf derives values from it, so a column inserted in the
// middle shifts every one behind it.
const Columns kCompetitorColumns = {
    {kString, "lgHeader_No"},
    {kString, "lgHeader_First_Name"},
    {kString, "lgHeader_Last_Name"},
    {kString, "lgHeader_Name"},
    {kString, "lgHeader_Class"},
    {kDouble, "lgHeader_Points"},
    {kString, "lgHeader_Comment"},
    {kInteger, "lgHeader_Start_Pos"},
    {kString, "lgHeader_Starting_Grid_Comment"},
    {kInteger, "lgHeader_IsHidden"},
    {kString, "lgHeader_Status"},
    {kString, "lgHeader_CarAdditional0"},
    {kString, "lgHeader_CarAdditional1"},
    {kString, "lgHeader_Car_RegNumber"},
    {kString, "lgHeader_Driver_RegNumber"},
    {kString, "lgHeader_Car_Transponders"},
    {kString, "lgHeader_Label"},
    {kTransponder, "lgHeader_Main_Transponder"},
};

void Append(Columns& to, const Columns& columns) {
    to.insert(to.end(), columns.begin(), columns.end());
}

}  // namespace

// Lists the fixed columns, the competitor columns, two columns per section and then the driver
// slots. Sections therefore shift the position of the driver columns, and with it the values RowOf
// makes for them.
Columns ResultColumns(CBaseTrack* track) {
    Columns columns = {
        {kInteger, "lgHeader_Pos"},
        {kInteger, "lgHeader_PosInClass"},
        {kInteger, "lgHeader_Marker"},
        {kTime, "lgHeader_BestTm"},
        {kDouble, "lgHeader_BestSpd"},
        {kInteger, "lgHeader_In_Lap"},
        {kTime, "lgHeader_BestTOD"},
        {kTime, "lgHeader_2nd_Best"},
        {kDouble, "lgHeader_2nd_Spd"},
        {kInteger, "lgHeader_2nd_Lap"},
        {kTime, "lgHeader_LastTm"},
        {kDouble, "lgHeader_LastSpd"},
        {kInteger, "lgHeader_Laps"},
        {kTime, "lgHeader_2ndLastTm"},
        {kTime, "lgHeader_3thLastTm"},
        {kTime, "lgHeader_AvgTm"},
        {kTime, "lgHeader_Pace"},
        {kTime, "lgHeader_TotalTm"},
        {kDouble, "lgHeader_TotalDistance"},
        {kDouble, "lgHeader_AvgSpeed"},
        {kDiff, "lgHeader_Diff"},
        {kDiff, "lgHeader_Gap"},
        {kTime, "lgHeader_LastTmDiff"},
        {kTime, "lgHeader_TimeOfDay"},
        {kInteger, "lgHeader_LastPassingTimeline"},
        {kTime, "lgHeader_LastPassingTime"},
        {kDiff, "lgHeader_GapBehind"},
        {kString, "lgHeader_NumberBehind"},
        {kTime, "lgHeader_PersBestDiff"},
        {kInteger, "lgHeader_LapsLed"},
        {kInteger, "lgHeader_HasPassings"},
        {kInteger, "lgHeader_HasManuals"},
        {kInteger, "lgHeader_HasPenalties"},
        {kInteger, "lgHeader_IsFinished"},
        {kDWord, "lgHeader_NoPitsStops"},
        {kInteger, "lgHeader_LastPitLap"},
        {kInteger, "lgHeader_SincePit"},
        {kRunningTime, "lgHeader_StintTime"},
        {kRunningTime, "lgHeader_TotalStintTime"},
        {kTime, "lgHeader_Finish_Correction"},
    };
    Append(columns, kCompetitorColumns);
    // A null track is allowed and gives a list without section columns.
    const size_t sections = track != nullptr ? track->GetSections().GetCount() : 0;
    for (size_t index = 0; index < sections; ++index) {
        const CBaseSection* section = track->GetSections().GetAt(index);
        // Either speed flag turns both columns of the section into doubles; otherwise both are
        // times.
        const uint8_t type =
            (section->GetFlags() & (CBaseSection::kShowSpeed | CBaseSection::kShowTimeAndSpeed))
                ? kDouble
                : kTime;
        // The two keys count differently: the first uses the section's order, the second its index
        // in the track's list. A track whose only section has order 5 gives lgHeader_Sec_5 and
        // lgHeader_SecBest_0.
        columns.emplace_back(type, "lgHeader_Sec_" + std::to_string(section->GetOrder()));
        columns.emplace_back(type, "lgHeader_SecBest_" + std::to_string(index));
    }
    // The six driver slots, numbered 0 to 5, are there whatever the track is, and add 24 columns.
    for (int slot = 0; slot < 6; ++slot) {
        const std::string n = std::to_string(slot);
        Append(columns, {{kString, "lgHeader_Driver_Name_" + n},
                         {kTime, "lgHeader_Driver_BestTm_" + n},
                         {kInteger, "lgHeader_Driver_Best_In_Lap_" + n},
                         {kInteger, "lgHeader_Driver_Laps_" + n}});
    }
    return columns;
}

Columns RunInfoColumns(CBaseTrack* track) {
    Columns columns = {
        {kInteger, "lgHeader_RunID"},
        {kString, "lgHeader_Run"},
        {kString, "lgHeader_Track"},
        {kString, "lgHeader_Event"},
        {kString, "lgHeader_ParentEvent"},
        {kDouble, "lgHeader_Length"},
        {kInteger, "lgHeader_UseMiles"},
        {kDateTime, "lgHeader_DateTime"},
        {kInteger, "lgHeader_IsRunning"},
        {kTime, "lgHeader_TimeOfDay"},
        {kRunningTime, "lgHeader_ElapsedTime"},
        {kInteger, "lgHeader_LeadChangeCount"},
        {kInteger, "lgHeader_LeaderID"},
        {kString, "lgHeader_LeaderNo"},
        {kString, "lgHeader_Leader"},
        {kInteger, "lgHeader_LeaderStartLap"},
        {kTime, "lgHeader_LeaderStartTime"},
        {kInteger, "lgHeader_Laps"},
        {kDouble, "lgHeader_AvgSpeed"},
        {kDouble, "lgHeader_RaceDistance"},
        {kDiff, "lgLabel_Margin_of_Victory"},
        {kInteger, "lgHeader_LapsToGo"},
        {kTime, "lgHeader_TimeToGo"},
        {kTime, "lgHeader_Best_Laptime"},
        {kDouble, "lgHeader_BestSpd"},
        {kString, "lgHeader_BestLapBy"},
        {kInteger, "lgHeader_In_Lap"},
        {kInteger, "lgHeader_Flag"},
        {kInteger, "lgHeader_FlagSpecial"},
        {kInteger, "lgHeader_FlagLap"},
        {kTime, "lgHeader_FlagTime"},
        {kTime, "lgHeader_StartTime"},
        {kTime, "lgHeader_GreenTime"},
        {kTime, "lgHeader_YellowTime"},
        {kTime, "lgHeader_RedTime"},
        {kInteger, "lgHeader_GreenLaps"},
        {kInteger, "lgHeader_YellowLaps"},
        {kInteger, "lgHeader_YellowCount"},
        {kInteger, "lgHeader_FlagCount"},
        {kInteger, "lgLabel_No_Competitors"},
        {kString, "lgHeader_NotQualifiedDescription"},
        {kTime, "lgHeader_NotQualifiedTime"},
        {kInteger, "lgHeader_OnTrack"},
        {kInteger, "lgHeader_InPits"},
        {kInteger, "lgHeader_Stopped"},
        {kDouble, "lgHeader_TrackTemperature"},
        {kTime, "lgHeader_BestPossibleLaptime"},
    };
    const size_t sections = track != nullptr ? track->GetSections().GetCount() : 0;
    // Section numbers start at 1 in these keys, unlike the index from 0 in the result columns.
    // They follow the position in the list and ignore the section's order: two sections give
    // Section1 and Section2 whatever their orders are.
    for (size_t n = 1; n <= sections; ++n) {
        Append(columns, {{kString, "lgHeader_Section" + std::to_string(n) + "BestTLA"},
                         {kTime, "lgHeader_Section" + std::to_string(n) + "BestTime"}});
    }
    return columns;
}

// The flag is a text here but an integer in the run info columns, so a key alone does not settle
// the type of its cell.
Columns FlagInfoColumns() {
    return {{kString, "lgHeader_Flag"},     {kTime, "lgHeader_Begin"},
            {kTime, "lgHeader_End"},        {kTime, "lgHeader_TotalTm"},
            {kInteger, "lgHeader_LeadLap"}, {kInteger, "lgHeader_TotalLaps"},
            {kInteger, "lgHeader_Deleted"}, {kInteger, "lgHeader_RMFlags"}};
}

Columns CompetitorColumns() {
    // Returns a copy, so a test may rename or remove columns without changing the list for others.
    return kCompetitorColumns;
}

namespace {

// Takes the columns by value and extends that copy. The additional fields are always text columns.
Columns WithFields(Columns columns, const std::vector<std::string>& fieldKeys) {
    for (const std::string& key : fieldKeys) {
        columns.emplace_back(kString, key);
    }
    return columns;
}

}  // namespace

// The additional field columns come last, so the fixed ones keep their positions, and their RowOf
// values, however many keys are passed.
Columns RunColumns(const std::vector<std::string>& fieldKeys) {
    return WithFields({{kDWord, "lgHeader_UniqueID"},
                       {kDWord, "lgHeader_EventID"},
                       {kString, "lgHeader_Name"},
                       {kInteger, "lgHeader_IsRunning"},
                       {kInteger, "lgHeader_HasData"},
                       {kDWord, "lgHeader_Type"},
                       {kInteger, "lgHeader_Count_First_Passing"},
                       {kInteger, "lgHeader_Count_During_Yellow"},
                       {kInteger, "lgHeader_Staggered_Start"},
                       {kInteger, "lgHeader_Start_On_Green"},
                       {kTime, "lgHeader_Minimum_Laptime"},
                       {kDateTime, "lgHeader_DateTime"},
                       {kDWord, "lgHeader_RaceDistance"},
                       {kTime, "lgHeader_RaceTime"},
                       {kString, "lgHeader_Preamble"},
                       {kString, "lgHeader_InEvents"}},
                      fieldKeys);
}

Columns EventColumns(const std::vector<std::string>& fieldKeys) {
    return WithFields({{kDWord, "lgHeader_UniqueID"},
                       {kDWord, "lgHeader_TrackID"},
                       {kDWord, "lgHeader_ParentEventID"},
                       {kString, "lgHeader_Name"},
                       {kString, "lgHeader_ShortName"},
                       {kDate, "lgHeader_Date"},
                       {kDWord, "lgHeader_Sport"}},
                      fieldKeys);
}

Columns TrackColumns() {
    return {{kDWord, "lgHeader_UniqueID"},   {kString, "lgHeader_Name"},
            {kString, "lgHeader_Venue"},     {kDouble, "lgHeader_Length"},
            {kInteger, "lgHeader_UseMiles"}, {kDWord, "lgHeader_No_Of_Decimals"},
            {kDWord, "lgHeader_Photo_Sep"},  {kDWord, "lgHeader_Photo_TimeOut"}};
}

// Date and time are both time columns here, while the event's column with the same date key is a
// date.
Columns AnnouncementColumns() {
    return {{kDWord, "lgHeader_UniqueID"}, {kTime, "lgHeader_Date"},
            {kTime, "lgHeader_Time"},      {kString, "lgHeader_Type"},
            {kString, "lgHeader_Text"},    {kDWord, "lgHeader_Priority"}};
}

// Packed differences with the laps in the upper 16 bits, signed, and the time in the lower 48,
// unsigned. 2 << 48 is 2 laps and no time; 0xFFFF0000000F4240 is -1 lap and 0xF4240, or 1'000'000.
// The fifth case sets the highest bit of the time, which must stay positive, and kNoTime fills
// both parts to their maximum.
const std::vector<DiffCase> kDiffCases = {
    {2LL << 48, 2, 0},
    {3'500'000, 0, 3'500'000},
    {kNoTime, 32767, 281'474'976'710'655LL},
    {static_cast<int64_t>(0xFFFF0000000F4240ULL), -1, 1'000'000},
    {static_cast<int64_t>(0xFFFF800000000000ULL), -1, 0x800000000000LL},
    {0, 0, 0},
};

// Makes a row whose cells can be told apart. For id 2 the first column gets 201, the style 1 and
// the key followed by " 2" as text. Values are distinct between rows for up to 100 columns; the
// 101st of row 1 would be 201 again.
Bytes RowOf(const Columns& columns, int32_t id) {
    std::vector<Bytes> cells;
    int32_t k = 0;
    for (const auto& [type, key] : columns) {
        // Wraps for the largest ids, as a made-up value may.
        const auto v =
            static_cast<int32_t>(static_cast<uint32_t>(id) * 100u + static_cast<uint32_t>(++k));
        const std::string text = key + " " + std::to_string(id);
        // For positive values the styles run from 0 to 7 and change from one column to the next,
        // so a highlight read from a neighbouring cell shows up.
        const auto style = static_cast<uint8_t>(v % 8);
        switch (type) {
            case kDWord:
            case kDate:
            case kDateTime:
                cells.push_back(vm::DWordCell(static_cast<uint32_t>(v), style));
                break;
            case kInteger:
                cells.push_back(vm::IntegerCell(v, style));
                break;
            case kDouble:
                // A quarter is exact in binary, so the result can be compared without a tolerance:
                // 201 gives 50.25.
                cells.push_back(vm::DoubleCell(v * 0.25, text, style));
                break;
            case kString:
                cells.push_back(vm::StringCell(text, style));
                break;
            case kTime:
                // The 64-bit factor keeps the product from overflowing, which 32 bits would do
                // from 2148 on. The added 123 shows up a loss of the low digits: 201 gives
                // 201'000'123.
                cells.push_back(vm::TimeCell(v * 1'000'000LL + 123, text, style));
                break;
            case kDiff:
                // Packs laps and time as in kDiffCases. The value 200 gives 200 % 3 = 2 laps and a
                // time of 200'000, while 201 gives no laps.
                cells.push_back(
                    vm::DiffCell(static_cast<int64_t>((static_cast<uint64_t>(v % 3) << 48) |
                                                      static_cast<uint64_t>(v * 1000LL)),
                                 text, style));
                break;
            case kRunningTime:
                // Laid out by hand as two 64-bit numbers, four single bytes and the text. The
                // value goes into the second number, and the style computed above is not used for
                // this type.
                cells.push_back(
                    vm::Cat({WireBytes().I64(0).I64(v * 1000LL).U8(1).U8(0).U8(3).U8(0).Get(),
                             WireBytes().Text(text).Get()}));
                break;
            default:
                // Takes any type not named above, so a new column type needs its own case or its
                // cell will have the transponder layout. The second number is a fixed 7; the first
                // is the one that varies.
                cells.push_back(vm::TransponderCell({static_cast<uint32_t>(v), 7u}, text, style));
                break;
        }
    }
    // The cells are joined without keys or types, so the row can be read only with the same
    // columns in the same order.
    return vm::Row(id, 0, vm::Cat(cells));
}

}  // namespace builderkit
