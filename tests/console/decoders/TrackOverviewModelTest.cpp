/*
 * Checks how a track overview lays timeline markers over a picture, shows decoder states on them
 * and reacts to mouse input, drops and record changes. The fixture joins the model to a fake file
 * server, a scripted decoder manager, a track and a recording view. A typical test attaches these,
 * sets the track, lets the file server answer the picture request, then drives the model and reads
 * back markers, posted messages or sent message ids. Positions in the records are percentages of
 * the picture, while markers and mouse points are pixels, so most expected rectangles come from
 * that conversion.
 */
#include "console/decoders/TrackOverviewModel.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/FileServerMessageIds.h"
#include "core/comm/FileServerPayloads.h"
#include "core/comm/WFComm.h"
#include "core/model/ChangeKinds.h"
#include "core/model/DMStatus.h"
#include "core/model/TracksSubject.h"
#include "tests/console/decoders/TestTrack.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/FakeModule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace DecoderManagerMessageIds;
using namespace FileServerMessageIds;

namespace {

using Model = TrackOverviewModel;
constexpr uint16_t kFileServer = 1;

// Pictures in the tests are the text "picture WxH"; anything else is no picture.
std::vector<uint8_t> Picture(int width, int height) {
    const std::string text = "picture " + std::to_string(width) + "x" + std::to_string(height);
    return {text.begin(), text.end()};
}

// Stands in for the window: it decodes the text pictures and records what the model asks for. The
// error flag is set by an error picture and not cleared by a later decoded one, so a false flag at
// the end of a test means that no error picture was used at all.
class RecordingView : public ITrackOverviewView {
public:
    std::optional<ZSize> DecodePicture(const std::vector<uint8_t>& bytes) override {
        int width = 0;
        int height = 0;
        // The bytes carry no terminating zero, so they are copied into a string before sscanf
        // reads them. Both numbers must be read: "GIF" or the bytes 1, 2, 3 match nothing and give
        // no picture.
        const std::string text(bytes.begin(), bytes.end());
        if (std::sscanf(text.c_str(), "picture %dx%d", &width, &height) != 2) {
            return std::nullopt;
        }
        return ZSize{width, height};
    }
    void UseDecodedPicture(ZSize size) override { shown = size; }
    void UseErrorPicture(ZSize size) override {
        shown = size;
        error = true;
    }
    void Repaint() override { ++repaints; }
    void PostToParent(uint32_t message, int64_t value) override {
        posted.emplace_back(message, value);
    }

    std::optional<ZSize> shown;
    bool error = false;
    int repaints = 0;
    std::vector<std::pair<uint32_t, int64_t>> posted;
};

// A decoder of the track's loop decoders (device class 0) on a port, serving one timeline.
DecoderManagerScript::Decoder LoopDecoder(uint32_t id, uint32_t timeline, int32_t state = 1,
                                          uint32_t port = 12) {
    DecoderManagerScript::Decoder decoder{id, {}};
    decoder.values.deviceClass = 0;
    decoder.values.state = state;
    decoder.values.linkId = port;
    decoder.values.timelineId = timeline;
    // 0xFFFFFFFF is the value for "none", here and where tests pass it as timeline or port. A test
    // that needs a decoder on two timelines overwrites this field afterwards.
    decoder.values.secondTimelineId = 0xFFFFFFFF;
    return decoder;
}

class TrackOverviewModelTest : public ::testing::Test {
protected:
    // Connects the file client before a test can ask for a picture, and gives the track two
    // timelines at different places. On a 525 x 300 picture 257 gets the marker {262, 150, 278,
    // 166} and 2561 gets {52, 240, 68, 256}; the mouse points {265, 155} and {55, 245} used below
    // lie inside them.
    TrackOverviewModelTest() {
        m_fileComm.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, true);
        m_track.SetLayoutText("Tracks\\circuit.png");
        m_track.AddTimeline(257, "SF", "Start/Finish", 0);
        m_track.AddTimeline(2561, "I1", "Intermediate 1", 1);
        SetPosition(257, 50, 50);
        SetPosition(2561, 10, 80);
    }

    // Takes percentages of the picture, not pixels, and writes only the record. The model is not
    // notified, so a test calls SetTrack or sends a notification before it expects the marker to
    // move. An unknown id changes nothing.
    void SetPosition(uint32_t id, double x, double y) {
        CObjectVector<CBaseTimeline>& timelines = m_track.GetTimelines();
        for (size_t i = 0; i < timelines.GetCount(); ++i) {
            if (timelines.GetAt(i)->GetId() == id) {
                timelines.GetAt(i)->SetXPos(x);
                timelines.GetAt(i)->SetYPos(y);
            }
        }
    }

    // The file server answers every picture request sent since the last call from the files.
    void AnswerFiles() {
        // The size is read again on each pass, so a request sent while an answer is being handled
        // is answered in the same call. The index is a member and advances before the answer is
        // delivered, so no request is answered twice across calls.
        while (m_answered < m_fileModule.Sent().size()) {
            CMessage& request = *m_fileModule.Sent()[m_answered++];
            // The message was just written by the client, so its read position has to go back to
            // the start before the request can be parsed.
            request.Rewind();
            FileRequest asked;
            ASSERT_TRUE(asked.ReadFrom(request));
            FileContentReply reply;
            reply.request = asked.request;
            reply.name = asked.name;
            const auto file = m_files.find(asked.name);
            if (file == m_files.end()) {
                // A missing file is still answered: the flag is cleared and the name field carries
                // the error text instead of the file name. The request number is kept in both
                // cases so that the client can match the reply.
                reply.flag = 0;
                reply.name = "Cannot find file:\r\n" + asked.name;
            } else {
                reply.content = file->second;
            }
            CVxBuffer buffer(64);
            reply.WriteTo(buffer);
            const std::unique_ptr<CMessage> answer = commtest::FromServer(
                FS_GetFile, kFileServer,
                Bytes(buffer.GetData(), buffer.GetData() + buffer.GetLength()));
            m_fileComm.HandleMessage(*answer);
        }
    }

    // An overview of the track with its picture loaded.
    void Show(bool editable, bool withComm, ZSize picture = {525, 300}) {
        m_files["Tracks\\circuit.png"] = Picture(picture.cx, picture.cy);
        m_model.Attach(&m_fileComm, withComm ? &m_script.Comm() : nullptr, &m_tracks, editable);
        m_model.SetTrack(&m_track);
        AnswerFiles();
    }

    // Returns a rectangle of -1s for an unknown id, so a missing marker shows up as a failed
    // comparison and not as a null access.
    ZRect Marker(uint32_t id) const {
        const Model::Item* item = m_model.FindItem(id);
        return item != nullptr ? item->marker : ZRect{-1, -1, -1, -1};
    }

    // Declaration order matters: the file client takes the address of the module, and the model
    // takes a reference to the view. The model comes last, so it is destroyed first, while the
    // view, track, subjects and clients it was attached to still exist.
    FakeModule m_fileModule;
    CWFComm m_fileComm{&m_fileModule};
    std::map<std::string, std::vector<uint8_t>> m_files;
    size_t m_answered = 0;
    DecoderManagerScript m_script;
    CTracksSubject m_tracks;
    TestTrack m_track;
    RecordingView m_view;
    Model m_model{m_view};
};

TEST(TrackOverviewGeometryTest, PicturesMarkersAndLabels) {
    EXPECT_EQ(Model::ScaledPictureSize({1000, 2000}), (ZSize{250, 500}));
    EXPECT_EQ(Model::ScaledPictureSize({525, 300}), (ZSize{525, 300}));
    // Only one row over the height limit of 500, yet the width shrinks too: 700 * 500 / 501 is
    // 698.6, cut down to 698 and not rounded up.
    EXPECT_EQ(Model::ScaledPictureSize({700, 501}), (ZSize{698, 500}));
    // The percentage gives the top left corner of the 16 x 16 marker, not its centre: 50 % of 525
    // is 262.5, cut to 262, and 50 % of 300 is 150.
    EXPECT_EQ(Model::MarkerRect({525, 300}, 50, 50), (ZRect{262, 150, 278, 166}));
    // At 100 % the corner lies on the lower edge, so the whole marker is below the picture. The
    // conversion itself does not clamp; the limit belongs to dragging.
    EXPECT_EQ(Model::MarkerRect({525, 300}, 0, 100), (ZRect{0, 300, 16, 316}));
    // Centred under the marker, two pixels below it.
    EXPECT_EQ(Model::LabelRect({262, 150, 278, 166}, {20, 13}), (ZRect{256, 168, 284, 183}));
}

TEST_F(TrackOverviewModelTest, TheTracksPictureIsScaledAndTheMarkersPlacedOnIt) {
    Show(false, false, {1000, 2000});
    EXPECT_EQ(m_view.shown, (ZSize{250, 500}));
    EXPECT_FALSE(m_view.error);
    EXPECT_EQ(m_model.GetPictureSize(), (ZSize{250, 500}));
    EXPECT_EQ(m_model.GetClientSize(), (ZSize{250, 500}));
    // Placed on the scaled size, not the original: half of 250 x 500 is 125, 250. On the unscaled
    // picture the corner would be at 500, 1000.
    EXPECT_EQ(Marker(257), (ZRect{125, 250, 141, 266}));
    EXPECT_EQ(Marker(2561), (ZRect{25, 400, 41, 416}));
    ASSERT_FALSE(m_view.posted.empty());
    EXPECT_EQ(m_view.posted.back().first, uint32_t{WM_SIZE});
}

TEST_F(TrackOverviewModelTest, APictureThatCannotBeLoadedGivesTheErrorPicture) {
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "not a picture" : "no file");
        // Each pass needs its own view and model, since the view's error flag is not reset and
        // would let the second case pass on the first one's result.
        RecordingView view;
        Model model(view);
        m_files.clear();
        if (present) {
            m_files["Tracks\\circuit.png"] = {'G', 'I', 'F'};
        }
        model.Attach(&m_fileComm, nullptr, nullptr, false);
        model.SetTrack(&m_track);
        AnswerFiles();
        EXPECT_TRUE(view.error);
        EXPECT_EQ(view.shown, Model::kErrorPictureSize);
        // The markers are still laid out on it.
        const Model::Item* item = model.FindItem(257);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->marker, (ZRect{262, 150, 278, 166}));
    }
}

TEST_F(TrackOverviewModelTest, TheAppliancesPictureMovesTheMarkers) {
    // The decoder manager is connected before the model attaches. The track's file picture is
    // shown first, and the appliance's picture replaces it when it arrives.
    m_script.Connect({}, {});
    Show(false, true);
    EXPECT_EQ(m_script.SentIds(), std::vector<uint16_t>{VDM_GetSystemSetupPicture});
    EXPECT_EQ(Marker(257), (ZRect{262, 150, 278, 166}));
    // Drops the messages from the first picture, so the count of one below belongs to the
    // appliance's picture alone.
    m_view.posted.clear();

    m_script.SystemSetupPicture(Picture(800, 400));
    EXPECT_EQ(m_view.shown, (ZSize{800, 400}));
    // The percentages stay and the pixels follow the new picture: 50 % of 800 x 400 is 400, 200,
    // and 10 % and 80 % for the other marker are 80, 320.
    EXPECT_EQ(Marker(257), (ZRect{400, 200, 416, 216}));
    EXPECT_EQ(Marker(2561), (ZRect{80, 320, 96, 336}));
    ASSERT_EQ(m_view.posted.size(), 1u);
    EXPECT_EQ(m_view.posted[0].first, uint32_t{WM_SIZE});

    // A picture the appliance sends that does not load changes nothing.
    m_script.SystemSetupPicture({1, 2, 3});
    EXPECT_EQ(m_view.shown, (ZSize{800, 400}));
    EXPECT_EQ(Marker(257), (ZRect{400, 200, 416, 216}));
}

TEST_F(TrackOverviewModelTest, DraggingStopsThirtyPixelsFromTheWindowsEdges) {
    Show(true, false);
    m_model.SetClientSize({525, 300});
    m_model.LeftButtonDown({265, 155});  // 3, 5 inside the marker
    ASSERT_TRUE(m_model.IsDragging());
    struct Case {
        ZPoint mouse;
        ZPoint marker;
    };
    // The grab offset of 3, 5 is subtracted before limiting. {1000, 1000} gives 997, 995, limited
    // to 525 - 30 = 495 and 300 - 30 = 270. {-50, -50} is limited to 0, so the 30 pixel margin
    // applies only on the right and at the bottom. {103, 45} gives 100, 40 unchanged.
    for (const Case& c : std::vector<Case>{
             {{1000, 1000}, {495, 270}}, {{-50, -50}, {0, 0}}, {{103, 45}, {100, 40}}}) {
        EXPECT_TRUE(m_model.MouseMove(c.mouse));
        EXPECT_EQ(Marker(257), (ZRect{c.marker.x, c.marker.y, c.marker.x + 16, c.marker.y + 16}));
    }
    m_view.posted.clear();
    // The release that ends a drag is not treated as a click, so it opens nothing. The parent
    // learns of it through the one posted message, which carries the timeline id.
    EXPECT_EQ(m_model.LeftButtonUp({103, 45}).kind, Model::Action::Kind::kNone);
    EXPECT_FALSE(m_model.IsDragging());
    ASSERT_EQ(m_view.posted.size(), 1u);
    EXPECT_EQ(m_view.posted[0], (std::pair<uint32_t, int64_t>{Model::kDragEndedMessage, 257}));
    double x = 0;
    double y = 0;
    ASSERT_TRUE(m_model.GetItemPosition(257, x, y));
    // The position is the marker's corner as a percentage of the picture: 100 of 525 pixels is
    // about 19.05 %, and 40 of 300 is about 13.33 %.
    EXPECT_DOUBLE_EQ(x, 100 * 100.0 / 525);
    EXPECT_DOUBLE_EQ(y, 40 * 100.0 / 300);
    EXPECT_FALSE(m_model.GetItemPosition(9999, x, y));
}

TEST_F(TrackOverviewModelTest, AStoredPositionComesBackAtAnyWindowSize) {
    Show(true, false);
    // The marker is dragged at one window size and its position stored as the parent stores it;
    // it is shown again, and stored again unchanged, at others.
    const std::vector<ZSize> windows = {{525, 300}, {1280, 900}, {300, 200}};
    for (const ZPoint target : std::vector<ZPoint>{{7, 11}, {131, 97}, {262, 150}, {263, 151}}) {
        m_model.SetClientSize(windows[0]);
        const ZRect start = Marker(257);
        // Grabbed exactly at its corner, so the offset is zero and the marker's corner lands on
        // the target itself.
        m_model.LeftButtonDown({start.left, start.top});
        m_model.MouseMove(target);
        m_model.LeftButtonUp(target);
        double x = 0;
        double y = 0;
        ASSERT_TRUE(m_model.GetItemPosition(257, x, y));
        for (const ZSize window : windows) {
            SCOPED_TRACE(std::to_string(target.x) + " at " + std::to_string(window.cx));
            SetPosition(257, x, y);
            m_model.SetTrack(&m_track);
            AnswerFiles();
            m_model.SetClientSize(window);
            EXPECT_EQ(Marker(257), (ZRect{target.x, target.y, target.x + 16, target.y + 16}));
            double again = 0;
            double againY = 0;
            ASSERT_TRUE(m_model.GetItemPosition(257, again, againY));
            // Compared exactly, not within a tolerance: pixel to percentage and back must reach
            // the same pixel and the same double, or a marker would creep a little each time its
            // position is stored again.
            EXPECT_EQ(again, x);
            EXPECT_EQ(againY, y);
        }
    }
}

TEST_F(TrackOverviewModelTest, OnlyAnEditableOverviewDrags) {
    Show(false, false);
    m_model.LeftButtonDown({265, 155});
    EXPECT_FALSE(m_model.IsDragging());
    EXPECT_FALSE(m_model.MouseMove({300, 200}));
    EXPECT_EQ(Marker(257), (ZRect{262, 150, 278, 166}));
    // The hand appears over a marker even when it cannot be dragged; the cursor does not depend on
    // the overview being editable.
    EXPECT_EQ(m_model.CursorAt({265, 155}), Model::Cursor::kHand);
    EXPECT_EQ(m_model.CursorAt({5, 5}), Model::Cursor::kArrow);
}

TEST_F(TrackOverviewModelTest, ARightClickTellsTheParentWhatIsUnderIt) {
    Show(true, false);
    m_view.posted.clear();
    m_model.RightButtonUp({270, 160});
    // This point is on no marker, so the parent gets -1 instead of a timeline id. It is also the
    // last click, which is the one GetClickPosition reports: 105 of 525 and 60 of 300 are both 20
    // %.
    m_model.RightButtonUp({105, 60});
    EXPECT_EQ(m_view.posted,
              (std::vector<std::pair<uint32_t, int64_t>>{{Model::kRightClickMessage, 257},
                                                         {Model::kRightClickMessage, -1}}));
    double x = 0;
    double y = 0;
    m_model.GetClickPosition(x, y);
    EXPECT_DOUBLE_EQ(x, 20);
    EXPECT_DOUBLE_EQ(y, 20);
}

// Pairs the decoder's connection state and its status with the expected image. A missing lock
// matters only when the decoder's sync source is GPS, and an error outranks a warning, as the last
// case shows with both present.
TEST_F(TrackOverviewModelTest, TheStateImageOfATimeline) {
    struct Case {
        std::string name;
        int32_t state;
        uint32_t port;
        uint8_t syncSource;
        std::optional<uint32_t> problems;  // none: no status
        uint8_t gpsFlags;
        int image;
    };
    const std::vector<Case> cases = {
        {"connected without status", 1, 12, 0, {}, 0, Model::kImageOk},
        {"connected and healthy", 1, 12, 1, 0, 0x02, Model::kImageOk},
        {"GPS without lock", 1, 12, 1, 0, 0x01, Model::kImageWarning},
        {"own clock needs no lock", 1, 12, 0, 0, 0x00, Model::kImageOk},
        {"loop problem", 1, 12, 0, 0x01, 0, Model::kImageWarning},
        {"power problem", 1, 12, 0, 0x20, 0, Model::kImageWarning},
        {"connection problem", 1, 12, 0, 0x10, 0, Model::kImageError},
        {"GPS without lock, disconnected", 0, 12, 1, 0, 0x01, Model::kImageError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecoderManagerScript script;
        script.Connect({}, {LoopDecoder(40, 257, c.state, c.port)});
        script.DecoderTimes(40, {1, 2, 3, 4, 5, 6}, c.syncSource);
        // An empty value sends no status at all, which differs from 0, a status that reports no
        // problem. Both give the OK image for a connected decoder.
        if (c.problems) {
            CDMStatus status;
            status.SetDecoderId(40);
            status.SetErrorFlag(*c.problems, true);
            status.SetGpsState(c.gpsFlags);
            status.SetClockState(CDMStatus::kStateOk);
            script.StatusSample(status);
        }
        RecordingView view;
        Model model(view);
        // Attached only after the decoder, its times and its status have arrived, so the image has
        // to come from the records the client already holds and not from notifications.
        model.Attach(nullptr, &script.Comm(), nullptr, false);
        model.SetTrack(&m_track);
        ASSERT_NE(model.FindItem(257), nullptr);
        EXPECT_EQ(model.FindItem(257)->decoders, std::vector<uint32_t>{40});
        EXPECT_EQ(model.StateImage(*model.FindItem(257)), c.image);
        EXPECT_EQ(model.StateImage(*model.FindItem(2561)), Model::kImageNoDecoder);
    }
}

TEST_F(TrackOverviewModelTest, DecodersFollowTheirTimelines) {
    DecoderManagerScript::Decoder quarnet = LoopDecoder(50, 257);
    quarnet.values.deviceClass = 2;
    // This decoder names 2561 as its timeline and 257 as its second one, so it is listed under
    // both markers.
    DecoderManagerScript::Decoder second = LoopDecoder(41, 2561);
    second.values.secondTimelineId = 257;
    m_script.Connect({},
                     {LoopDecoder(40, 257), LoopDecoder(42, 257, 0, 0xFFFFFFFF), quarnet, second});
    Show(false, true);
    // Without a port, or of another device class, a decoder serves no marker.
    EXPECT_EQ(m_model.FindItem(257)->decoders, (std::vector<uint32_t>{40, 41}));
    EXPECT_EQ(m_model.FindItem(2561)->decoders, (std::vector<uint32_t>{41}));

    // Moving decoder 40 takes it off the old marker and appends it to the new one, which is why
    // the order there is 41, 40. Filling the items again from the records lists them in record
    // order instead.
    m_script.ChangeDecoder(LoopDecoder(40, 2561));
    EXPECT_EQ(m_model.FindItem(257)->decoders, (std::vector<uint32_t>{41}));
    EXPECT_EQ(m_model.FindItem(2561)->decoders, (std::vector<uint32_t>{41, 40}));

    // A new decoder list rewrites the records without a notification per decoder: the items are
    // filled again from the records.
    m_script.Connect({}, {LoopDecoder(40, 257), LoopDecoder(41, 0xFFFFFFFF)});
    EXPECT_EQ(m_model.FindItem(257)->decoders, (std::vector<uint32_t>{40}));
    EXPECT_TRUE(m_model.FindItem(2561)->decoders.empty());
}

TEST_F(TrackOverviewModelTest, AClickOpensTheSettingsOrTheWizard) {
    m_script.Connect({}, {LoopDecoder(40, 257, 1), LoopDecoder(43, 2561, 0)});
    Show(false, true);
    EXPECT_EQ(m_model.LeftButtonUp({265, 155}).kind, Model::Action::Kind::kOpenSettings);
    // For the settings the action's id is the decoder's, 40, not the timeline's; for the wizard
    // below it is the timeline's.
    EXPECT_EQ(m_model.LeftButtonUp({265, 155}).id, 40u);
    EXPECT_EQ(m_model.LeftButtonUp({5, 5}).kind, Model::Action::Kind::kNone);
    EXPECT_EQ(m_model.DoubleClick({265, 155}).id, 40u);
    // The intermediate's only decoder is not connected: a double click does nothing there.
    EXPECT_EQ(m_model.DoubleClick({55, 245}).kind, Model::Action::Kind::kNone);

    // The track has no timeline 258, so this leaves 2561 without a decoder. That is what makes a
    // click there open the wizard; a decoder that is merely disconnected is still an assigned one.
    m_script.ChangeDecoder(LoopDecoder(43, 258, 0));
    const Model::Action wizard = m_model.LeftButtonUp({55, 245});
    EXPECT_EQ(wizard.kind, Model::Action::Kind::kOpenWizard);
    EXPECT_EQ(wizard.id, 2561u);

    // Without the decoder client (edit use) a click opens nothing.
    RecordingView view;
    Model editing(view);
    editing.Attach(nullptr, nullptr, nullptr, true);
    editing.SetTrack(&m_track);
    editing.SetClientSize({525, 300});
    EXPECT_EQ(editing.LeftButtonUp({5, 5}).kind, Model::Action::Kind::kNone);
}

TEST_F(TrackOverviewModelTest, ADropAssignsTheDecoderToTheMarkersTimeline) {
    struct Case {
        std::string name;
        int64_t decoderId;
        ZPoint at;
        bool assigned;
        std::vector<uint16_t> sent;
    };
    // Has neither connection nor port, so a drop must first add a port and then change the
    // decoder. The expected list fixes that order.
    DecoderManagerScript::Decoder unported = LoopDecoder(44, 0xFFFFFFFF, 0, 0xFFFFFFFF);
    const std::vector<Case> cases = {
        {"a connected decoder", 40, {265, 155}, true, {VDM_DecoderChanged}},
        {"beside every marker", 40, {5, 5}, false, {}},
        {"an unknown id", 99, {265, 155}, false, {}},
        {"no decoder", -1, {265, 155}, false, {}},
        {"a decoder without connection or port is connected first",
         44,
         {55, 245},
         true,
         {VDM_PortAdded, VDM_DecoderChanged}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new script for each case keeps the sent messages apart and undoes the assignment made
        // by the case before.
        DecoderManagerScript script;
        script.Connect({}, {LoopDecoder(40, 0xFFFFFFFF), unported});
        RecordingView view;
        Model model(view);
        model.Attach(nullptr, &script.Comm(), nullptr, false);
        model.SetTrack(&m_track);
        // Hands the picture over directly, since no file client is attached. It brings the markers
        // to their 525 x 300 places, which the drop points rely on.
        model.OnSystemSetupPicture(Picture(525, 300));
        // Of the points used, only {5, 5} has an x of 10 or less, and it is the only one off the
        // markers. CanDropAt judges the place alone; an unknown decoder id is turned down later by
        // DropDecoder.
        EXPECT_EQ(model.CanDropAt(c.at), c.at.x > 10);
        EXPECT_EQ(model.DropDecoder(c.decoderId, c.at), c.assigned);
        EXPECT_EQ(script.SentIds(), c.sent);
        if (c.assigned) {
            const Bytes change = script.LastSent(VDM_DecoderChanged);
            // The slice below reads bytes 4 to 7, so a shorter message has to end the test here.
            ASSERT_GE(change.size(), 8u);
            // The decoder's key, then the timeline id.
            const uint32_t timeline = model.HitTest(c.at)->timeline.GetId();
            EXPECT_EQ(Bytes(change.begin() + 4, change.begin() + 8),
                      WireBytes().U32(timeline).Get());
        }
    }
    // Edit use has no decoder client: nothing can be dropped.
    RecordingView view;
    Model editing(view);
    editing.Attach(nullptr, nullptr, nullptr, true);
    editing.SetTrack(&m_track);
    EXPECT_FALSE(editing.CanDropAt({265, 155}));
    EXPECT_FALSE(editing.DropDecoder(40, {265, 155}));
}

TEST_F(TrackOverviewModelTest, TrackAndTimelineChangesRebuildTheMarkers) {
    Show(true, false);
    m_model.SetClientSize({525, 300});

    // A timeline added, moved and removed by another console.
    m_track.AddTimeline(1281, "PI", "Pit in", 2);
    // Index 2 is the new timeline, after the two from the fixture. The position is set before the
    // notification, because the marker is built from the record when that arrives.
    CBaseTimeline* added = m_track.GetTimelines().GetAt(2);
    added->SetXPos(20);
    added->SetYPos(20);
    m_track.CTimelinesSubject::Notify(kChangeAdded, added, kNoRequestNumber);
    EXPECT_EQ(Marker(1281), (ZRect{105, 60, 121, 76}));
    added->SetXPos(40);
    m_track.CTimelinesSubject::Notify(kChangeModified, added, kNoRequestNumber);
    EXPECT_EQ(Marker(1281), (ZRect{210, 60, 226, 76}));
    // The removal is announced while the record still exists, and only then is it deleted. The
    // reverse order would pass a pointer to a record that is already gone.
    m_track.CTimelinesSubject::Notify(kChangeRemoved, added, kNoRequestNumber);
    m_track.DeleteTimeline(1281);
    EXPECT_EQ(m_model.FindItem(1281), nullptr);
    EXPECT_EQ(m_model.GetItems().size(), 2u);

    // The track removed: nothing is shown.
    m_tracks.Notify(kChangeRemoved, &m_track, kNoRequestNumber);
    // The track object itself is still alive here; the notification alone has to make the model
    // let go of it.
    EXPECT_TRUE(m_model.GetItems().empty());
    EXPECT_EQ(m_model.GetTrack(), nullptr);
}

// The track setup dialog stores a dropped marker's position on Close; changes of the timeline
// that come before (its order renumbered) keep the marker where it was dropped, and once the
// record holds that position the marker follows the record again.
TEST_F(TrackOverviewModelTest, ADroppedMarkerStaysUntilTheRecordTakesItsPosition) {
    Show(true, false);
    m_model.SetClientSize({525, 300});
    CBaseTimeline* split = m_track.GetTimelines().GetAt(1);
    const ZRect start = Marker(2561);
    m_model.LeftButtonDown({start.left + 3, start.top + 3});
    m_model.MouseMove({303, 103});
    m_model.LeftButtonUp({303, 103});
    const ZRect dropped{300, 100, 316, 116};
    ASSERT_EQ(Marker(2561), dropped);
    double x = 0;
    double y = 0;
    // Reads the dropped position as percentages, about 57.14 and 33.33, while the record still
    // says 10 and 80. That difference is what the model has to bridge until the values are stored.
    ASSERT_TRUE(m_model.GetItemPosition(2561, x, y));

    split->SetOrder(3);
    m_track.CTimelinesSubject::Notify(kChangeModified, split, kNoRequestNumber);
    EXPECT_EQ(Marker(2561), dropped) << "the renumbered record still has the old position";
    // Only the position is held back: the item's other timeline data, such as the order, follows
    // the record at once.
    EXPECT_EQ(m_model.FindItem(2561)->timeline.GetOrder(), 3);
    // All of the track's timelines sent again.
    m_track.CTimelinesSubject::Notify(kChangeReloaded, nullptr, kNoRequestNumber);
    EXPECT_EQ(Marker(2561), dropped) << "after the whole set came again";

    // Stores the very values the model returned. The marker does not move, but the record now
    // agrees with the drop, which ends the hold on the position.
    split->SetXPos(x);
    split->SetYPos(y);
    m_track.CTimelinesSubject::Notify(kChangeModified, split, kNoRequestNumber);
    EXPECT_EQ(Marker(2561), dropped);
    // From now on the record's position is shown (another console moved it).
    split->SetXPos(40);
    split->SetYPos(20);
    m_track.CTimelinesSubject::Notify(kChangeModified, split, kNoRequestNumber);
    // 40 % of 525 is 210 and 20 % of 300 is 60. A hold that had not ended would leave the marker
    // at 300, 100.
    EXPECT_EQ(Marker(2561), (ZRect{210, 60, 226, 76}));
}

// A change to the dragged timeline or its track ends the drag without a result. Unlike a finished
// drop, the half-moved marker is not kept, and no position is reported to the parent.
TEST_F(TrackOverviewModelTest, AChangeInTheMiddleOfADragCancelsIt) {
    struct Case {
        std::string name;
        int32_t kind;
        bool trackChange;
    };
    const std::vector<Case> cases = {
        {"the dragged timeline removed", kChangeRemoved, false},
        {"the dragged timeline modified", kChangeModified, false},
        {"the track modified", kChangeModified, true},
        {"the track removed", kChangeRemoved, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTrack track;
        track.SetLayoutText("Tracks\\circuit.png");
        track.AddTimeline(257, "SF", "Start/Finish");
        track.AddTimeline(2561, "I1", "Intermediate 1", 1);
        track.GetTimelines().GetAt(0)->SetXPos(50);
        track.GetTimelines().GetAt(0)->SetYPos(50);
        RecordingView view;
        CTracksSubject tracks;
        auto model = std::make_unique<Model>(view);
        model->Attach(nullptr, nullptr, &tracks, true);
        model->SetTrack(&track);
        model->OnSystemSetupPicture(Picture(525, 300));
        model->SetClientSize({525, 300});
        model->LeftButtonDown({265, 155});
        // Moves the marker away from its record's place first, to 397, 95; otherwise the check
        // that it returns would pass even if nothing had been undone.
        ASSERT_TRUE(model->MouseMove({400, 100}));

        if (c.trackChange) {
            tracks.Notify(c.kind, &track, kNoRequestNumber);
        } else {
            CBaseTimeline* record = track.GetTimelines().GetAt(0);
            track.CTimelinesSubject::Notify(c.kind, record, kNoRequestNumber);
            if (c.kind == kChangeRemoved) {
                track.DeleteTimeline(257);
            }
        }
        EXPECT_FALSE(model->IsDragging());
        // Removes the messages sent so far, so the empty list below shows that moving and
        // releasing after the cancelled drag post nothing, in particular no end of a drag.
        view.posted.clear();
        EXPECT_FALSE(model->MouseMove({410, 110}));
        model->LeftButtonUp({410, 110});
        EXPECT_TRUE(view.posted.empty());
        // A marker still shown is back where its timeline is.
        if (const Model::Item* item = model->FindItem(257)) {
            EXPECT_EQ(item->marker, (ZRect{262, 150, 278, 166}));
        }
    }
}

TEST_F(TrackOverviewModelTest, ATrackThatGoesAwayIsForgotten) {
    auto track = std::make_unique<TestTrack>();
    track->AddTimeline(257, "SF", "Start/Finish");
    // No tracks subject is attached, so the news that the track is gone can only come from the
    // track itself as it is destroyed.
    m_model.Attach(nullptr, nullptr, nullptr, true);
    m_model.SetTrack(track.get());
    m_model.SetClientSize({525, 300});
    // No picture is loaded and no position was set, so the marker sits in the upper left corner
    // and this point grabs it. The track then goes away in the middle of a drag, when the model
    // holds the most state about it.
    m_model.LeftButtonDown({5, 5});
    ASSERT_TRUE(m_model.IsDragging());
    // Destroys the track while the model still shows it. The model must drop its pointer, items
    // and drag during this call, or later calls would reach into freed memory.
    track.reset();
    EXPECT_EQ(m_model.GetTrack(), nullptr);
    EXPECT_TRUE(m_model.GetItems().empty());
    EXPECT_FALSE(m_model.IsDragging());
}

}  // namespace
