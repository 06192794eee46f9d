/*
 * Runs the steps of a dialog that adds a round to a championship. Next leads from the start page
 * to the page of the chosen way, where CreateRound reads or builds a round and passes it to Hold;
 * a read round with several classes goes on to the classes page, the others straight to Finish.
 * Until then the round lives in m_held alone; Finish copies it into the championship and keeps a
 * pointer to that copy in m_added. GetRound covers both states, so the class methods work on
 * whichever round exists. Save belongs after Finish, as a round still held is not part of what it
 * writes.
 */
#include "console/championship/NewRoundModel.h"

#include "console/championship/Championship.h"
#include "console/championship/Round.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

constexpr size_t kDateRoom = 128;
constexpr uint8_t kHiddenEvent = 0x01;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
// The one result of a round entered by hand.
constexpr char kManualResult[] = "R1";

tm LocalParts(uint32_t date) {
    const time_t seconds = static_cast<time_t>(date);
    tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

// The long form of a local date ("Sunday, May 5, 2024").
std::string LongDate(uint32_t date) {
    const tm parts = LocalParts(date);
    char text[kDateRoom];
    // strftime returns 0 when the text does not fit, and the buffer's contents are then undefined.
    if (strftime(text, sizeof text, "%A, %B %-d, %Y", &parts) == 0) {
        return {};
    }
    return text;
}

// Equal dates fall back to the name and equal names to the id. std::sort does not keep equal
// elements in place, so without the id two events alike in date and name could swap between fills.
bool NewerFirst(const CBaseEvent* a, const CBaseEvent* b) {
    if (a->GetStartDate() != b->GetStartDate()) {
        return a->GetStartDate() > b->GetStartDate();
    }
    const int names = std::strcmp(a->GetEventName().c_str(), b->GetEventName().c_str());
    return names != 0 ? names < 0 : a->GetId() < b->GetId();
}

// Climbs the parent links and returns the last id reached. An id the store does not know comes
// back as it is, and the caller then finds no line to select.
uint32_t TopEventOf(CBaseDataCommInterface& store, uint32_t eventId) {
    uint32_t top = eventId;
    // A chain of parents is as long as the store has events; a loop must not hang the dialog.
    for (int step = 0; step < 10000; ++step) {
        const CBaseEvent* event = store.FindEvent(top);
        if (event == nullptr || event->GetParentId() == CBaseEvent::kNoId) {
            break;
        }
        top = event->GetParentId();
    }
    return top;
}

}  // namespace

// m_way looks at the member, not the parameter, which has been moved from by then. This relies on
// m_pointsExport being declared before m_way.
NewRoundModel::NewRoundModel(Championship::CChampionship& championship, PointsExport pointsExport)
    : m_championship(championship),
      m_pointsExport(std::move(pointsExport)),
      m_way(m_pointsExport ? Way::kResult : Way::kFile) {}

// Sorting first puts the events of one year together, so a year line is due just where the year
// changes. Two events of 2024 and one of 2023 give "2024", event, event, "2023", event; if the
// last is the initial one, selected is 4.
NewRoundModel::EventList NewRoundModel::FillEventList(CBaseDataCommInterface& store,
                                                      uint32_t initialEvent) {
    const uint32_t top = TopEventOf(store, initialEvent);
    std::vector<const CBaseEvent*> events;
    for (CBaseEvent* event = store.GetFirstEvent(); event != nullptr;
         event = store.GetNextEvent()) {
        if (event->GetParentId() == CBaseEvent::kNoId && (event->GetFlags() & kHiddenEvent) == 0 &&
            event->GetId() != CBaseEvent::kCompetitorDatabaseId) {
            events.push_back(event);
        }
    }
    std::sort(events.begin(), events.end(), NewerFirst);
    EventList list;
    bool first = true;
    int previousYear = 0;
    for (const CBaseEvent* event : events) {
        const int year = LocalParts(event->GetStartDate()).tm_year + 1900;
        if (first || year != previousYear) {
            list.lines.push_back({std::to_string(year), -1, 0});
            previousYear = year;
            first = false;
        }
        // Taken before the event's line is appended, when the size is still the index that line
        // will get.
        if (event->GetId() == top) {
            list.selected = static_cast<int>(list.lines.size());
        }
        list.lines.push_back({event->GetEventName() + ", " + LongDate(event->GetStartDate()),
                              static_cast<int64_t>(event->GetId()), kEventIndent});
    }
    return list;
}

NewRoundModel::Page NewRoundModel::WayPage() const {
    switch (m_way) {
        case Way::kResult:
            return kResultPage;
        case Way::kFile:
            return kFilePage;
        case Way::kManual:
            break;
    }
    return kManualPage;
}

NewRoundModel::Outcome NewRoundModel::Next() {
    Outcome outcome;
    if (m_page == kStartPage) {
        // SetWay accepts any way, so the result way is refused here when there is no export
        // function, and the start page stays.
        if (m_way == Way::kResult && !IsResultWayOffered()) {
            return outcome;
        }
        m_page = WayPage();
        outcome.step = Step::kShowPage;
        return outcome;
    }
    if (m_page == kClassesPage) {
        return ApplyClassSelection(m_checkedClasses) ? Finish() : outcome;
    }
    outcome = CreateRound();
    if (outcome.step == Step::kStay) {
        return outcome;
    }
    if (m_way == Way::kManual) {
        return Finish();
    }
    const std::vector<ClassCount> counts = GetClassCounts();
    // With a single class there is nothing to choose, so the classes page is skipped.
    if (counts.size() <= 1) {
        return Finish();
    }
    m_checkedClasses.clear();
    for (const ClassCount& count : counts) {
        m_checkedClasses.push_back(count.className);
    }
    m_page = kClassesPage;
    outcome.step = Step::kShowPage;
    return outcome;
}

// The path, the result and the name entered are kept, so Next can make the round again from the
// same input.
void NewRoundModel::Back() {
    if (m_page == kClassesPage) {
        m_page = WayPage();
        m_held.reset();
        return;
    }
    m_page = kStartPage;
}

void NewRoundModel::Cancel() {
    m_held.reset();
}

Championship::CRound* NewRoundModel::GetRound() const {
    return m_held != nullptr ? m_held.get() : m_added;
}

NewRoundModel::Outcome NewRoundModel::Finish() {
    if (m_held == nullptr) {
        return {};
    }
    // The championship owns the new round and m_added only points to it. The copy must be made
    // before m_held is reset, which destroys its source.
    m_added = m_championship.AddRound();
    m_added->CopyFrom(*m_held);
    m_held.reset();
    return {Step::kFinish, {}};
}

std::vector<NewRoundModel::ClassCount> NewRoundModel::GetClassCounts() const {
    std::vector<ClassCount> counts;
    const Championship::CRound* round = GetRound();
    if (round == nullptr) {
        return counts;
    }
    // The map sorts the classes, and a class met for the first time starts at 0: competitors of B,
    // A, B give A 1, B 2.
    std::map<std::string, size_t> byClass;
    for (const auto& competitor : round->GetCompetitors().Items()) {
        ++byClass[competitor->GetClass()];
    }
    for (const auto& [className, count] : byClass) {
        counts.push_back({className, count});
    }
    return counts;
}

// Narrows the round itself, so a class left out returns only by making the round anew, as Back and
// Next do.
bool NewRoundModel::ApplyClassSelection(const std::vector<std::string>& classes) {
    Championship::CRound* round = GetRound();
    if (classes.empty() || round == nullptr) {
        return false;
    }
    round->KeepClasses(classes);
    return true;
}

NewRoundModel::Outcome NewRoundModel::CreateRound() {
    switch (m_way) {
        case Way::kResult: {
            if (!IsResultWayOffered() || m_selectedResult == kNoResult) {
                return {};
            }
            return ReadRound(m_pointsExport(m_selectedResult));
        }
        case Way::kFile: {
            // A file that cannot be opened gives kStay without a message; one that opens but holds
            // no usable round gets ReadRound's message.
            std::ifstream file(m_path, std::ios::binary);
            if (!file) {
                return {};
            }
            std::ostringstream text;
            text << file.rdbuf();
            return ReadRound(text.str());
        }
        case Way::kManual:
            break;
    }
    // Built by the document, which writes the name as attribute text whatever it holds.
    CXmlDocument document;
    document.AddElementUtf8("round", std::string());
    document.SetAttributeUtf8("name", m_manualName);
    document.EnterElement();
    document.AddElementUtf8("result", std::string());
    document.SetAttributeUtf8("name", kManualResult);
    document.SetAttributeUtf8("shortname", kManualResult);
    document.LeaveElement();
    // Read directly and not through ReadRound, which would refuse this round for having no
    // competitors.
    auto read = std::make_unique<Championship::CRound>();
    CXmlDocument parsed;
    parsed.SetDocumentUtf8(document.GetDocumentUtf8());
    parsed.FindElement(u"round");
    read->ReadXml(parsed);
    Hold(std::move(read));
    return {Step::kShowPage, {}};
}

NewRoundModel::Outcome NewRoundModel::ReadRound(const std::string& text) {
    Outcome nothing{Step::kStay, CLanguages::CurrentText("lgMsgGeneral_No_Results_Found")};
    // A file written by another program may start with the byte order mark.
    const size_t skip = text.starts_with(kByteOrderMark) ? std::strlen(kByteOrderMark) : 0;
    CXmlDocument document;
    // The order matters: the name is looked at only once the text was accepted and an element
    // found.
    if (!document.SetDocumentUtf8(text.substr(skip)) || !document.FindElement(nullptr) ||
        document.GetNodeName() != u"round") {
        return nothing;
    }
    // Filled apart from m_held, so a document that is refused leaves the model as it was.
    auto read = std::make_unique<Championship::CRound>();
    read->ReadXml(document);
    if (read->GetCompetitors().IsEmpty()) {
        return nothing;
    }
    Hold(std::move(read));
    return {Step::kShowPage, {}};
}

// Both the read and the manual rounds pass through here, so each held round carries an import
// date. A round held before is destroyed.
void NewRoundModel::Hold(std::unique_ptr<Championship::CRound> read) {
    char date[kDateRoom];
    read->SetImportDate(FormatCurrentTime(date, sizeof date, "%x", false));
    m_held = std::move(read);
}

CChampionshipList::SaveResult NewRoundModel::Save(CChampionshipList& list) const {
    return list.SaveChampionship(m_championship);
}
