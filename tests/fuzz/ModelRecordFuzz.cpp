// The records of the data model read from outside: from a message buffer, a parameter set, the
// XML line form and the XML documents of competitors and runs. What a record read, written and
// read again, writes the same. The competitor and announcement containers take data-manager
// messages: a competitor message they refuse changes nothing.
#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/XmlDocument.h"
#include "core/kernel/Message.h"
#include "core/model/AnnouncementContainer.h"
#include "core/model/AnnouncementContainerCallback.h"
#include "core/model/Base2WayPassing.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseChampionship.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseField.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeCell.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRange.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/BaseTrackRecord.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/CompetitorContainerCallback.h"
#include "core/model/DMLoopTrigger.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/RoundTrip.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Make = std::function<std::unique_ptr<CVxObject>()>;

// The arguments are captured by value, so the maker can be called repeatedly, long after this
// call, and gives a new object each time.
template <typename T, typename... Args>
Make Maker(Args... args) {
    return [=] { return std::unique_ptr<CVxObject>(std::make_unique<T>(args...)); };
}

// A passing is a plain value rather than a data object; the table reaches its forms through one.
class PassingObject : public CVxObject {
public:
    explicit PassingObject(uint32_t id) : m_passing(id) {}
    void Exchange(CParameters& params, bool load, int version) override {
        m_passing.Exchange(params, load, version);
    }
    void Serialize(CVxBuffer& buffer, bool read) override { m_passing.Serialize(buffer, read); }

private:
    CBasePassing m_passing;
};

// One row of the table: how to make a record, and how much of its written form its own reader
// leaves to the caller.
struct Record {
    Make make;
    // Bytes the writer puts before what the reader reads (a key the caller reads first).
    uint32_t keyBytes = 0;
};

// Built on the first call and kept. An input picks its record by index, so an entry put in the
// middle changes which record a stored input reaches.
const std::vector<Record>& Records() {
    // Most records write their id first and read from after it: the reader of the message took
    // it (a section's id is one byte).
    static const std::vector<Record> records = {
        {Maker<CBaseAnnouncement>(), 4}, {Maker<CBaseChampionship>(), 4},
        {Maker<CBaseCompetitor>(), 4},   {Maker<CBaseEvent>(), 4},
        {Maker<CBaseField>()},           {Maker<CBaseMerge>(), 4},
        {Maker<CBaseMergeCell>()},       {Maker<CBaseMergeRow>(), 4},
        {Maker<PassingObject>(1u), 4},   {Maker<CBase2WayPassing>(1u), 4},
        {Maker<CBaseRange>()},           {Maker<CBaseRun>(), 4},
        {Maker<CBaseSection>(), 1},      {Maker<CBaseTimeline>(), 4},
        {Maker<CBaseTrack>(), 4},        {Maker<CBaseTrackRecord>(), 4},
        {Maker<CBaseTxTranslation>(), 4}, {Maker<CDMLoopTrigger>()},
    };
    return records;
}

enum Form : uint8_t { kBuffer, kParameterSet, kXmlLine, kCompetitorXml, kRunXml, kContainers };
// Has to match the number of forms: the form is the first byte modulo this, so a form beyond it
// would not be reached.
constexpr uint8_t kForms = 6;

// Reads the bytes into a record, writes it, reads that into a second record and writes again. The
// two writings are compared, not the input, which may hold bytes after the record that no one
// reads.
void CheckBuffer(const Record& record, const std::string& bytes) {
    CVxBuffer input(64);
    FillBuffer(input, bytes);
    std::unique_ptr<CVxObject> first = record.make();
    first->Serialize(input, true);
    // A record that ran out of bytes is half read, so nothing is asked of it.
    if (input.Failed())
        return;
    CVxBuffer written(64);
    first->Serialize(written, false);
    FUZZ_CHECK(!written.Failed());
    written.Rewind();
    // Stands in for the caller that reads the key: the second record starts at byte 4 for a
    // competitor, 1 for a section and 0 for a range.
    written.SetPosition(record.keyBytes);
    std::unique_ptr<CVxObject> second = record.make();
    second->Serialize(written, true);
    // A failure here means that the reader wants more than the writer put.
    FUZZ_CHECK(!written.Failed());
    CVxBuffer again(64);
    second->Serialize(again, false);
    const std::string once = BufferBytes(written);
    // The key is cut from both sides, because the second record was not given the first one's.
    FUZZ_CHECK(BufferBytes(again).substr(record.keyBytes) == once.substr(record.keyBytes));
}

// Two sets are compared through their written bytes, so the order of the parameters counts as well
// as their values.
std::string ParameterBytes(CParameters& params) {
    CVxBuffer buffer(64);
    WriteParameters(buffer, params);
    return BufferBytes(buffer);
}

// The same double pass as for a buffer, with parameter sets in between. The set from the input is
// not compared: it may name parameters that the record does not use.
void CheckParameterSet(const Make& make, const std::string& bytes) {
    CVxBuffer input(64);
    FillBuffer(input, bytes);
    CParameters read;
    ReadParameters(input, read);
    if (input.Failed())
        return;
    std::unique_ptr<CVxObject> first = make();
    ReadObjectExchange(read, *first);
    CParameters written;
    WriteObjectExchange(written, *first);
    std::unique_ptr<CVxObject> second = make();
    ReadObjectExchange(written, *second);
    CParameters again;
    WriteObjectExchange(again, *second);
    FUZZ_CHECK(ParameterBytes(again) == ParameterBytes(written));
}

// There is no failure to look at in this form, so whatever the reader makes of a text, the record
// it leaves has to survive the round trip.
void CheckXmlLine(const Make& make, const std::string& text) {
    std::unique_ptr<CVxObject> first = make();
    std::string source = text;
    ReadObjectParameters(source, *first);
    std::string written;
    WriteObjectParameters(written, *first);
    std::unique_ptr<CVxObject> second = make();
    ReadObjectParameters(written, *second);
    std::string again;
    WriteObjectParameters(again, *second);
    FUZZ_CHECK(again == written);
}

// A record's XML document form: read from the text's first element, written to a fresh one.
template <typename T, typename Read, typename Write>
void CheckDocument(const std::string& text, Read read, Write write) {
    CXmlDocument source;
    // Without a name to look for, the search takes the first element whatever it is called. Text
    // that does not parse or has no element ends here.
    if (!source.SetDocumentUtf8(text) || !source.FindElement(nullptr))
        return;
    T first;
    read(first, source);
    // The record is written into an empty root element the document already stands on. Its name
    // does not matter, because it is found again without one.
    auto written = [&](T& record) {
        CXmlDocument document;
        document.SetDocumentUtf8("<r/>");
        document.FindElement(nullptr);
        write(record, document);
        return document.GetDocumentUtf8();
    };
    const std::string once = written(first);
    CXmlDocument back;
    // The writer's own output must parse, so characters such as '<' or '&' in a name have to come
    // out escaped.
    FUZZ_CHECK(back.SetDocumentUtf8(once) && back.FindElement(nullptr));
    T second;
    read(second, back);
    FUZZ_CHECK(written(second) == once);
}

// Covers what the container writes as its competitor list; a change to any other state would not
// show here.
std::string CompetitorSnapshot(CCompetitorContainer& container) {
    CVxBuffer buffer(64);
    container.WriteCompetitors(buffer);
    return BufferBytes(buffer);
}

void CheckContainers(FuzzInput& input) {
    const uint16_t id = static_cast<uint16_t>(input.Byte() | (input.Byte() << 8));
    const std::string payload = input.Rest();
    // Each handling gets a new message, since reading moves the position of the one before. It is
    // rewound after filling so that the handler starts at the first byte of the payload.
    auto message = [&] {
        auto m = std::make_unique<CMessage>(id, 0, 0, 0);
        m->PutBytes(payload.data(), payload.size());
        m->Rewind();
        return m;
    };
    // The containers are given pointers to the module, the store and their callback, so those are
    // declared first and destroyed last.
    FakeModule module;
    FakeDataStore store;
    CCompetitorContainerCallback competitorOwner;
    CCompetitorContainer competitors(&module, &store, &competitorOwner);
    const std::string before = CompetitorSnapshot(competitors);
    // This call is itself the first handling of the message, and it is where the refusal is
    // checked against the empty container.
    if (!competitors.HandleMessage(*message()))
        FUZZ_CHECK(CompetitorSnapshot(competitors) == before);
    // Twice: the second meets what the first stored.
    competitors.HandleMessage(*message());

    CAnnouncementContainerCallback announcementOwner;
    CAnnouncementContainer announcements(&module, &store, &announcementOwner);
    // The result is ignored: for announcements the test asks that handling any payload twice does
    // no harm, not that a refusal leaves them unchanged.
    announcements.HandleMessage(*message());
    announcements.HandleMessage(*message());
}

}  // namespace

// Writes a newly made record of every kind in the buffer, parameter and line forms, so the fuzzer
// starts from input the readers understand. The XML documents and the container message follow as
// single seeds.
std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds;
    for (size_t kind = 0; kind < Records().size(); ++kind) {
        std::unique_ptr<CVxObject> record = Records()[kind].make();
        // The braces build the text from two characters, zero bytes included; a plain literal
        // would end at the first zero.
        const std::string head{static_cast<char>(kBuffer), static_cast<char>(kind)};
        CVxBuffer buffer(64);
        record->Serialize(buffer, false);
        // The key is cut off because the buffer check hands the bytes to a reader that starts
        // after it.
        seeds.push_back(head + BufferBytes(buffer).substr(Records()[kind].keyBytes));
        CParameters params;
        WriteObjectExchange(params, *record);
        seeds.push_back(std::string{static_cast<char>(kParameterSet), static_cast<char>(kind)} +
                        ParameterBytes(params));
        std::string line;
        WriteObjectParameters(line, *record);
        seeds.push_back(std::string{static_cast<char>(kXmlLine), static_cast<char>(kind)} + line);
    }
    CBaseRun run;
    CXmlDocument document;
    document.SetDocumentUtf8("<run/>");
    document.FindElement(nullptr);
    run.SerializeXml(document, false);
    // The second byte picks a record, which this form ignores, but the entry point reads it for
    // every form and it must be there.
    seeds.push_back(std::string{static_cast<char>(kRunXml), 0} + document.GetDocumentUtf8());
    CBaseCompetitor competitor;
    CXmlDocument competitorDocument;
    competitorDocument.SetDocumentUtf8("<competitor/>");
    competitorDocument.FindElement(nullptr);
    competitor.SerializeXml(competitorDocument, false);
    seeds.push_back(std::string{static_cast<char>(kCompetitorXml), 0} +
                    competitorDocument.GetDocumentUtf8());
    // An event's competitor list: a count and one competitor.
    CVxBuffer list(64);
    // The count goes in front of the competitor, which is written whole with its id: here the
    // container is the one that reads the key.
    list.PutUInt32(1);
    competitor.Serialize(list, false);
    // After the form and the unused record byte come two bytes for the message id; the list is the
    // payload.
    seeds.push_back(std::string{static_cast<char>(kContainers), 0, 0x33, 0} + BufferBytes(list));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t form = input.Byte() % kForms;
    // With 18 records, a byte of 20 picks index 2, the competitor.
    const Record& record = Records()[input.Byte() % Records().size()];
    const Make& make = record.make;
    switch (form) {
        case kBuffer:
            CheckBuffer(record, input.Rest());
            break;
        case kParameterSet:
            CheckParameterSet(make, input.Rest());
            break;
        case kXmlLine:
            CheckXmlLine(make, input.Rest());
            break;
        case kCompetitorXml:
            // One method does both directions: true reads from the document, false writes to it.
            CheckDocument<CBaseCompetitor>(
                input.Rest(),
                [](CBaseCompetitor& c, CXmlDocument& d) { c.SerializeXml(d, true); },
                [](CBaseCompetitor& c, CXmlDocument& d) { c.SerializeXml(d, false); });
            break;
        case kRunXml:
            CheckDocument<CBaseRun>(
                input.Rest(), [](CBaseRun& r, CXmlDocument& d) { r.SerializeXml(d, true); },
                [](CBaseRun& r, CXmlDocument& d) { r.SerializeXml(d, false); });
            break;
        case kContainers:
            // Gets the input itself and not the rest of it, because it takes the message id off
            // the front first.
            CheckContainers(input);
            break;
    }
    return 0;
}
