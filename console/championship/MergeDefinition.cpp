/*
 * Holds a merge's definition in memory and moves it between the merge record and an XML text
 * stored in the record's "XML" parameter. Load takes a snapshot of the record and parses its XML
 * into the members. Save compares the record with the snapshots known so far, asks the operator
 * when it matches none of them, then writes the fields and the new XML and commits. Each Write
 * method has a Read counterpart using the same element and attribute names, so the two must be
 * changed together. A definition that could not be parsed blocks later saves.
 */
#include "console/championship/MergeDefinition.h"

#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"
#include "core/model/Merge.h"
#include "core/model/ModifyMerge.h"
#include "core/model/Run.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace Championship {

namespace {

constexpr uint8_t kLevelError = 10;
// A source id with this bit set is looked up as a run when a qualified filter is written; for
// other ids no run is searched.
constexpr uint32_t kRunIdBit = 0x40000000;

// How competitors of several sources are recognised as one, by group-by key.
constexpr std::array<const char*, 16> kGroupByNames{
    "registration", "firstname",   "lastname",    "no",
    "class",        "noclass",     "name",        "additional1",
    "additional2",  "additional3", "additional4", "additional5",
    "additional6",  "additional7", "additional8", "driverregistration"};
// How one competitor's results are combined, by method key.
constexpr std::array<const char*, 5> kMethodNames{"min", "max", "avg", "sum", "team"};

// A key outside the table gives null, as 5 does for the five method names, and ToXml then leaves
// the attribute out.
template <size_t N>
const char* NameOf(const std::array<const char*, N>& names, int32_t key) {
    return key >= 0 && static_cast<size_t>(key) < N ? names[static_cast<size_t>(key)] : nullptr;
}

// The key of a name is its position in the table, so the entries must keep their order. An unknown
// or empty name leaves the key untouched, which lets ReadCollector ignore the returned value and
// keep what the member held.
template <size_t N>
bool KeyOf(const std::array<const char*, N>& names, const std::string& name, int32_t& key) {
    for (size_t i = 0; i < N; ++i) {
        if (name == names[i]) {
            key = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

// A source id as "%X" reads it: leading white space, an optional "0x", then hexadecimal digits
// of either case; false when there are none.
bool ReadHexId(const std::string& text, uint32_t& id) {
    size_t at = text.find_first_not_of(" \t\r\n");
    if (at == std::string::npos) {
        return false;
    }
    // With fewer than two characters left, compare sees only what remains, so a lone "0" is not
    // taken for a prefix and counts as a digit. A bare "0x" has no digits after it and is refused.
    if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
        at += 2;
    }
    uint32_t value = 0;
    size_t digits = 0;
    for (; at < text.size(); ++at, ++digits) {
        const char c = text[at];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            break;
        }
        // Each digit moves the earlier ones up by four bits: "1F" gives 1, then 16 + 15 = 31.
        // Beyond eight significant digits the upper ones are shifted out and the low 32 bits
        // remain. The first character that is no hexadecimal digit ends the number without making
        // it invalid.
        value = (value << 4) | digit;
    }
    id = value;
    return digits > 0;
}

std::string HexId(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", id);
    return text;
}

// A number with six decimals, whatever the process's locale.
std::string SixDecimals(double value) {
    // The largest double has 309 digits before the point, so with a sign, the point and six
    // decimals at most 317 characters are needed.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

// A decimal integer as atoll reads it: leading white space, an optional sign, digits; 0 for none.
int64_t ReadInt64(const std::string& text) {
    size_t at = text.find_first_not_of(" \t\r\n");
    if (at == std::string::npos) {
        return 0;
    }
    // from_chars accepts a minus sign but no plus sign, so the plus is stepped over here. When it
    // finds no number, or one beyond 64 bits, it leaves the value at 0.
    if (text[at] == '+') {
        ++at;
    }
    int64_t value = 0;
    std::from_chars(text.data() + at, text.data() + text.size(), value);
    return value;
}

// A 64-bit sum held within the 32-bit range.
int32_t Within32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Sets an integer attribute when the element has it with a text; keeps the value otherwise.
void ReadIntAttribute(const CXmlDocument& document, const char* name, int32_t& value) {
    const std::string text = document.GetAttributeUtf8(name);
    if (!text.empty()) {
        value = ParseInt(text);
    }
}

}  // namespace

std::string GetMergeParameter(CBaseMerge& merge, const std::string& key) {
    std::string text;
    merge.GetParameters().GetString(key, text);
    return text;
}

std::string GetRunParameter(CBaseRun& run, const std::string& key) {
    std::string text;
    run.GetExtraSettings().GetString(key, text);
    return text;
}

CMergeDefinition::CMergeDefinition() = default;

CMergeDefinition::~CMergeDefinition() = default;

const char* CMergeDefinition::GetGroupByName(int32_t key) {
    return NameOf(kGroupByNames, key);
}

const char* CMergeDefinition::GetMethodName(int32_t key) {
    return NameOf(kMethodNames, key);
}

// Gathers what Save compares to notice a change made elsewhere. The flags are not part of it, so a
// record whose flags alone changed still counts as known.
CMergeDefinition::RecordState CMergeDefinition::StateOf(CBaseMerge& merge) {
    return RecordState{merge.GetName(), merge.GetType(), merge.GetEventId(), merge.GetValue(),
                       GetMergeParameter(merge, "XML")};
}

void CMergeDefinition::Log(const std::string& text) const {
    if (m_data != nullptr) {
        m_data->WriteLog("merge", text, kLevelError, 0);
    }
}

// The ids are taken over before anything can fail. A new merge needs no record and gets only a
// default name and kind; for an existing one the record's own event id finally replaces the group
// passed in.
bool CMergeDefinition::Load(int32_t mergeId, int32_t groupId) {
    m_groupId = groupId;
    m_mergeId = mergeId;
    if (mergeId == kNewMerge) {
        m_name = CLanguages::CurrentText("lgLabel_New_Merge");
        m_mergeKind = kKindBestLapTime;
        return true;
    }
    CMerge* merge = m_data != nullptr ? m_data->FindMerge(static_cast<uint32_t>(mergeId)) : nullptr;
    if (merge == nullptr) {
        Log("Merge " + HexId(static_cast<uint32_t>(mergeId)) +
            " not loaded: there is no such merge");
        return false;
    }
    const RecordState state = StateOf(*merge);
    // A record with no XML is accepted and leaves the source and collector settings as they are.
    // Only a text that FromXml refuses stops the load, before the name, kind and live value are
    // taken over.
    if (!state.xml.empty() && !FromXml(state.xml)) {
        // Saved, the definition as constructed would take the place of the operator's own.
        m_refused = true;
        Log("Merge " + HexId(static_cast<uint32_t>(mergeId)) +
            " not loaded: its definition is no merge definition document");
        return false;
    }
    m_name = state.name;
    m_mergeKind = state.kind;
    m_live = state.live;
    m_groupId = static_cast<int32_t>(state.groupId);
    // The list starts anew with the state just read, the one Save measures the record against.
    m_knownStates = {state};
    return true;
}

// Returns true only after the commit. Without a data object, after a refused load, when the record
// is gone or when the operator declines, it returns false with nothing written.
bool CMergeDefinition::Save(bool calculate, int32_t live) {
    if (m_data == nullptr) {
        return false;
    }
    if (m_refused) {
        Log("Merge " + HexId(static_cast<uint32_t>(m_mergeId)) +
            " not saved: the definition it holds could not be read");
        return false;
    }
    CModifyMerge* record = nullptr;
    if (m_mergeId == kNewMerge) {
        record = m_data->NewMerge();
        if (record != nullptr) {
            // Only a new record is given its group; an existing one keeps the event id it already
            // has.
            record->SetEventId(static_cast<uint32_t>(m_groupId));
        }
    } else {
        CMerge* merge = m_data->FindMerge(static_cast<uint32_t>(m_mergeId));
        if (merge == nullptr) {
            Log("Merge " + HexId(static_cast<uint32_t>(m_mergeId)) + " not saved: it is gone");
            return false;
        }
        const RecordState now = StateOf(*merge);
        // The list holds the loaded state and those this object saved later, so its own earlier
        // saves raise no question. The comparison has to come before the setters below, which
        // would overwrite the difference it looks for.
        if (std::find(m_knownStates.begin(), m_knownStates.end(), now) == m_knownStates.end()) {
            const CLanguages* languages = CLanguages::Current();
            const std::string question =
                languages != nullptr
                    ? languages->FormatText("lgMsgGeneral_Merge_Changed_Elsewhere", now.name)
                    : std::string("lgMsgGeneral_Merge_Changed_Elsewhere");
            // "No" is the default button, and any answer other than "Yes" leaves the other change
            // in place.
            if (ZServices::MessageBox().Show(
                    nullptr, question, CLanguages::CurrentText("lgTitle_Merge_Changed_Elsewhere"),
                    MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
                return false;
            }
        }
        record = m_data->ModifyMerge(static_cast<uint32_t>(m_mergeId));
    }
    if (record == nullptr) {
        return false;
    }
    record->SetName(m_name);
    // The record's type is a single byte, so only the low eight bits of the kind are stored.
    record->SetType(static_cast<uint8_t>(m_mergeKind & 0xFF));
    record->GetParameters().SetString("XML", ToXml());
    // Both calculation flags are cleared and the other bits kept. A result calculated from the
    // former definition thus no longer counts as calculated, and a new calculation is requested
    // only when the caller wants one.
    uint8_t flags = record->GetFlags() & static_cast<uint8_t>(~(kFlagCalculate | kFlagCalculated));
    if (calculate) {
        flags |= kFlagCalculate;
    }
    record->SetFlags(flags);
    record->SetValue(live);
    // Taken after the last setter, so that it describes the record as saved; taken earlier, the
    // next Save would see this object's own changes as foreign.
    m_knownStates.push_back(StateOf(*record));
    m_data->CommitChanges(0, 0);
    return true;
}

// An id already in the list gives back its existing entry, so sources stay unique. A new id gives
// null once kMaxResults entries are held, which callers must check. The entries are allocated one
// by one, so a returned pointer stays valid while others are added, until its own entry is
// removed.
CMergeResultEntry* CMergeDefinition::AddResult(uint32_t id) {
    for (const auto& entry : m_results) {
        if (entry->GetId() == id) {
            return entry.get();
        }
    }
    if (m_results.size() >= kMaxResults) {
        return nullptr;
    }
    m_results.push_back(std::make_unique<CMergeResultEntry>(id));
    return m_results.back().get();
}

void CMergeDefinition::RemoveResult(uint32_t id) {
    std::erase_if(m_results, [id](const auto& entry) { return entry->GetId() == id; });
}

// Sources are written in list order and COLLECTOR after them, the order in which FromXml looks for
// them.
std::string CMergeDefinition::ToXml() const {
    CXmlDocument document;
    document.AddElementUtf8("MERGE", std::string());
    document.EnterElement();
    for (const auto& entry : m_results) {
        document.AddElementUtf8("RESULTS", std::string());
        document.SetAttributeUtf8("id", HexId(entry->GetId()));
        // A source without a filter gets no child element, and ReadSourceFilter is then not called
        // for it.
        if (entry->GetFilterKind() != CMergeResultEntry::kFilterNone) {
            document.EnterElement();
            document.AddElementUtf8("FILTER", std::string());
            WriteSourceFilter(document, *entry);
            document.LeaveElement();
        }
    }
    document.AddElementUtf8("COLLECTOR", std::string());
    document.SetAttributeIntUtf8("descending", m_descending);
    document.SetAttributeIntUtf8("sameforall", m_sameForAll);
    document.SetAttributeIntUtf8("tiesolvertype", m_tieRule);
    if (const char* groupBy = GetGroupByName(m_groupBy)) {
        document.SetAttributeUtf8("duplicate", groupBy);
    }
    if (const char* method = GetMethodName(m_method)) {
        document.SetAttributeUtf8("method", method);
    }
    // -1 means no limit was set and is left out; on reading, a missing attribute keeps the
    // member's value.
    if (m_bestX != -1) {
        document.SetAttributeIntUtf8("bestx", m_bestX);
    }
    if (m_requirementKind != kRequireNothing) {
        // The requirement belongs inside COLLECTOR, where ReadCollector looks for it, so the
        // element is entered first and left again afterwards.
        document.EnterElement();
        document.AddElementUtf8("FILTER", std::string());
        WriteRequirement(document);
        document.LeaveElement();
    }
    document.LeaveElement();
    return document.GetDocumentUtf8();
}

void CMergeDefinition::WriteSourceFilter(CXmlDocument& document,
                                         const CMergeResultEntry& entry) const {
    switch (entry.GetFilterKind()) {
        case CMergeResultEntry::kFilterPoints:
        case CMergeResultEntry::kFilterPosition:
            document.SetAttributeUtf8(
                "name",
                entry.GetFilterKind() == CMergeResultEntry::kFilterPoints ? "points" : "pos");
            document.SetAttributeIntUtf8("min", entry.GetMinimum());
            document.SetAttributeIntUtf8("max", entry.GetMaximum());
            break;
        case CMergeResultEntry::kFilterClass:
        // A class filter is stored as a field filter on the field "class", and ReadSourceFilter
        // tells the two apart by that name alone.
        case CMergeResultEntry::kFilterField: {
            // A field filter is written whole, so that it survives the next reading.
            document.SetAttributeUtf8("name", "field");
            document.SetAttributeUtf8("field",
                                      entry.GetFilterKind() == CMergeResultEntry::kFilterClass
                                          ? std::string("class")
                                          : entry.GetFieldName());
            int index = 0;
            for (const std::string& value : entry.GetValues()) {
                // Values are numbered from 0 without gaps, as "value0", "value1" and so on,
                // because the reader stops at the first number it finds no text for.
                document.SetAttributeUtf8("value" + std::to_string(index++), value);
            }
            break;
        }
        // The details come from the run's own settings at the time of writing, not from the entry,
        // and reading brings back only the kind of filter. If the source is no run or the run is
        // not found, the name alone is written.
        case CMergeResultEntry::kFilterQualified: {
            document.SetAttributeUtf8("name", "qualified");
            CRun* run = m_data != nullptr && (entry.GetId() & kRunIdBit) != 0
                            ? m_data->FindRun(entry.GetId())
                            : nullptr;
            if (run == nullptr) {
                break;
            }
            const std::string type = GetRunParameter(*run, "type");
            if (!type.empty()) {
                document.SetAttributeUtf8("type", type);
            }
            const double percentage = ParseFloat(GetRunParameter(*run, "percentage"));
            // A percentage of 0 is left out. Others are written anew with a decimal point in any
            // locale, so a setting of 107 becomes "107.000000".
            if (percentage != 0.0) {
                document.SetAttributeUtf8("percentage", SixDecimals(percentage));
            }
            const std::string maxPosition = GetRunParameter(*run, "maxpos");
            if (!maxPosition.empty()) {
                document.SetAttributeUtf8("maxpos", maxPosition);
            }
            const std::string top = GetRunParameter(*run, "top");
            if (!top.empty()) {
                // The run's setting is called "top" but the attribute "topx".
                document.SetAttributeUtf8("topx", top);
            }
            break;
        }
        default:
            break;
    }
}

// Writes onto the FILTER element the caller has just added. The percentage is kept as text and
// passed on unchanged, so no rounding creeps in between loading and saving.
void CMergeDefinition::WriteRequirement(CXmlDocument& document) const {
    const auto qualified = [&document](const char* type) {
        document.SetAttributeUtf8("name", "qualified");
        document.SetAttributeUtf8("type", type);
    };
    switch (m_requirementKind) {
        case kRequireBestLapTime:
            qualified("bestlaptime");
            document.SetAttributeUtf8("percentage", m_percentage);
            break;
        case kRequireBestLapTimeTopX:
            qualified("bestlaptime_topx");
            document.SetAttributeUtf8("percentage", m_percentage);
            document.SetAttributeIntUtf8("topx", m_topX);
            break;
        case kRequireMinimumLapTime:
            qualified("minbestlaptime");
            document.SetAttributeUtf8("time", FormatInt64(m_minimumLapTime));
            break;
        case kRequireLaps:
            qualified("laps");
            document.SetAttributeUtf8("percentage", m_percentage);
            break;
        case kRequireLapsDown:
            qualified("lapsdown");
            document.SetAttributeUtf8("percentage", m_percentage);
            break;
        case kRequireMinimumLaps:
            qualified("minlaps");
            document.SetAttributeIntUtf8("minlaps", m_minimumLaps);
            break;
        case kRequirePosition:
            document.SetAttributeUtf8("name", "pos");
            document.SetAttributeIntUtf8("min", 1);
            // The member holds the first position that no longer qualifies and the document the
            // last one that does: a limit of 11 is written as 10, and ReadRequirement adds the 1
            // again. The 64-bit subtraction keeps the smallest limit from overflowing.
            document.SetAttributeIntUtf8("max", Within32(int64_t{m_positionLimit} - 1));
            break;
        default:
            break;
    }
    document.SetAttributeIntUtf8("keep_not_qualified", m_keepNotQualified);
}

// Returns false only for a text that is not well formed or has no MERGE element, and no member has
// been changed by then. A MERGE without children is valid. Sources are added to those already
// held, so the list is not emptied first.
bool CMergeDefinition::FromXml(const std::string& text) {
    CXmlDocument document;
    document.SetDocumentUtf8(text);
    if (!document.IsDocumentWellFormed() || !document.FindElement(u"MERGE")) {
        return false;
    }
    if (!document.EnterElement()) {
        return true;
    }
    while (document.FindElement(u"RESULTS")) {
        uint32_t id = 0;
        // A source with an unreadable id is skipped together with its filter, as is one beyond the
        // limit of AddResult; the remaining sources are still read.
        if (!ReadHexId(document.GetAttributeUtf8("id"), id)) {
            continue;
        }
        CMergeResultEntry* entry = AddResult(id);
        if (entry == nullptr) {
            continue;
        }
        if (document.EnterElement()) {
            ReadSourceFilter(document, *entry);
            // Leaving returns to the level of the RESULTS elements, where the loop goes on
            // searching.
            document.LeaveElement();
        }
    }
    if (document.FindElement(u"COLLECTOR")) {
        ReadCollector(document);
    }
    document.LeaveElement();
    return true;
}

// Without a FILTER, or with an unknown filter name, the entry keeps the filter it has.
void CMergeDefinition::ReadSourceFilter(CXmlDocument& document, CMergeResultEntry& entry) {
    if (!document.FindElement(u"FILTER")) {
        return;
    }
    const std::string name = document.GetAttributeUtf8("name");
    if (name == "pos" || name == "points") {
        entry.SetFilterKind(name == "pos" ? CMergeResultEntry::kFilterPosition
                                          : CMergeResultEntry::kFilterPoints);
        entry.SetMinimum(ParseInt(document.GetAttributeUtf8("min")));
        entry.SetMaximum(ParseInt(document.GetAttributeUtf8("max")));
    } else if (name == "qualified") {
        entry.SetFilterKind(CMergeResultEntry::kFilterQualified);
        entry.SetQualifiedOnly(1);
    } else if (name == "field") {
        // The field name must be set before the kind, since the next statement reads it back to
        // choose between a class and a field filter.
        entry.SetFieldName(document.GetAttributeUtf8("field"));
        entry.SetFilterKind(entry.GetFieldName() == "class" ? CMergeResultEntry::kFilterClass
                                                            : CMergeResultEntry::kFilterField);
        for (int index = 0;; ++index) {
            const std::string value = document.GetAttributeUtf8("value" + std::to_string(index));
            if (value.empty()) {
                break;
            }
            entry.GetValues().push_back(value);
        }
    }
}

// Attributes that are missing leave their members unchanged, so a document naming only some of the
// settings keeps the present values for the rest.
void CMergeDefinition::ReadCollector(CXmlDocument& document) {
    ReadIntAttribute(document, "descending", m_descending);
    ReadIntAttribute(document, "tiesolvertype", m_tieRule);
    ReadIntAttribute(document, "sameforall", m_sameForAll);
    ReadIntAttribute(document, "bestx", m_bestX);
    KeyOf(kGroupByNames, document.GetAttributeUtf8("duplicate"), m_groupBy);
    KeyOf(kMethodNames, document.GetAttributeUtf8("method"), m_method);
    if (document.EnterElement()) {
        // Only the first requirement counts: the console keeps one.
        if (document.FindElement(u"FILTER")) {
            ReadRequirement(document);
        }
        document.LeaveElement();
    }
}

// An unknown name or type leaves the requirement as it was, yet the keep setting at the end is
// read all the same.
void CMergeDefinition::ReadRequirement(CXmlDocument& document) {
    const std::string name = document.GetAttributeUtf8("name");
    if (name == "qualified") {
        const std::string type = document.GetAttributeUtf8("type");
        // These three types differ only in the kind they select; each has a percentage as its
        // single value.
        if (type == "bestlaptime" || type == "laps" || type == "lapsdown") {
            m_requirementKind = type == "bestlaptime" ? kRequireBestLapTime
                                : type == "laps"      ? kRequireLaps
                                                      : kRequireLapsDown;
            m_percentage = document.GetAttributeUtf8("percentage");
        } else if (type == "bestlaptime_topx") {
            m_requirementKind = kRequireBestLapTimeTopX;
            m_percentage = document.GetAttributeUtf8("percentage");
            m_topX = ParseInt(document.GetAttributeUtf8("topx"));
        } else if (type == "minbestlaptime") {
            m_requirementKind = kRequireMinimumLapTime;
            m_minimumLapTime = ReadInt64(document.GetAttributeUtf8("time"));
        } else if (type == "minlaptime") {
            // A second spelling of the same requirement, with the time as formatted text instead
            // of a plain integer. Both end in the same kind, so WriteRequirement saves either one
            // as "minbestlaptime".
            m_requirementKind = kRequireMinimumLapTime;
            m_minimumLapTime = ParseTimeText(document.GetAttributeUtf8("laptime").c_str());
        } else if (type == "minlaps") {
            m_requirementKind = kRequireMinimumLaps;
            const std::string laps = document.GetAttributeUtf8("minlaps");
            // The count may stand under either of two names; "minlaps" wins and "laps" is used
            // only when it is empty. Saving writes "minlaps".
            m_minimumLaps = ParseInt(laps.empty() ? document.GetAttributeUtf8("laps") : laps);
        }
    } else if (name == "pos") {
        m_requirementKind = kRequirePosition;
        // Turns the last qualifying position into the first one outside, so 10 becomes 11. The
        // largest 32-bit value stays as it is instead of wrapping to a negative limit.
        m_positionLimit = Within32(int64_t{ParseInt(document.GetAttributeUtf8("max"))} + 1);
    }
    // Assigned whether or not the attribute is there, unlike the collector's attributes, so an
    // earlier value does not survive.
    m_keepNotQualified = ParseInt(document.GetAttributeUtf8("keep_not_qualified"));
}

}  // namespace Championship
