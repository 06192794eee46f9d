// The track setup dialog's rules against a real result-manager client answered by the result
// manager stand-in and a file server scripted here: the picture's name changes only when the
// server stored the picture, icon drags are clamped and queued until Close, and read-only use
// changes nothing.
#include "console/setup/TrackLayout.h"
#include "console/setup/TrackPicture.h"
#include "console/setup/TrackSetupModel.h"

#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/FileServerMessageIds.h"
#include "core/comm/FileServerPayloads.h"
#include "core/comm/RMComm.h"
#include "core/comm/WFComm.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/Message.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/ModifyTrack.h"
#include "core/model/Timeline.h"
#include "core/model/Track.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/TestPng.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The id shows up in the expected picture name, background12.jpg, so changing it means changing
// those literals too.
constexpr uint32_t kTrack = 12;
constexpr uint16_t kFileServer = 1;
// Icon positions are percentages of this size: one pixel is 0.2 % across and 0.25 % down, which
// decides whether a drag counts as a move.
constexpr ZSize kPicture{500, 400};

// The puts the module sent, as the file server reads them.
std::vector<FilePutRequest> Puts(FakeModule& module) {
    // The result holds copies, so a test can keep a request number after the module's list is
    // cleared. A message that fails to parse marks the test as failed but is still added, so the
    // count stays that of the messages sent.
    std::vector<FilePutRequest> puts;
    for (CMessage* message : module.Sent()) {
        if (message->GetId() != FileServerMessageIds::FS_PutFile) {
            continue;
        }
        // Reading moves the message's position. Without going back to the start, a second call
        // over the same messages, as some tests make, would find nothing left to read.
        message->Rewind();
        FilePutRequest put;
        EXPECT_TRUE(put.ReadFrom(*message));
        puts.push_back(put);
    }
    return puts;
}

// Plays the file server's reply to one put. The request number must be the one from that put,
// since it is what ties the answer to the waiting upload. Flag 1 means stored, and with flag 0 the
// text is the reason shown to the operator. The model has reacted by the time this returns, so
// tests check right after it.
void AnswerPut(CWFComm& comm, uint32_t request, int32_t flag, const std::string& text) {
    FileAnswer answer;
    answer.request = request;
    answer.flag = flag;
    answer.text = text;
    CVxBuffer buffer(64);
    answer.WriteTo(buffer);
    auto message =
        commtest::FromServer(FileServerMessageIds::FS_PutFile, kFileServer,
                             Bytes(buffer.GetData(), buffer.GetData() + buffer.GetLength()));
    comm.HandleMessage(*message);
}

// Two separate channels are watched here: m_rm records what goes to the result manager, and
// m_fileModule what goes to the file server. A change made through Data() becomes visible in
// Track() only after CommitChanges has sent it and m_rm.Answer() has played the server's reply, so
// the tests repeat that pair of calls wherever they expect a new stored value.
class TrackSetupModelTest : public ::testing::Test {
protected:
    TrackSetupModelTest() {
        // The order matters: the track must have been delivered before Track() can find it, and
        // the timelines must be committed and answered before a model can look them up as stored
        // records.
        m_rm.Load();
        CModifyTrack track;
        track.SetId(kTrack);
        track.SetName("Club & Co");
        track.SetLength(4.2);
        track.SetLayoutText("Tracks\\Oval.jpg");
        m_rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { WriteVxObject(b, track); });
        // The ids are set by hand so that tests can name a timeline. The three start at the same
        // position, 33.3 / 50, which tests that move one must restore if they loop.
        for (uint32_t id : {0x0A01u, 0x0A02u, 0x0A03u}) {
            CModifyTimeline* timeline = Track().CreateNewTimeline();
            timeline->SetId(id);
            timeline->SetName("T" + std::to_string(id));
            timeline->SetXPos(33.3);
            timeline->SetYPos(50);
        }
        Data().CommitChanges(0, 0);
        m_rm.Answer();
        // The last argument is the connection state. Uploads need a connected file server; passing
        // false for the same server later takes it away again.
        m_wf.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, true);
    }

    // Looks the track up afresh on each call and dereferences the result unchecked, so it is valid
    // only once the track has been delivered.
    CTrack& Track() { return *m_rm.Comm().FindTrack(kTrack); }
    CData& Data() { return m_rm.Comm().GetStore(); }
    // The model gets pointers and references into the fixture, so it must not outlive the test
    // body. Tests that loop make a new one per case, so that nothing queued carries over.
    std::unique_ptr<TrackSetupModel> Model(bool readOnly = false) {
        return std::make_unique<TrackSetupModel>(Data(), &m_wf, &Track(), readOnly);
    }
    // Counts messages to the result manager only; puts to the file server are not included. Tests
    // take the count before a step and compare it afterwards.
    size_t Sent() const { return m_rm.SentIds().size(); }

    EnglishLanguage m_english;
    FakeServices m_services;
    ResultManagerEcho m_rm;
    FakeModule m_fileModule;
    // Declared after m_fileModule because it is built with that member's address and must be
    // destroyed before it.
    CWFComm m_wf{&m_fileModule};
};

// Each case runs the whole path: upload, inspect the put, let the server answer, fail or stay
// silent, then commit and see which name the track ends up with. The cases share the fixture, so
// the message list and sent puts are cleared first and a changed name is put back last.
TEST_F(TrackSetupModelTest, PictureNameChangesOnlyWhenTheServerStoredIt) {
    enum class Reply { kStored, kError, kNone };
    struct Case {
        const char* name;
        Reply reply;
        std::string picture;  // the track's afterwards
        size_t messages;      // shown to the operator
    };
    const Case cases[] = {
        {"stored", Reply::kStored, "Tracks\\background12.jpg", 0},
        {"error", Reply::kError, "Tracks\\Oval.jpg", 1},
        {"no answer", Reply::kNone, "Tracks\\Oval.jpg", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_services.messageBox.shown.clear();
        m_fileModule.ClearSent();
        auto model = Model();
        std::string shownPicture;
        model->SetPictureStoredHandler([&](const std::string& name) { shownPicture = name; });
        // Just the JPEG start and end markers. This overload sends the bytes as given without
        // decoding them, so no real picture is needed.
        const std::vector<uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xD9};
        ASSERT_EQ(model->UploadPicture(jpeg), TrackSetupModel::UploadResult::kSent);
        // Loading another picture stays disabled while an upload is waiting for its answer.
        EXPECT_FALSE(model->IsTaskEnabled(TrackSetupModel::kLoadPicture));
        const auto puts = Puts(m_fileModule);
        ASSERT_EQ(puts.size(), 1u);
        EXPECT_EQ(puts[0].header.folder, 1u);
        EXPECT_EQ(puts[0].header.name, "Tracks\\background12.jpg");
        // The name depends only on the track's id, so a second picture for the same track has to
        // replace the first one on the server.
        EXPECT_EQ(puts[0].header.overwrite, 1);
        EXPECT_EQ(puts[0].content, jpeg);
        // Nothing changes while the server has not answered.
        EXPECT_FALSE(Data().HasPendingModifications());
        // Taken after the put, to show that the answer itself sends nothing to the result manager:
        // a stored picture only queues the new name.
        const size_t before = Sent();
        if (c.reply == Reply::kStored) {
            AnswerPut(m_wf, puts[0].header.request, 1, "Tracks\\background12.jpg");
            EXPECT_EQ(shownPicture, "Tracks\\background12.jpg");
        } else if (c.reply == Reply::kError) {
            AnswerPut(m_wf, puts[0].header.request, 0, "Unable to write file");
        } else {
            // Called directly instead of waiting for the timer. It ends the upload, so the answer
            // that follows has no waiting request to match.
            model->OnUploadTimedOut();
            // A late answer changes nothing either.
            AnswerPut(m_wf, puts[0].header.request, 1, "Tracks\\background12.jpg");
        }
        EXPECT_EQ(Sent(), before) << "nothing is sent before Close";
        // Commit runs in all three cases. After an error or a timeout nothing was queued, so the
        // old name must survive it.
        model->Commit();
        m_rm.Answer();
        EXPECT_EQ(Track().GetLayoutText(), c.picture);
        ASSERT_EQ(m_services.messageBox.shown.size(), c.messages);
        if (c.reply == Reply::kError) {
            EXPECT_NE(m_services.messageBox.shown[0].text.find("Unable to write file"),
                      std::string::npos)
                << m_services.messageBox.shown[0].text;
        }
        // Each outcome, including the timeout, must release the upload, or the operator could not
        // try again.
        EXPECT_TRUE(model->IsTaskEnabled(TrackSetupModel::kLoadPicture));
        if (c.reply == Reply::kStored) {
            // Put back for the next case.
            CModifyTrack* back = Data().ModifyTrack(Track());
            back->SetLayoutText("Tracks\\Oval.jpg");
            Data().CommitChanges(0, 0);
            m_rm.Answer();
        }
    }
}

TEST_F(TrackSetupModelTest, UploadWithoutServerIsReportedAndChangesNothing) {
    // Drops the connection the fixture made, before the model is asked to upload.
    m_wf.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, false);
    auto model = Model();
    EXPECT_EQ(model->UploadPicture({1, 2, 3}), TrackSetupModel::UploadResult::kNoServer);
    EXPECT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_FALSE(model->IsUploading());
    // False means that there was nothing to send: the failed upload left no picture name in the
    // queue.
    EXPECT_FALSE(model->Commit());
}

TEST_F(TrackSetupModelTest, PicturesThatCannotBeUsedAreRefusedWithAMessage) {
    OffscreenApplication::Get();
    struct Case {
        const char* name;
        TrackPicture picture;
        TrackSetupModel::UploadResult result;
        const char* text;
    };
    // Only the status is set, so the refusal can be tested without building a picture of that
    // size.
    TrackPicture tooLarge;
    tooLarge.status = TrackPicture::Status::kTooLarge;
    const Case cases[] = {
        {"unreadable", TrackPicture::FromBytes({1, 2, 3}),
         TrackSetupModel::UploadResult::kUnreadable, "The file could not be read as a picture."},
        {"too large", tooLarge, TrackSetupModel::UploadResult::kTooLarge,
         "The picture is too large: the server takes files of at most 64 MiB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_services.messageBox.shown.clear();
        auto model = Model();
        EXPECT_EQ(model->UploadPicture(c.picture), c.result);
        ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
        EXPECT_EQ(m_services.messageBox.shown[0].text, c.text);
        EXPECT_EQ(m_services.messageBox.shown[0].caption, "Track Picture");
        // The sent list is not cleared between the cases. It must still be empty here, and the
        // single put expected after the loop relies on that too.
        EXPECT_TRUE(m_fileModule.Sent().empty());
        EXPECT_FALSE(model->IsUploading());
    }
    // A ready picture goes as encoded.
    auto model = Model();
    TrackPicture ready;
    ready.status = TrackPicture::Status::kReady;
    ready.jpeg = {0xFF, 0xD8, 0xFF, 0xD9};
    EXPECT_EQ(model->UploadPicture(ready), TrackSetupModel::UploadResult::kSent);
    ASSERT_EQ(Puts(m_fileModule).size(), 1u);
    EXPECT_EQ(Puts(m_fileModule)[0].content, ready.jpeg);
}

TEST_F(TrackSetupModelTest, SecondUploadWaitsForTheFirst) {
    auto model = Model();
    // The first put is left unanswered, so the second is turned away as busy and not held for
    // later: only one put reaches the server.
    EXPECT_EQ(model->UploadPicture({1}), TrackSetupModel::UploadResult::kSent);
    EXPECT_EQ(model->UploadPicture({2}), TrackSetupModel::UploadResult::kBusy);
    EXPECT_EQ(Puts(m_fileModule).size(), 1u);
}

// The model gets the drop position in percent and the size the picture is drawn at. It limits the
// position to 0 to 100 and compares it with the current one in whole pixels, so that a click
// without a real move changes nothing.
TEST_F(TrackSetupModelTest, IconDragsAreClampedAndQueuedUntilClose) {
    struct Case {
        const char* name;
        double x, y;
        bool queued;
        double storedX, storedY;
    };
    // The stored 33.3 % of a 500-pixel picture is drawn at pixel 166 (33.2 %).
    const Case cases[] = {
        {"inside", 10.0, 20.0, true, 10.0, 20.0},
        {"beyond the right and bottom", 104.0, 250.0, true, 100.0, 100.0},
        {"beyond the left and top", -3.0, -0.5, true, 0.0, 0.0},
        {"not moved", 33.2, 50.0, false, 33.3, 50.0},
        {"one pixel", 33.4, 50.0, true, 33.4, 50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = Model();
        const size_t before = Sent();
        // For x on 500 pixels: 104 is limited to 100; 33.2 is pixel 166, where the icon is already
        // drawn, so nothing is queued and the stored 33.3 is kept exactly; 33.4 is pixel 167 and
        // counts as a move.
        EXPECT_EQ(model->OnIconMoved(0x0A02, c.x, c.y, kPicture), c.queued);
        EXPECT_EQ(Sent(), before) << "queued, not sent";
        // Commit reports whether anything was queued, so it has to agree with the result of the
        // drag.
        EXPECT_EQ(model->Commit(), c.queued);
        m_rm.Answer();
        const CTimeline* timeline = Track().FindTimeline(0x0A02);
        EXPECT_DOUBLE_EQ(timeline->GetXPos(), c.storedX);
        EXPECT_DOUBLE_EQ(timeline->GetYPos(), c.storedY);
        // The others stay.
        EXPECT_DOUBLE_EQ(Track().FindTimeline(0x0A01)->GetXPos(), 33.3);
        // The later cases are measured against 33.3 / 50, so a position that was stored must be
        // undone. When nothing was queued there is nothing to undo.
        if (c.queued) {
            CModifyTimeline* back = Track().CreateModifyTimeline(*timeline);
            back->SetXPos(33.3);
            back->SetYPos(50);
            Data().CommitChanges(0, 0);
            m_rm.Answer();
        }
    }
}

TEST_F(TrackSetupModelTest, DragsAndPictureGoInOneCommitAndCancelDropsThem) {
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close ? "close" : "cancel");
        auto model = Model();
        ASSERT_EQ(model->UploadPicture({1}), TrackSetupModel::UploadResult::kSent);
        // The puts are not cleared between the two passes, so the second pass sees both, and the
        // newest is the one waiting. The answer's text differs from the picture's name on purpose:
        // the name stored below is the model's own, not this text.
        AnswerPut(m_wf, Puts(m_fileModule).back().header.request, 1, "stored");
        EXPECT_TRUE(model->OnIconMoved(0x0A01, 10, 10, kPicture));
        EXPECT_TRUE(model->OnIconMoved(0x0A03, 90, 90, kPicture));
        // Dragged away and back: the queued position is what the next drag is measured against.
        EXPECT_TRUE(model->OnIconMoved(0x0A03, 33.3, 50, kPicture));
        // Taken before closing, so that the ids beyond this index are exactly what Commit or
        // Discard caused to be sent.
        const size_t sent = Sent();
        if (close) {
            EXPECT_TRUE(model->Commit());
        } else {
            // Drops the picture's name and the dragged positions together; the Commit after it
            // finds nothing to send.
            model->Discard();
            EXPECT_FALSE(model->Commit());
        }
        m_rm.Answer();
        const std::vector<uint16_t> all = m_rm.SentIds();
        const std::vector<uint16_t> ids(all.begin() + static_cast<std::ptrdiff_t>(sent), all.end());
        if (close) {
            // One change per dragged timeline, with its last position.
            EXPECT_EQ(
                ids, (std::vector<uint16_t>{DM_ModifyTrack, DM_ModifyTimeline, DM_ModifyTimeline}));
            EXPECT_EQ(Track().GetLayoutText(), "Tracks\\background12.jpg");
            EXPECT_DOUBLE_EQ(Track().FindTimeline(0x0A01)->GetXPos(), 10);
            EXPECT_DOUBLE_EQ(Track().FindTimeline(0x0A03)->GetXPos(), 33.3);
            // Puts back the picture and the first timeline for the cancel pass. The third timeline
            // needs no restoring, since its last drag ended at its original position.
            CModifyTrack* back = Data().ModifyTrack(Track());
            back->SetLayoutText("Tracks\\Oval.jpg");
            CModifyTimeline* timeline = Track().CreateModifyTimeline(*Track().FindTimeline(0x0A01));
            timeline->SetXPos(33.3);
            timeline->SetYPos(50);
            Data().CommitChanges(0, 0);
            m_rm.Answer();
        } else {
            EXPECT_TRUE(ids.empty());
            EXPECT_EQ(Track().GetLayoutText(), "Tracks\\Oval.jpg");
            EXPECT_DOUBLE_EQ(Track().FindTimeline(0x0A01)->GetXPos(), 33.3);
        }
    }
}

// The timelines panel renumbers while a dragged position waits for Close: another commit sends
// its change of the timeline, made from the stored record, and the server applies it after
// everything sent before. The position still reaches the server on Close, with the new order.
TEST_F(TrackSetupModelTest, ADraggedPositionOutlivesARenumberingBeforeClose) {
    auto model = Model();
    EXPECT_TRUE(model->OnIconMoved(0x0A02, 60, 70, kPicture));
    const size_t before = Sent();
    // A timeline added by the panel meanwhile: its commit takes nothing of the drag along.
    Data().CommitChanges(0, 0);
    // The waiting position is held by the model and not among the store's pending changes, so a
    // commit made elsewhere cannot send it early.
    EXPECT_EQ(Sent(), before);
    CModifyTimeline* renumbered = Track().CreateModifyTimeline(*Track().FindTimeline(0x0A02));
    renumbered->SetOrder(7);
    Data().CommitChanges(0, 0);
    m_rm.Answer();
    // The order was changed after the drag. The position must therefore be applied to the record
    // as it is now; a copy taken at the time of the drag would send the old order back.
    EXPECT_TRUE(model->Commit());
    m_rm.Answer();
    const CTimeline* timeline = Track().FindTimeline(0x0A02);
    EXPECT_DOUBLE_EQ(timeline->GetXPos(), 60);
    EXPECT_DOUBLE_EQ(timeline->GetYPos(), 70);
    EXPECT_EQ(timeline->GetOrder(), 7);
    // A timeline deleted before Close loses its queued position, and nothing else is sent for it.
    EXPECT_TRUE(model->OnIconMoved(0x0A01, 5, 5, kPicture));
    // The deletion is sent without a CommitChanges; the answer then removes the timeline from the
    // track while its position is still queued in the model.
    Track().DeleteTimeline(*Track().FindTimeline(0x0A01));
    m_rm.Answer();
    ASSERT_EQ(Track().FindTimeline(0x0A01), nullptr);
    // Counted after the deletion's own message, so that only what Commit sends could raise it.
    const size_t deleted = Sent();
    model->Commit();
    EXPECT_EQ(Sent(), deleted);
}

// Tasks fall into four groups: saving is possible whenever there is a track, changes need write
// access, edits need a selection but also open read-only, and deletions need both. All four
// combinations of the two conditions are tried.
TEST_F(TrackSetupModelTest, TaskStatesFollowSelectionsAndReadOnly) {
    using M = TrackSetupModel;
    const uint32_t always[] = {M::kSaveFile};
    const uint32_t changing[] = {M::kEditSettings, M::kLoadPicture,      M::kLoadStandard,
                                 M::kLoadFile,     M::kAddTrackTimeline, M::kAddPitTimeline,
                                 M::kAddSection};
    const uint32_t edits[] = {M::kEditTrackTimeline, M::kEditPitTimeline, M::kEditSection};
    const uint32_t deletes[] = {M::kDeleteTrackTimeline, M::kDeletePitTimeline, M::kDeleteSection};
    for (const bool readOnly : {false, true}) {
        for (const bool selected : {false, true}) {
            SCOPED_TRACE(std::string(readOnly ? "read-only" : "normal") +
                         (selected ? ", selected" : ""));
            auto model = Model(readOnly);
            model->SetTrackTimelineSelected(selected);
            model->SetPitTimelineSelected(selected);
            model->SetSectionSelected(selected);
            for (uint32_t task : always) {
                EXPECT_TRUE(model->IsTaskEnabled(task)) << task;
            }
            for (uint32_t task : changing) {
                EXPECT_EQ(model->IsTaskEnabled(task), !readOnly) << task;
            }
            for (uint32_t task : edits) {
                EXPECT_EQ(model->IsTaskEnabled(task), selected) << task;
            }
            for (uint32_t task : deletes) {
                EXPECT_EQ(model->IsTaskEnabled(task), selected && !readOnly) << task;
            }
        }
    }
    // One selection at a time.
    auto model = Model();
    // The loop sets the three selections together and so cannot tell them apart. Here one alone is
    // set, to show that each list enables only its own tasks.
    model->SetPitTimelineSelected(true);
    EXPECT_FALSE(model->IsTaskEnabled(M::kDeleteTrackTimeline));
    EXPECT_TRUE(model->IsTaskEnabled(M::kDeletePitTimeline));
    EXPECT_FALSE(model->IsTaskEnabled(M::kDeleteSection));
    // Without a track nothing is open.
    TrackSetupModel none(Data(), &m_wf, nullptr, false);
    for (uint32_t task = M::kFirstTask; task <= M::kLastTask; ++task) {
        EXPECT_FALSE(none.IsTaskEnabled(task)) << task;
    }
}

TEST_F(TrackSetupModelTest, ReadOnlyQueuesAndSendsNothing) {
    auto model = Model(true);
    const size_t before = Sent();
    // Read-only use is refused before the file server is involved, which is why the module's list
    // stays empty below.
    EXPECT_EQ(model->UploadPicture({1}), TrackSetupModel::UploadResult::kRefused);
    EXPECT_FALSE(model->OnIconMoved(0x0A01, 10, 10, kPicture));
    EXPECT_FALSE(model->Commit());
    EXPECT_EQ(Sent(), before);
    EXPECT_TRUE(m_fileModule.Sent().empty());
}

TEST_F(TrackSetupModelTest, ConfigurationSavedAndLoadedBack) {
    TempDir dir;
    auto model = Model();
    // The chosen name has no extension; the returned path is the one really written, with .xml
    // added.
    const std::string written = model->SaveConfiguration((dir.Path() / "Oval").string());
    EXPECT_EQ(written, (dir.Path() / "Oval.xml").string());
    ASSERT_TRUE(std::filesystem::exists(written));
    // A failed write is reported, not passed over.
    EXPECT_EQ(model->SaveConfiguration((dir.Path() / "missing" / "a.xml").string()), "");
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    m_services.messageBox.shown.clear();

    // The track changes: one timeline goes.
    Track().DeleteTimeline(*Track().FindTimeline(0x0A03));
    m_rm.Answer();
    ASSERT_EQ(Track().GetTimelines().GetCount(), 2u);

    // Declined: nothing sent.
    size_t before = Sent();
    // Queues the reply to the next question. The question itself is recorded in shown, so one
    // entry is expected even though nothing went wrong.
    m_services.messageBox.answers.push_back(IDNO);
    EXPECT_EQ(model->LoadConfiguration(written), TrackSetupModel::LoadResult::kDeclined);
    EXPECT_EQ(Sent(), before);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Apply New Track Layout");

    // Unreadable: reported, nothing asked or sent.
    const std::string bad = (dir.Path() / "bad.xml").string();
    // The XML breaks off inside a tag. The temporary stream is closed at the end of the statement,
    // so the file is complete on disk before the model reads it.
    std::ofstream(bad) << "<Track><Timeline";
    m_services.messageBox.shown.clear();
    EXPECT_EQ(model->LoadConfiguration(bad), TrackSetupModel::LoadResult::kUnreadable);
    EXPECT_EQ(Sent(), before);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    // The message has to name the file, so that the operator knows which one was meant.
    EXPECT_NE(m_services.messageBox.shown[0].text.find(bad), std::string::npos);

    // Read-only: refused before anything is read or asked.
    m_services.messageBox.shown.clear();
    EXPECT_EQ(Model(true)->LoadConfiguration(written), TrackSetupModel::LoadResult::kRefused);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
    // Saving still works read-only.
    EXPECT_FALSE(Model(true)->SaveConfiguration((dir.Path() / "copy.xml").string()).empty());

    // Applied: the timeline is back.
    m_services.messageBox.answers.push_back(IDYES);
    // kApplied means that the changes were sent, not that they are in the store yet; the timeline
    // count is right only after the answer. The timeline returns under its old id.
    EXPECT_EQ(model->LoadConfiguration(written), TrackSetupModel::LoadResult::kApplied);
    m_rm.Answer();
    EXPECT_EQ(Track().GetTimelines().GetCount(), 3u);
    EXPECT_NE(Track().FindTimeline(0x0A03), nullptr);
}

// The operator saves while a drag waits for Close: the file holds the position the dialog shows,
// and the save sends nothing, so the position still reaches the server only on Close.
TEST_F(TrackSetupModelTest, SavedConfigurationHoldsDraggedPositionsBeforeClose) {
    TempDir dir;
    auto model = Model();
    const double storedX = Track().FindTimeline(0x0A01)->GetXPos();
    const double storedY = Track().FindTimeline(0x0A01)->GetYPos();
    // 61.25 % of 500 pixels is 306.25, not a whole pixel: a position is kept as given, and pixels
    // serve only to decide whether the icon moved. Neither value equals the stored one, so the
    // file shows which was written.
    ASSERT_TRUE(model->OnIconMoved(0x0A02, 61.25, 72.5, kPicture));
    const size_t before = Sent();
    const std::string written = model->SaveConfiguration((dir.Path() / "Dragged.xml").string());
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(Sent(), before);
    EXPECT_TRUE(model->HasQueued());
    EXPECT_NE(Track().FindTimeline(0x0A02)->GetXPos(), 61.25);

    // Reads the file back through a separate layout object, so the check does not depend on what
    // the model still holds in memory.
    CTrackLayout read;
    ASSERT_TRUE(read.Load(written));
    const CModifyTimeline* dragged = read.FindTimeline(0x0A02);
    ASSERT_NE(dragged, nullptr);
    EXPECT_DOUBLE_EQ(dragged->GetXPos(), 61.25);
    EXPECT_DOUBLE_EQ(dragged->GetYPos(), 72.5);
    // A timeline that was not dragged must be written with its stored position.
    const CModifyTimeline* kept = read.FindTimeline(0x0A01);
    ASSERT_NE(kept, nullptr);
    EXPECT_DOUBLE_EQ(kept->GetXPos(), storedX);
    EXPECT_DOUBLE_EQ(kept->GetYPos(), storedY);

    // Saving must leave the queue intact, so there is still something to send here.
    EXPECT_TRUE(model->Commit());
    m_rm.Answer();
    EXPECT_DOUBLE_EQ(Track().FindTimeline(0x0A02)->GetXPos(), 61.25);
    EXPECT_DOUBLE_EQ(Track().FindTimeline(0x0A02)->GetYPos(), 72.5);
}

TEST_F(TrackSetupModelTest, HeaderTexts) {
    auto model = Model();
    EXPECT_EQ(model->Title(), "Track setup for Club & Co");
    EXPECT_EQ(model->Subtitle(), "Length: 4.20000 km");
    CModifyTrack* miles = Data().ModifyTrack(Track());
    // The flag changes only the unit shown: 0.8 is printed as it is, with five decimals and no
    // conversion. The same model gives the new text, so the subtitle is made from the track's
    // current state on each call.
    miles->SetFlags(CBaseTrack::kMiles);
    miles->SetLength(0.8);
    Data().CommitChanges(0, 0);
    m_rm.Answer();
    EXPECT_EQ(model->Subtitle(), "Length: 0.80000 miles");
}

TEST(TrackSetupNames, ConfigurationFileNameAndPictureName) {
    // The extension is added unless .xml already occurs in the name. The search is case-sensitive,
    // so Oval.XML gets a second one, and it is not limited to the end, so a.xml.bak stays as it
    // is.
    const std::pair<const char*, const char*> cases[] = {
        {"Oval", "Oval.xml"},
        {"Oval.XML", "Oval.XML.xml"},
        {"a.xml.bak", "a.xml.bak"},
        {"/tracks/Oval.xml", "/tracks/Oval.xml"},
    };
    for (const auto& [chosen, written] : cases) {
        EXPECT_EQ(TrackSetupModel::ConfigurationFileName(chosen), written) << chosen;
    }
    EXPECT_EQ(TrackSetupModel::PictureName(12), "Tracks\\background12.jpg");
    // The id is printed as a signed 32-bit number: 0x80000001 is 2147483649, less 4294967296 gives
    // -2147483647.
    EXPECT_EQ(TrackSetupModel::PictureName(0x80000001), "Tracks\\background-2147483647.jpg");
}

TEST(TrackSetupNames, StoredPictureSize) {
    // Heights above 400 are reduced to 400 and the width follows, rounded down: 1600 * 400 / 1200
    // = 533 and 300 * 400 / 401 = 299. A width that would reach 0, as 1 * 400 / 5000 does, is kept
    // at 1. Smaller pictures are not enlarged, and an empty size stays empty.
    const std::pair<ZSize, ZSize> cases[] = {
        {{1600, 1200}, {533, 400}}, {{4000, 3000}, {533, 400}}, {{300, 200}, {300, 200}},
        {{300, 400}, {300, 400}},   {{300, 401}, {299, 400}},   {{1, 5000}, {1, 400}},
        {{0, 0}, {0, 0}},
    };
    for (const auto& [picture, stored] : cases) {
        EXPECT_EQ(TrackSetupModel::StoredPictureSize(picture), stored)
            << picture.cx << " x " << picture.cy;
    }
}

std::vector<uint8_t> Jpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG"));
    return {bytes.begin(), bytes.end()};
}

// Builds a picture with transparency, which JPEG cannot hold, so that the conversion has to cope
// with it.
std::vector<uint8_t> Png(int width, int height) {
    TestPng png;
    png.width = width;
    png.height = height;
    png.colorType = TestPng::kRgba;
    // Four bytes per pixel. The cast comes first so that the product is computed as size_t and not
    // as int.
    png.samples.assign(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 0; i < png.samples.size(); i += 4) {
        png.samples[i] = 200;
        // i / 4 is the pixel's index, so the alpha value alternates: pixel 0 is opaque, pixel 1
        // fully transparent, pixel 2 opaque again.
        png.samples[i + 3] = (i / 4) % 2 == 0 ? 255 : 0;
    }
    const std::string encoded = png.Encode();
    return {encoded.begin(), encoded.end()};
}

TEST(TrackPictureTest, PicturesAreShrunkAndEncodedOrRefused) {
    OffscreenApplication::Get();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        TrackPicture::Status status;
        ZSize stored;
    };
    std::vector<uint8_t> corrupt = Png(20, 20);
    // Half of a valid PNG: the signature is still right, so the damage only shows when the data is
    // decoded.
    corrupt.resize(corrupt.size() / 2);
    std::vector<Case> cases;
    cases.push_back(
        {"4000 x 3000 JPEG", Jpeg(4000, 3000), TrackPicture::Status::kReady, {533, 400}});
    cases.push_back({"300 x 200 PNG", Png(300, 200), TrackPicture::Status::kReady, {300, 200}});
    cases.push_back({"corrupt", corrupt, TrackPicture::Status::kUnreadable, {}});
    cases.push_back({"zero size", {}, TrackPicture::Status::kUnreadable, {}});
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One path without an extension serves for all cases, so the format has to be recognised
        // from the content. Truncating removes what a longer earlier case left behind.
        const std::string path = (dir.Path() / "picture").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        // Both ways in must give the same result for the same bytes.
        for (const TrackPicture& picture :
             {TrackPicture::FromBytes(c.bytes), TrackPicture::FromFile(path)}) {
            ASSERT_EQ(picture.status, c.status);
            if (c.status != TrackPicture::Status::kReady) {
                EXPECT_TRUE(picture.jpeg.empty());
                continue;
            }
            EXPECT_EQ(picture.size, c.stored);
            ASSERT_GE(picture.jpeg.size(), 4u);
            // FF D8 opens a JPEG. The PNG case must show it too, since pictures are sent
            // re-encoded whatever they came as.
            EXPECT_EQ(picture.jpeg[0], 0xFF);
            EXPECT_EQ(picture.jpeg[1], 0xD8);
            // Decodes the result to prove that the encoded picture itself has the reduced size,
            // not just the size field.
            const QImage back = QImage::fromData(picture.jpeg.data(),
                                                 static_cast<int>(picture.jpeg.size()), "JPEG");
            ASSERT_FALSE(back.isNull());
            EXPECT_EQ(back.width(), c.stored.cx);
            EXPECT_EQ(back.height(), c.stored.cy);
        }
    }
    EXPECT_EQ(TrackPicture::FromFile((dir.Path() / "missing.png").string()).status,
              TrackPicture::Status::kUnreadable);
}

TEST(TrackPictureTest, FilesAboveTheServersLimitAreRefusedUnread) {
    TempDir dir;
    const std::string path = (dir.Path() / "huge.png").string();
    {
        std::ofstream file(path, std::ios::binary);
        // Writing one byte at offset kMaxFileSize makes the file kMaxFileSize + 1 bytes long, the
        // smallest size above the limit.
        file.seekp(static_cast<std::streamoff>(TrackSetupModel::kMaxFileSize));
        file.put('\0');
    }
    // The content is no picture, so decoding it would give kUnreadable. Getting kTooLarge shows
    // that the size is checked first.
    EXPECT_EQ(TrackPicture::FromFile(path).status, TrackPicture::Status::kTooLarge);
}

}  // namespace
