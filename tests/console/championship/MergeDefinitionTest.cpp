// The merge definition: its document written and read (in the result engine's words and in the
// console's older ones), and the merge record loaded and saved through a result-manager client
// as another console may change it meanwhile.
#include "console/championship/MergeDefinition.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/model/ModifyMerge.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/core/comm/RMCommFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Championship::CMergeDefinition;
using Championship::CMergeResultEntry;

// Documents write these ids as eight hex digits without a prefix, so kRun5 appears as "40000005".
constexpr uint32_t kMerge = 0x20000007;
constexpr uint32_t kRun5 = 0x40000005;

// Everything a definition holds that its document keeps, as one comparable text.
std::string Describe(const CMergeDefinition& definition) {
    std::string text = "descending " + std::to_string(definition.GetDescending()) + " groupby " +
                       std::to_string(definition.GetGroupBy()) + " method " +
                       std::to_string(definition.GetMethod()) + " sameforall " +
                       std::to_string(definition.GetSameForAll()) + " bestx " +
                       std::to_string(definition.GetBestX()) + " tie " +
                       std::to_string(definition.GetTieRule()) + " requirement " +
                       std::to_string(definition.GetRequirementKind()) + " keep " +
                       std::to_string(definition.GetKeepNotQualified());
    // Only the values that belong to the requirement's kind are described, since the document
    // holds no others. A top count set beside a laps requirement, for example, is lost in writing
    // and would make an otherwise faithful copy look different.
    switch (definition.GetRequirementKind()) {
        case CMergeDefinition::kRequireBestLapTime:
        case CMergeDefinition::kRequireLaps:
        case CMergeDefinition::kRequireLapsDown:
            text += " percentage " + definition.GetPercentage();
            break;
        case CMergeDefinition::kRequireBestLapTimeTopX:
            text += " percentage " + definition.GetPercentage() + " top " +
                    std::to_string(definition.GetTopX());
            break;
        case CMergeDefinition::kRequireMinimumLapTime:
            text += " laptime " + std::to_string(definition.GetMinimumLapTime());
            break;
        case CMergeDefinition::kRequireMinimumLaps:
            text += " laps " + std::to_string(definition.GetMinimumLaps());
            break;
        case CMergeDefinition::kRequirePosition:
            text += " limit " + std::to_string(definition.GetPositionLimit());
            break;
        default:
            break;
    }
    for (size_t i = 0; i < definition.GetResultCount(); ++i) {
        const CMergeResultEntry& entry = *definition.GetResult(i);
        text += " | " + std::to_string(entry.GetId()) + " filter " +
                std::to_string(entry.GetFilterKind());
        // The same holds for filters: a source without one adds just its id and kind, and a range
        // left over from another kind would not count as a difference.
        switch (entry.GetFilterKind()) {
            case CMergeResultEntry::kFilterPoints:
            case CMergeResultEntry::kFilterPosition:
                text += " " + std::to_string(entry.GetMinimum()) + ".." +
                        std::to_string(entry.GetMaximum());
                break;
            case CMergeResultEntry::kFilterQualified:
                text += " qualified " + std::to_string(entry.GetQualifiedOnly());
                break;
            case CMergeResultEntry::kFilterClass:
            case CMergeResultEntry::kFilterField:
                text += " " + entry.GetFieldName() + ":";
                for (const std::string& value : entry.GetValues()) {
                    text += " " + value;
                }
                break;
            default:
                break;
        }
    }
    return text;
}

// A definition of one source of each filter kind.
void AddSourcesOfEveryFilter(CMergeDefinition& definition) {
    // No filter is set here, so this source is written as a single empty RESULTS element.
    definition.AddResult(0x40000001);
    CMergeResultEntry* points = definition.AddResult(0x40000002);
    points->SetFilterKind(CMergeResultEntry::kFilterPoints);
    points->SetMinimum(5);
    points->SetMaximum(40);
    CMergeResultEntry* position = definition.AddResult(0x40000003);
    position->SetFilterKind(CMergeResultEntry::kFilterPosition);
    // The minimum is left at its default, which the document shows as min="1".
    position->SetMaximum(10);
    CMergeResultEntry* classes = definition.AddResult(0x40000004);
    // A class filter is written as a field filter on the field "class". The round trip compares
    // filter kinds too, so reading has to turn that field name back into the class kind.
    classes->SetFilterKind(CMergeResultEntry::kFilterClass);
    classes->SetFieldName("class");
    classes->GetValues() = {"A", "B"};
    // This source has the id form of a merge, where the others have that of runs.
    CMergeResultEntry* qualified = definition.AddResult(0x20000003);
    qualified->SetFilterKind(CMergeResultEntry::kFilterQualified);
    qualified->SetQualifiedOnly(1);
    CMergeResultEntry* field = definition.AddResult(kRun5);
    field->SetFilterKind(CMergeResultEntry::kFilterField);
    field->SetFieldName("additional3");
    // The angle brackets make sure that values are escaped when written and restored when read.
    field->GetValues() = {"Team Red", "Team <Blue>"};
}

TEST(MergeDefinitionDocumentTest, WritesTheResultEnginesWords) {
    CMergeDefinition definition;
    AddSourcesOfEveryFilter(definition);
    definition.SetDescending(1);
    // The numbers stand for words in the document: group by 15 becomes "driverregistration" and
    // method 3 becomes "sum".
    definition.SetGroupBy(15);
    definition.SetMethod(3);
    definition.SetBestX(4);
    definition.SetTieRule(1);
    definition.SetRequirementKind(CMergeDefinition::kRequireMinimumLapTime);
    // Lap times are in microseconds: 75'500'000 is 75.5 seconds, or 1:15.500.
    definition.SetMinimumLapTime(75'500'000);
    definition.SetKeepNotQualified(0);
    // The whole text is compared, so the order of elements and attributes and the line ends count
    // as well. Sources come first in the order they were added, and the requirement stands as a
    // FILTER inside COLLECTOR.
    EXPECT_EQ(definition.ToXml(),
              "<MERGE>\r\n"
              "<RESULTS id=\"40000001\"/>\r\n"
              "<RESULTS id=\"40000002\">\r\n"
              "<FILTER name=\"points\" min=\"5\" max=\"40\"/>\r\n"
              "</RESULTS>\r\n"
              "<RESULTS id=\"40000003\">\r\n"
              "<FILTER name=\"pos\" min=\"1\" max=\"10\"/>\r\n"
              "</RESULTS>\r\n"
              "<RESULTS id=\"40000004\">\r\n"
              "<FILTER name=\"field\" field=\"class\" value0=\"A\" value1=\"B\"/>\r\n"
              "</RESULTS>\r\n"
              "<RESULTS id=\"20000003\">\r\n"
              "<FILTER name=\"qualified\"/>\r\n"
              "</RESULTS>\r\n"
              "<RESULTS id=\"40000005\">\r\n"
              "<FILTER name=\"field\" field=\"additional3\" value0=\"Team Red\" "
              "value1=\"Team &lt;Blue&gt;\"/>\r\n"
              "</RESULTS>\r\n"
              "<COLLECTOR descending=\"1\" sameforall=\"0\" tiesolvertype=\"1\" "
              "duplicate=\"driverregistration\" method=\"sum\" bestx=\"4\">\r\n"
              "<FILTER name=\"qualified\" type=\"minbestlaptime\" time=\"75500000\" "
              "keep_not_qualified=\"0\"/>\r\n"
              "</COLLECTOR>\r\n"
              "</MERGE>\r\n");
}

// A default definition leaves out what is not set: no duplicate, no bestx and no requirement, so
// COLLECTOR is a single empty element.
TEST(MergeDefinitionDocumentTest, WithoutAGroupByFieldNoDuplicateIsWritten) {
    CMergeDefinition definition;
    EXPECT_EQ(
        definition.ToXml(),
        "<MERGE>\r\n"
        "<COLLECTOR descending=\"0\" sameforall=\"0\" tiesolvertype=\"0\" method=\"min\"/>\r\n"
        "</MERGE>\r\n");
}

TEST(MergeDefinitionDocumentTest, EveryRequirementAndFilterComesBack) {
    struct Requirement {
        int32_t kind;
        const char* written;
    };
    // Each text is the part of the document that shows the requirement. For kRequireNothing it
    // ends in "/>" right after the method, which proves that COLLECTOR has no FILTER inside.
    const Requirement requirements[] = {
        {CMergeDefinition::kRequireNothing, "method=\"avg\"/>"},
        {CMergeDefinition::kRequireBestLapTime, "type=\"bestlaptime\" percentage=\"107,5\""},
        {CMergeDefinition::kRequireBestLapTimeTopX,
         "type=\"bestlaptime_topx\" percentage=\"110\" topx=\"3\""},
        {CMergeDefinition::kRequireMinimumLapTime, "type=\"minbestlaptime\" time=\"61234000\""},
        {CMergeDefinition::kRequireLaps, "type=\"laps\" percentage=\"75\""},
        {CMergeDefinition::kRequireLapsDown, "type=\"lapsdown\" percentage=\"75\""},
        {CMergeDefinition::kRequireMinimumLaps, "type=\"minlaps\" minlaps=\"12\""},
        {CMergeDefinition::kRequirePosition, "name=\"pos\" min=\"1\" max=\"8\""},
    };
    for (const Requirement& requirement : requirements) {
        CMergeDefinition definition;
        AddSourcesOfEveryFilter(definition);
        definition.SetGroupBy(6);
        definition.SetMethod(2);
        definition.SetSameForAll(1);
        definition.SetRequirementKind(requirement.kind);
        // The percentage is kept as text, so "107,5" has to come back with its comma and not as a
        // converted number.
        definition.SetPercentage(requirement.kind == CMergeDefinition::kRequireBestLapTime ? "107,5"
                                 : requirement.kind == CMergeDefinition::kRequireBestLapTimeTopX
                                     ? "110"
                                     : "75");
        definition.SetTopX(3);
        definition.SetMinimumLapTime(61'234'000);
        definition.SetMinimumLaps(12);
        // The limit is one more than the last position admitted: 9 is written as max="8" and read
        // back as 9.
        definition.SetPositionLimit(9);
        // Without a requirement the document has no place for it.
        definition.SetKeepNotQualified(
            requirement.kind == CMergeDefinition::kRequireNothing ? 1 : requirement.kind % 2);
        const std::string written = definition.ToXml();
        EXPECT_NE(written.find(requirement.written), std::string::npos) << written;

        // Reading goes into a fresh definition, so that a value the document lost cannot survive
        // from the one that wrote it.
        CMergeDefinition read;
        ASSERT_TRUE(read.FromXml(written)) << written;
        EXPECT_EQ(Describe(read), Describe(definition)) << written;
        // Writing again must give the same text, which also covers what Describe leaves out.
        EXPECT_EQ(read.ToXml(), written);
    }
}

TEST(MergeDefinitionDocumentTest, FiftyOneSourcesAtMost) {
    CMergeDefinition definition;
    // Fills the definition exactly to its limit; each of these additions has to succeed.
    for (uint32_t i = 0; i < 51; ++i) {
        ASSERT_NE(definition.AddResult(0x40000100 + i), nullptr) << i;
    }
    // A new id beyond the limit gets a null pointer, so callers have to check the result before
    // they set a filter on it.
    EXPECT_EQ(definition.AddResult(0x40000200), nullptr);
    // A source held already is still found.
    EXPECT_EQ(definition.AddResult(0x40000100), definition.GetResult(0));
    // Valid indexes run from 0 to 50; the one after the last throws and does not return null.
    EXPECT_THROW(definition.GetResult(51), std::out_of_range);

    CMergeDefinition read;
    ASSERT_TRUE(read.FromXml(definition.ToXml()));
    EXPECT_EQ(Describe(read), Describe(definition));

    // A document of 60 sources gives the first 51.
    std::string sixty = "<MERGE>";
    // The ids are made as decimal text but read as hex. That works because the digits are the
    // same: for i = 50 the text is "40000150", which is read as 0x40000150.
    for (uint32_t i = 0; i < 60; ++i) {
        sixty += "<RESULTS id=\"" + std::to_string(40000100 + i) + "\"/>";
    }
    sixty += "<COLLECTOR/></MERGE>";
    CMergeDefinition many;
    ASSERT_TRUE(many.FromXml(sixty));
    ASSERT_EQ(many.GetResultCount(), 51u);
    // Index 50 is the last one kept; sources 51 to 59 are dropped without the document being
    // refused.
    EXPECT_EQ(many.GetResult(50)->GetId(), 0x40000150u);

    // Removing closes the gap: the source that was third moves to index 1, and 50 remain.
    definition.RemoveResult(0x40000101);
    EXPECT_EQ(definition.GetResultCount(), 50u);
    EXPECT_EQ(definition.GetResult(1)->GetId(), 0x40000102u);
    definition.ClearResults();
    EXPECT_EQ(definition.GetResultCount(), 0u);
}

TEST(MergeDefinitionDocumentTest, TheConsolesOlderWordsAreReadAndWrittenInTheEnginesWords) {
    // The older form says "minlaptime" with a clock text in laptime, where the engine's form says
    // "minbestlaptime" with microseconds in time. Ids may have lower-case hex digits.
    const char* const older =
        "<MERGE><RESULTS id=\"40000001\"><FILTER name=\"qualified\" type=\"1\" top=\"3\"/>"
        "</RESULTS><RESULTS id=\"4000000a\"><FILTER name=\"field\" field=\"class\" "
        "value0=\"MX1\" value1=\"\" value2=\"MX2\"/></RESULTS>"
        "<COLLECTOR descending=\"1\" duplicate=\"no\" method=\"max\">"
        "<FILTER name=\"qualified\" type=\"minlaptime\" laptime=\"0:01:15.500\" "
        "keep_not_qualified=\"1\"/></COLLECTOR></MERGE>";
    CMergeDefinition first;
    ASSERT_TRUE(first.FromXml(older));
    EXPECT_EQ(first.GetRequirementKind(), CMergeDefinition::kRequireMinimumLapTime);
    // "0:01:15.500" is 60 + 15.5 seconds, so 75'500'000 microseconds.
    EXPECT_EQ(first.GetMinimumLapTime(), 75'500'000);
    // The word "no" stands for group by 3, and "max" below for method 1.
    EXPECT_EQ(first.GetGroupBy(), 3);
    EXPECT_EQ(first.GetMethod(), 1);
    ASSERT_EQ(first.GetResultCount(), 2u);
    EXPECT_EQ(first.GetResult(0)->GetFilterKind(), CMergeResultEntry::kFilterQualified);
    // The values end at the first empty one.
    EXPECT_EQ(first.GetResult(1)->GetValues(), std::vector<std::string>{"MX1"});
    // Whatever wording was read, writing uses the engine's, so a definition changes to it with its
    // next save.
    const std::string written = first.ToXml();
    EXPECT_NE(written.find("type=\"minbestlaptime\" time=\"75500000\""), std::string::npos);
    // Reading the new wording must give the same definition as the old one did.
    CMergeDefinition second;
    ASSERT_TRUE(second.FromXml(written));
    EXPECT_EQ(Describe(second), Describe(first));

    CMergeDefinition minimumLaps;
    // The older wording calls the number of laps "laps"; the engine's calls it "minlaps".
    ASSERT_TRUE(minimumLaps.FromXml(
        "<MERGE><COLLECTOR><FILTER name=\"qualified\" type=\"minlaps\" laps=\"7\"/>"
        "</COLLECTOR></MERGE>"));
    EXPECT_EQ(minimumLaps.GetRequirementKind(), CMergeDefinition::kRequireMinimumLaps);
    EXPECT_EQ(minimumLaps.GetMinimumLaps(), 7);
    // Missing inside an existing requirement: not kept.
    EXPECT_EQ(minimumLaps.GetKeepNotQualified(), 0);
    EXPECT_NE(minimumLaps.ToXml().find("minlaps=\"7\""), std::string::npos);
}

TEST(MergeDefinitionDocumentTest, ReadingKeepsWhatTheDocumentDoesNotSay) {
    struct Case {
        const char* what;
        const char* text;
        bool accepted;
    };
    // The first three are refused as a whole. The others are accepted although they say nothing
    // usable, since an unknown word, an empty value or an id without digits is passed over and not
    // treated as an error.
    const Case cases[] = {
        {"not XML", "MERGE of heats 1 and 2", false},
        {"cut short", "<MERGE><RESULTS id=\"40000001\"/><COLLE", false},
        {"no MERGE", "<POINTS name=\"Club\"/>", false},
        {"empty MERGE", "<MERGE/>", true},
        {"unknown names",
         "<MERGE><COLLECTOR duplicate=\"team\" method=\"median\" "
         "descending=\"\"><FILTER name=\"best\"/></COLLECTOR></MERGE>",
         true},
        {"ids without digits", "<MERGE><RESULTS id=\"run\"/><RESULTS/></MERGE>", true},
    };
    for (const Case& c : cases) {
        CMergeDefinition definition;
        // Values other than the defaults, and a source already held, make it visible if reading
        // resets anything.
        definition.SetDescending(1);
        definition.SetGroupBy(2);
        definition.AddResult(kRun5);
        // Taken before reading, because a refused document must change nothing: the one cut short
        // names a complete source before it breaks off, and that source must not be added.
        const std::string before = Describe(definition);
        EXPECT_EQ(definition.FromXml(c.text), c.accepted) << c.what;
        // The unknown FILTER name leaves the requirement, but keep_not_qualified is read.
        std::string expected = before;
        if (std::string(c.what) == "unknown names") {
            // Both texts have six characters, and only this part may differ: the requirement's
            // FILTER exists but has no keep_not_qualified, which reads as 0.
            expected.replace(expected.find("keep 1"), 6, "keep 0");
        }
        // The source held before is still there even after an accepted document, so reading adds
        // to the definition and does not empty it first.
        EXPECT_EQ(Describe(definition), expected) << c.what;
    }
    // A source named twice is one source: the later filter, the values of both.
    CMergeDefinition twice;
    ASSERT_TRUE(twice.FromXml(
        "<MERGE><RESULTS id=\"40000001\"><FILTER name=\"field\" field=\"class\" value0=\"A\"/>"
        "</RESULTS><RESULTS id=\"40000001\"><FILTER name=\"field\" field=\"class\" "
        "value0=\"B\"/></RESULTS></MERGE>"));
    ASSERT_EQ(twice.GetResultCount(), 1u);
    // The second element finds the source already present and appends its value to the first
    // one's.
    EXPECT_EQ(twice.GetResult(0)->GetValues(), (std::vector<std::string>{"A", "B"}));
}

// A console's result-manager client with the event, runs and merges of the server.
class MergeDefinitionTest : public ::testing::Test {
protected:
    // The event data is loaded before the definition is given the client, so that Load and Save
    // find the event in its store.
    MergeDefinitionTest() {
        m_rm.Load();
        m_definition.SetData(&m_rm.Comm());
    }

    // Plays the server's part: a merge record arrives under the given message id, either as a new
    // merge or as a change by another console.
    void PutMerge(uint16_t id, const std::string& name, uint8_t flags, const std::string& xml,
                  int32_t live = 0) {
        CModifyMerge merge;
        merge.SetId(kMerge);
        merge.SetName(name);
        merge.SetEventId(RMCommFixture::kEvent);
        merge.SetType(CMergeDefinition::kKindRace);
        merge.SetFlags(flags);
        merge.SetValue(live);
        // The definition's document travels as a text parameter of the record, so tests can
        // deliver one that is cut short.
        merge.GetParameters().SetString("XML", xml);
        m_rm.Deliver(id, [&merge](CVxBuffer& b) { WriteVxObject(b, merge); });
        // Drops whatever the client sent up to here, so that SentMerges shows what the definition
        // saves afterwards.
        m_rm.ClearSent();
    }

    // The merge records the console sent: (message id, the record).
    std::vector<std::pair<uint16_t, std::unique_ptr<CModifyMerge>>> SentMerges() {
        std::vector<std::pair<uint16_t, std::unique_ptr<CModifyMerge>>> merges;
        for (CMessage* message : m_rm.Sent()) {
            // Other messages may be among those sent; they are skipped, so the counts in the tests
            // refer to merge records alone.
            if (message->GetId() != DM_AddMerge && message->GetId() != DM_ModifyMerge) {
                continue;
            }
            // Reading has to start at the beginning of the message, wherever writing or an earlier
            // reading left the position.
            message->Rewind();
            auto merge = std::make_unique<CModifyMerge>();
            uint32_t id = 0;
            // The id stands in front of the record and must be taken off first, otherwise
            // Serialize would read it as part of the record.
            message->GetUInt32(id);
            merge->SetId(id);
            merge->Serialize(*message, true);
            // A failure here means that the message held less than the record needs.
            EXPECT_FALSE(message->Failed());
            merges.emplace_back(message->GetId(), std::move(merge));
        }
        return merges;
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    RMCommFixture m_rm;
    // Declared after the client it points to, so it is destroyed first.
    CMergeDefinition m_definition;
};

TEST_F(MergeDefinitionTest, ANewMergeSavedWithoutChanges) {
    // A new merge has no record to take its event from, so the second argument supplies it; the
    // record sent below carries that event id.
    ASSERT_TRUE(m_definition.Load(CMergeDefinition::kNewMerge,
                                  static_cast<int32_t>(RMCommFixture::kEvent)));
    ASSERT_TRUE(m_definition.Save(false, 0));
    const auto merges = SentMerges();
    ASSERT_EQ(merges.size(), 1u);
    // A definition without a record on the server is sent as an addition, while a loaded one is
    // sent as a change.
    EXPECT_EQ(merges[0].first, DM_AddMerge);
    CModifyMerge& merge = *merges[0].second;
    EXPECT_EQ(merge.GetName(), "New merge");
    EXPECT_EQ(merge.GetType(), 1);
    EXPECT_EQ(merge.GetEventId(), RMCommFixture::kEvent);
    // Saved without asking for a calculation, so no flag is set.
    EXPECT_EQ(merge.GetFlags(), 0);
    EXPECT_EQ(
        merge.GetParameters().GetStringValue("XML"),
        "<MERGE>\r\n"
        "<COLLECTOR descending=\"0\" sameforall=\"0\" tiesolvertype=\"0\" method=\"min\"/>\r\n"
        "</MERGE>\r\n");
}

TEST_F(MergeDefinitionTest, LoadsTheRecordAndSavesTheFlagsAndTheLiveValue) {
    // The record arrives already calculated and with the live value 1; both must give way to what
    // Save is told later.
    PutMerge(DM_AddMerge, "Overall", CMergeDefinition::kFlagCalculated,
             "<MERGE><RESULTS id=\"40000001\"/><COLLECTOR duplicate=\"no\" method=\"sum\"/>"
             "</MERGE>",
             1);
    // With -1 as the second argument the group comes from the record, as the group check below
    // shows.
    ASSERT_TRUE(m_definition.Load(static_cast<int32_t>(kMerge), -1));
    EXPECT_EQ(m_definition.GetName(), "Overall");
    EXPECT_EQ(m_definition.GetMergeKind(), CMergeDefinition::kKindRace);
    EXPECT_EQ(m_definition.GetLive(), 1);
    EXPECT_EQ(m_definition.GetGroupId(), static_cast<int32_t>(RMCommFixture::kEvent));
    ASSERT_EQ(m_definition.GetResultCount(), 1u);
    EXPECT_EQ(m_definition.GetMethod(), 3);

    m_definition.SetName("Overall standings");
    ASSERT_TRUE(m_definition.Save(true, 0));
    auto merges = SentMerges();
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges[0].first, DM_ModifyMerge);
    EXPECT_EQ(merges[0].second->GetId(), kMerge);
    EXPECT_EQ(merges[0].second->GetName(), "Overall standings");
    // The flags are made anew from Save's first argument: the calculated flag that was loaded is
    // gone and only the request to calculate is sent.
    EXPECT_EQ(merges[0].second->GetFlags(), CMergeDefinition::kFlagCalculate);
    // The live value is Save's second argument, here 0, and not the 1 that was loaded.
    EXPECT_EQ(merges[0].second->GetValue(), 0);
    EXPECT_EQ(merges[0].second->GetParameters().GetStringValue("XML"), m_definition.ToXml());
    EXPECT_TRUE(m_services.messageBox.shown.empty());

    // Saving again before the server's echo is no change of another console's.
    m_rm.ClearSent();
    // The store may still hold the record from before the first save. A check for foreign changes
    // must allow for the console's own save, or the operator would be asked about it.
    ASSERT_TRUE(m_definition.Save(false, 1));
    merges = SentMerges();
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges[0].second->GetFlags(), 0);
    EXPECT_EQ(merges[0].second->GetValue(), 1);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
}

TEST_F(MergeDefinitionTest, AMissingMergeIsNotLoadedAndNothingIsSaved) {
    // Loading the event may have logged something already, so only lines added from here on are
    // counted.
    const size_t logged = m_rm.LogTexts().size();
    EXPECT_FALSE(m_definition.Load(static_cast<int32_t>(kMerge), 5));
    // A failed load leaves an empty definition with the default kind, not parts of a merge.
    EXPECT_EQ(m_definition.GetName(), "");
    EXPECT_EQ(m_definition.GetResultCount(), 0u);
    EXPECT_EQ(m_definition.GetMergeKind(), CMergeDefinition::kKindBestLapTime);
    const std::vector<std::string> log = m_rm.LogTexts();
    ASSERT_EQ(log.size(), logged + 1);
    // The log line names the missing merge by its id in hex.
    EXPECT_NE(log.back().find("20000007"), std::string::npos);
    // Without a loaded merge there is nothing to save to, so no record goes out even though a
    // calculation is asked for.
    EXPECT_FALSE(m_definition.Save(true, 0));
    EXPECT_TRUE(SentMerges().empty());
}

TEST_F(MergeDefinitionTest, ADefinitionThatCannotBeReadIsNeverSavedOver) {
    // The record itself is in order; just the document inside it breaks off within its first
    // source.
    PutMerge(DM_AddMerge, "Broken", 0, "<MERGE><RESULTS id=\"40000001\"");
    const size_t logged = m_rm.LogTexts().size();
    EXPECT_FALSE(m_definition.Load(static_cast<int32_t>(kMerge), -1));
    // The refusal is remembered after Load, and it is what keeps Save from replacing a definition
    // that could not be read with an empty one.
    EXPECT_TRUE(m_definition.IsRefused());
    EXPECT_FALSE(m_definition.Save(true, 0));
    EXPECT_TRUE(SentMerges().empty());
    // Loading and the attempt to save add two log lines between them.
    EXPECT_EQ(m_rm.LogTexts().size(), logged + 2);
}

TEST_F(MergeDefinitionTest, AChangeOfAnotherConsoleIsOverwrittenOnlyWhenTheOperatorSaysSo) {
    PutMerge(DM_AddMerge, "Overall", 0, "<MERGE><RESULTS id=\"40000001\"/><COLLECTOR/></MERGE>");
    ASSERT_TRUE(m_definition.Load(static_cast<int32_t>(kMerge), -1));
    // A change of this console that is not saved yet, so both consoles have now altered the same
    // merge.
    m_definition.AddResult(RMCommFixture::kOtherRun);
    // Another console takes in a third run meanwhile.
    PutMerge(DM_ModifyMerge, "Overall", 0,
             "<MERGE><RESULTS id=\"40000001\"/><RESULTS id=\"40000009\"/><COLLECTOR/></MERGE>");
    // The message box answers from this list, so no is the operator's reply to the question about
    // overwriting.
    m_services.messageBox.answers = {IDNO};
    EXPECT_FALSE(m_definition.Save(true, 0));
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Merged Result Changed");
    EXPECT_NE(m_services.messageBox.shown[0].text.find("\"Overall\""), std::string::npos);
    // Saying no sends nothing, and the definition keeps its own change for another attempt.
    EXPECT_TRUE(SentMerges().empty());

    // The same save is tried again; with yes it goes through without the merge being loaded anew.
    m_services.messageBox.answers = {IDYES};
    EXPECT_TRUE(m_definition.Save(true, 0));
    const auto merges = SentMerges();
    ASSERT_EQ(merges.size(), 1u);
    // Overwriting replaces the other console's document and does not combine the two: its added
    // run 40000009 is not in what was sent.
    EXPECT_EQ(merges[0].second->GetParameters().GetStringValue("XML").find("40000009"),
              std::string::npos);
}

TEST_F(MergeDefinitionTest, TheServersCalculationIsNoChangeOfAnotherConsole) {
    const std::string xml = "<MERGE><RESULTS id=\"40000001\"/><COLLECTOR/></MERGE>";
    PutMerge(DM_AddMerge, "Overall", CMergeDefinition::kFlagCalculate, xml);
    ASSERT_TRUE(m_definition.Load(static_cast<int32_t>(kMerge), -1));
    // The record changes between Load and Save, but just in its flags: the request to calculate
    // becomes calculated, while name and document stay the same. Comparing the flags as well would
    // raise the question after every calculation by the server.
    PutMerge(DM_ModifyMerge, "Overall", CMergeDefinition::kFlagCalculated, xml);
    EXPECT_TRUE(m_definition.Save(true, 0));
    EXPECT_TRUE(m_services.messageBox.shown.empty());
    ASSERT_EQ(SentMerges().size(), 1u);
}

TEST_F(MergeDefinitionTest, AQualifiedFilterCopiesTheRunsQualification) {
    CRun* run = m_rm.Comm().FindRun(RMCommFixture::kRun);
    ASSERT_NE(run, nullptr);
    // The qualification is stored as texts in the run's extra settings, and the filter takes its
    // attributes from them.
    run->GetExtraSettings().SetString("type", "percentage");
    run->GetExtraSettings().SetString("percentage", "107.5");
    run->GetExtraSettings().SetString("maxpos", "20");
    run->GetExtraSettings().SetString("top", "3");
    EXPECT_EQ(Championship::GetRunParameter(*run, "maxpos"), "20");
    // A parameter the run does not have reads as an empty text.
    EXPECT_EQ(Championship::GetRunParameter(*run, "grid"), "");
    ASSERT_TRUE(m_definition.Load(CMergeDefinition::kNewMerge, 1));
    // The entry gets just its kind; the qualification is looked up in the run through the client's
    // store.
    m_definition.AddResult(RMCommFixture::kRun)->SetFilterKind(CMergeResultEntry::kFilterQualified);
    // Neither a merge nor a run the store lacks has a qualification to copy.
    m_definition.AddResult(0x20000001)->SetFilterKind(CMergeResultEntry::kFilterQualified);
    m_definition.AddResult(0x40000042)->SetFilterKind(CMergeResultEntry::kFilterQualified);
    // Not all texts are copied unchanged: the percentage "107.5" is written with six decimals as
    // "107.500000", and the setting "top" becomes the attribute topx.
    const std::string written = m_definition.ToXml();
    EXPECT_NE(written.find("<RESULTS id=\"40000001\">\r\n<FILTER name=\"qualified\" "
                           "type=\"percentage\" percentage=\"107.500000\" maxpos=\"20\" "
                           "topx=\"3\"/>"),
              std::string::npos)
        << written;
    // With no run to look up, the filter is still written, but with its name alone.
    EXPECT_NE(written.find("<RESULTS id=\"20000001\">\r\n<FILTER name=\"qualified\"/>"),
              std::string::npos);
    EXPECT_NE(written.find("<RESULTS id=\"40000042\">\r\n<FILTER name=\"qualified\"/>"),
              std::string::npos);
}

}  // namespace
