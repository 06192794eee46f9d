// A configuration applied to a track of a real result-manager client, answered by the result
// manager stand-in: only what differs travels (modified, added, deleted records) in one commit,
// and afterwards the track holds the configuration's timelines and sections in its order.
#include "console/setup/TrackLayout.h"

#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/Track.h"
#include "tests/console/setup/LayoutBuilder.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using layouts::AddSection;
using layouts::AddTimeline;

// Drives CTrackLayout::ApplyToTrack against a live track and checks both sides of the exchange:
// the ids of the messages that leave, and the track once they are answered. Base() is the starting
// configuration. Club applies it to a new track, answers, and marks the message list, so a test
// sees only what its own application sends. Each comparison of the track waits for Answer(), while
// the list of sent ids is read before it. Timelines and sections are compared as text through
// Body(), and the track's own values through the first line of the description.
constexpr uint32_t kTrack = 7;
constexpr int64_t kNone = CBaseSection::kNoTime;

// Three timelines (start/finish, two splits) and two sections between them.
std::unique_ptr<CTrackLayout> Base() {
    // The first two numbers of a timeline form its id as kind * 256 + index, so {10, 1} is 0xA01,
    // and the sections name their two ends by these ids. A changed number here must be changed in
    // the sections too.
    auto layout = std::make_unique<CTrackLayout>("Tracks\\club.xml");
    layout->SetName("Club");
    layout->SetPicturePath("Tracks\\club.png");
    layout->SetLength(2.5);
    AddTimeline(*layout, {1, 1, "Start/Finish", "SF", 0x03, 10, 90});
    AddTimeline(*layout, {10, 1, "Split 1", "S1", 0x01, 40, 20, 0.8});
    AddTimeline(*layout, {10, 2, "Split 2", "S2", 0x01, 80, 50, 1.6});
    AddSection(*layout, {0x101, 0xA01, "Sector 1", "SC1", 0x05, 0.8, kNone});
    AddSection(*layout, {0xA01, 0xA02, "Sector 2", "SC2", 0x03, 0.8, kNone});
    return layout;
}

// The body of a layout's description: its timelines and sections, without its own values.
std::string Body(const CTrackLayout& layout) {
    // Cuts after the first line break. Without one, find gives npos, and npos + 1 wraps to 0, so
    // the whole text comes back.
    const std::string text = layouts::Describe(layout);
    return text.substr(text.find('\n') + 1);
}

std::string TrackBody(CTrack& track) {
    return Body(*CTrackLayout::CTrackLayoutFromTrack(track));
}

class Club {
public:
    // The order matters: the track must be delivered before Track() can look it up, and the base
    // must be answered before Mark(), or its five additions would count as messages of the test.
    Club() {
        m_rm.Load();
        m_rm.Deliver(DM_AddTrack, [](CVxBuffer& b) { ServerForms::PutTrack(b, kTrack, "Club"); });
        // The track's timelines and sections come from the configuration's first application.
        Apply(*Base(), false);
        m_rm.Answer();
        Mark();
    }

    CTrack& Track() { return *m_rm.Comm().FindTrack(kTrack); }
    CData& Data() { return m_rm.Comm().GetStore(); }
    size_t Apply(const CTrackLayout& layout, bool withTrackValues) {
        // Gives back the number of records changed, which the tests hold against the number of
        // messages sent.
        return layout.ApplyToTrack(Data(), Track(), withTrackValues);
    }
    ResultManagerEcho& Rm() { return m_rm; }
    // The ids of the messages sent since the last mark (the stand-in keeps reading them all).
    void Mark() { m_mark = m_rm.SentIds().size(); }
    std::vector<uint16_t> SentSinceMark() const {
        // Reads from the mark to the end, so it may be called repeatedly; only Mark() moves the
        // start.
        const std::vector<uint16_t> ids = m_rm.SentIds();
        return std::vector<uint16_t>(ids.begin() + static_cast<std::ptrdiff_t>(m_mark), ids.end());
    }

private:
    ResultManagerEcho m_rm;
    // A position in the list of sent ids, valid because that list only grows.
    size_t m_mark = 0;
};

TEST(TrackLayoutApplyTest, AnEmptyTrackTakesTheWholeConfiguration) {
    ResultManagerEcho rm;
    rm.Load();
    rm.Deliver(DM_AddTrack, [](CVxBuffer& b) { ServerForms::PutTrack(b, kTrack, "Club"); });
    const size_t before = rm.SentIds().size();
    CTrack& track = *rm.Comm().FindTrack(kTrack);
    // Three timelines and two sections, each an addition of its own.
    EXPECT_EQ(Base()->ApplyToTrack(rm.Comm().GetStore(), track, false), 5u);
    const std::vector<uint16_t> ids = rm.SentIds();
    // The timelines go first because a section refers to its two timelines by id.
    EXPECT_EQ(std::vector<uint16_t>(ids.begin() + static_cast<std::ptrdiff_t>(before), ids.end()),
              (std::vector<uint16_t>{DM_AddTimeline, DM_AddTimeline, DM_AddTimeline, DM_AddSection,
                                     DM_AddSection}));
    rm.Answer();
    EXPECT_EQ(TrackBody(track), Body(*Base()));
}

// The configurations compared, each against the base applied to the track.
struct Variant {
    const char* title;
    // A function and not a finished layout: the braced list in Variants() copies its elements,
    // which a unique_ptr does not allow.
    std::function<std::unique_ptr<CTrackLayout>()> make;
    // The expected ids in sending order; their number is also the expected result of Apply.
    std::vector<uint16_t> sent;
};

std::vector<Variant> Variants() {
    // Ids decide what matches. When Split 1 and Split 2 swap, both ids remain but their positions
    // go from 1 and 2 to 2 and 1, so two modifications travel and no section. When id 0xA02
    // becomes 0xA07, nothing matches it: the timeline is deleted and added, and so is the section
    // that ended at it. Sections are deleted before timelines and added after them, so none is
    // left naming a missing timeline. Several changed values in one record still make one message.
    return {
        {"the same configuration", Base, {}},
        {"a timeline renamed",
         [] {
             auto l = Base();
             l->GetTimeline(1)->SetName("Hairpin");
             return l;
         },
         {DM_ModifyTimeline}},
        {"a section's length and flags changed",
         [] {
             auto l = Base();
             l->GetSection(0)->SetLength(0.75);
             l->GetSection(0)->SetFlags(0x0D);
             return l;
         },
         {DM_ModifySection}},
        {"the last timeline and its section removed",
         [] {
             auto l = std::make_unique<CTrackLayout>("Tracks\\club.xml");
             AddTimeline(*l, {1, 1, "Start/Finish", "SF", 0x03, 10, 90});
             AddTimeline(*l, {10, 1, "Split 1", "S1", 0x01, 40, 20, 0.8});
             AddSection(*l, {0x101, 0xA01, "Sector 1", "SC1", 0x05, 0.8, kNone});
             return l;
         },
         {DM_DeleteSection, DM_DeleteTimeline}},
        {"a timeline and a section added",
         [] {
             auto l = Base();
             AddTimeline(*l, {5, 1, "Pit in", "PI", 0x0C, 60, 60});
             AddSection(*l, {0xA02, 0x501, "To pit", "TP", 0x09, 0.2, kNone});
             return l;
         },
         {DM_AddTimeline, DM_AddSection}},
        {"two timelines change places",
         [] {
             auto l = std::make_unique<CTrackLayout>("Tracks\\club.xml");
             AddTimeline(*l, {1, 1, "Start/Finish", "SF", 0x03, 10, 90});
             AddTimeline(*l, {10, 2, "Split 2", "S2", 0x01, 80, 50, 1.6});
             AddTimeline(*l, {10, 1, "Split 1", "S1", 0x01, 40, 20, 0.8});
             AddSection(*l, {0x101, 0xA01, "Sector 1", "SC1", 0x05, 0.8, kNone});
             AddSection(*l, {0xA01, 0xA02, "Sector 2", "SC2", 0x03, 0.8, kNone});
             return l;
         },
         {DM_ModifyTimeline, DM_ModifyTimeline}},
        {"a timeline of another id in place of one",
         [] {
             auto l = std::make_unique<CTrackLayout>("Tracks\\club.xml");
             AddTimeline(*l, {1, 1, "Start/Finish", "SF", 0x03, 10, 90});
             AddTimeline(*l, {10, 1, "Split 1", "S1", 0x01, 40, 20, 0.8});
             AddTimeline(*l, {10, 7, "Split 2", "S2", 0x01, 80, 50, 1.6});
             AddSection(*l, {0x101, 0xA01, "Sector 1", "SC1", 0x05, 0.8, kNone});
             AddSection(*l, {0xA01, 0xA07, "Sector 2", "SC2", 0x03, 0.8, kNone});
             return l;
         },
         {DM_DeleteSection, DM_DeleteTimeline, DM_AddTimeline, DM_AddSection}},
    };
}

TEST(TrackLayoutApplyTest, OnlyWhatDiffersIsSentInOneCommit) {
    for (const Variant& v : Variants()) {
        SCOPED_TRACE(v.title);
        // A new client for each variant, so that each one starts from the base and not from the
        // variant before it.
        Club club;
        const std::unique_ptr<CTrackLayout> layout = v.make();
        EXPECT_EQ(club.Apply(*layout, false), v.sent.size());
        // Deletions leave at once, before the commit's additions and modifications.
        EXPECT_EQ(club.SentSinceMark(), v.sent);
        club.Rm().Answer();
        EXPECT_EQ(TrackBody(club.Track()), Body(*layout));
        // Applied again, the configuration finds nothing to change.
        club.Mark();
        // Would fail if a value were compared in another form than it is stored in, since the same
        // record would then be sent at each application.
        EXPECT_EQ(club.Apply(*layout, false), 0u);
        EXPECT_TRUE(club.SentSinceMark().empty());
    }
}

TEST(TrackLayoutApplyTest, AMatchedSectionKeepsItsStopTimeoutAndTheFlagsALayoutDoesNotSet) {
    Club club;
    CTrack& track = club.Track();
    // Changes the track directly, without a layout, to give the section values that the layout
    // does not carry.
    CModifySection* held = track.CreateModifySection(*track.GetSections().GetAt(0));
    held->SetStopTimeout(30'000'000);
    // The base gives 0x05, so the section now holds 0x45.
    held->SetFlags(static_cast<uint8_t>(held->GetFlags() | 0x40));
    club.Data().CommitChanges(0, 0);
    club.Rm().Answer();
    auto layout = Base();
    // The new name makes the section differ, so a modification really travels and could overwrite
    // the other values.
    layout->GetSection(0)->SetName("First sector");
    // Five seconds in microseconds, against the thirty the track holds; the track's value must
    // win.
    layout->GetSection(0)->SetStopTimeout(5'000'000);
    club.Apply(*layout, false);
    club.Rm().Answer();
    const CBaseSection& section = *track.GetSections().GetAt(0);
    EXPECT_EQ(section.GetName(), "First sector");
    EXPECT_EQ(section.GetStopTimeout(), 30'000'000);
    // 0x05 from the layout and 0x40 kept from the track.
    EXPECT_EQ(section.GetFlags(), 0x45);
}

TEST(TrackLayoutApplyTest, TheTrackValuesTravelOnlyWhenAskedForAndChanged) {
    struct Case {
        const char* title;
        std::function<void(CTrackLayout&)> change;
        bool withTrackValues;
        size_t messages;
        std::string track;  // the described track's first line afterwards
    };
    // Club applied the base without track values, so each case starts with the name 'Club', no
    // picture, no file and length 0 km. In the third case the empty name and the zero length are
    // passed over, and the unit with the length: it stays km although the layout says miles. One
    // message still travels there, because picture and file differ.
    const Case cases[] = {
        {"without track values", [](CTrackLayout&) {}, false, 0,
         "track 'Club' picture '' file '' length 0 km"},
        {"with track values", [](CTrackLayout&) {}, true, 1,
         "track 'Club' picture 'Tracks\\club.png' file 'Tracks\\club.xml' length 2.5 km"},
        {"a layout without name or length keeps the track's",
         [](CTrackLayout& l) {
             l.SetName("");
             l.SetLength(0);
             l.SetMiles(true);
         },
         true, 1, "track 'Club' picture 'Tracks\\club.png' file 'Tracks\\club.xml' length 0 km"},
        {"a length in miles",
         [](CTrackLayout& l) {
             l.SetName("Club Oval");
             l.SetMiles(true);
             l.SetLength(1.5);
         },
         true, 1,
         "track 'Club Oval' picture 'Tracks\\club.png' file 'Tracks\\club.xml' length 1.5 miles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Club club;
        auto layout = Base();
        c.change(*layout);
        EXPECT_EQ(club.Apply(*layout, c.withTrackValues), c.messages);
        EXPECT_EQ(club.SentSinceMark().size(), c.messages);
        club.Rm().Answer();
        const std::string described = layouts::DescribeTrack(club.Track());
        // Only the first line is compared, as it alone holds the track's own values.
        EXPECT_EQ(described.substr(0, described.find('\n')), c.track);
        // Once answered, the track values count as equal too, including the name and length that
        // the layout left open.
        EXPECT_EQ(club.Apply(*layout, c.withTrackValues), 0u);
    }
}

}  // namespace
