// The track setup dialog offscreen, over a real result-manager client answered by the result
// manager stand-in and a scripted file server: the picture with three markers, one dragged and
// a new picture loaded, both committed in one go on Close and dropped by Escape; the task states
// following the lists' selections; read-only use, where nothing that changes the track starts
// and saving to a file still works. Writes the screenshots of both uses.
#include "console/setup/TrackSetupDialog.h"

#include "console/decoders/DMTrackOverview.h"
#include "console/setup/DMTimelinesDialog.h"
#include "console/setup/SectionListCtrl.h"
#include "console/setup/TimelineListCtrl.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/FileServerMessageIds.h"
#include "core/comm/FileServerPayloads.h"
#include "core/comm/RMComm.h"
#include "core/comm/WFComm.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/Message.h"
#include "core/model/ModifySection.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/ModifyTrack.h"
#include "core/model/Timeline.h"
#include "core/model/Track.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/FileServerScript.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using M = TrackSetupModel;
// Operates CTrackSetupDialog through its window, mouse events and task commands while two servers
// stand behind it: m_rm answers for the track's data and m_files for pictures. Neither replies by
// itself, so a test has to call Answer, AnswerAll or AnswerPut before the effect of a request can
// be seen. Edits collect in the dialog's model until accept sends them, and reject discards them.
// Most checks note the number of messages sent to the result manager and later compare what has
// been added since.
constexpr uint32_t kTrack = 12;
constexpr uint16_t kFileServer = 1;
constexpr uint32_t kStart = 0x0101;
constexpr uint32_t kSplit = 0x0A01;
constexpr uint32_t kPitIn = 0x0501;

// A picture with a grey track drawn on green, encoded in the format given.
std::string Picture(int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(120, 170, 90));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(90, 90, 90), height / 12));
    painter.drawEllipse(width / 8, height / 8, width * 3 / 4, height * 3 / 4);
    // Ended before saving, so all drawing is in the image before it is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    // Copies by length, so zero bytes inside the encoded picture are kept.
    return bytes.toStdString();
}

class TrackSetupDialogTest : public ::testing::Test {
protected:
    TrackSetupDialogTest() {
        m_styles.LoadDefaults();
        // The current style table is a plain pointer to this fixture's member, so the destructor
        // sets it back to null before the member goes away.
        CZelStyleTable::SetCurrent(&m_styles);
        m_rm.Load();
        CModifyTrack track;
        track.SetId(kTrack);
        track.SetName("Club & Co");
        track.SetLength(4.2);
        track.SetLayoutText("Tracks\\Oval.jpg");
        track.SetLayoutFile("Tracks\\Oval.xml");
        m_rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { WriteVxObject(b, track); });
        struct Line {
            uint32_t id;
            const char* name;
            const char* shortName;
            uint8_t flags;
            double x, y;
        };
        // Positions are percentages of the picture's width and height, so they hold for a picture
        // of any size. The first two timelines appear in the track list and the third in the pit
        // list.
        const Line lines[] = {{kStart, "Start/Finish", "SF", 0x03, 20, 30},
                              {kSplit, "Split 1", "S1", 0x01, 70, 20},
                              {kPitIn, "Pit in", "PI", 0x0D, 45, 70}};
        uint8_t order = 0;
        for (const Line& line : lines) {
            CModifyTimeline* timeline = Track().CreateNewTimeline();
            timeline->SetId(line.id);
            timeline->SetName(line.name);
            timeline->SetShortName(line.shortName);
            timeline->SetFlags(line.flags);
            timeline->SetOrder(order++);
            timeline->SetXPos(line.x);
            timeline->SetYPos(line.y);
        }
        // The timelines are committed and answered first, because the section created next refers
        // to two of them by id.
        Data().CommitChanges(0, 0);
        m_rm.Answer();
        CModifySection* section = Track().CreateNewSection();
        section->SetName("Sector 1");
        section->SetShortName("S1");
        section->SetEntryTimelineId(kStart);
        section->SetExitTimelineId(kSplit);
        section->SetFlags(0x01);
        section->SetLength(1.5);
        Data().CommitChanges(0, 0);
        m_rm.Answer();
        m_wf.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, true);
        // Served under the same name that the track carries as its layout text. Its size of 600 x
        // 400 is what Open waits for.
        m_files.files["Tracks\\Oval.jpg"] = Picture(600, 400, "JPG");
    }
    ~TrackSetupDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }

    CTrack& Track() { return *m_rm.Comm().FindTrack(kTrack); }
    CData& Data() { return m_rm.Comm().GetStore(); }
    size_t Sent() const { return m_rm.SentIds().size(); }
    // The mark is an earlier result of Sent(). The ids come back in the order sent, so a test can
    // check the sequence as well as the number.
    std::vector<uint16_t> SentSince(size_t mark) const {
        const std::vector<uint16_t> all = m_rm.SentIds();
        return std::vector<uint16_t>(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());
    }

    // Shown, with its picture fetched and the controls laid out around it.
    void Open(CTrackSetupDialog& dialog) {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Showing the dialog asks for the picture, and this delivers it. The overview takes the
        // size of its picture, so 600 x 400 tells that the picture has arrived and been decoded.
        // Mouse positions are only meaningful after that.
        m_files.AnswerAll(m_fileModule, m_wf);
        ASSERT_TRUE(
            ProcessEventsUntil([&] { return dialog.Overview().size() == QSize(600, 400); }));
    }
    // A command without a task counts as disabled too, so a false result does not prove that the
    // task is in the list.
    static bool Enabled(CTrackSetupDialog& dialog, uint32_t command) {
        const TasksModel::Task* task = dialog.Tasks().Tasks().FindTask(command);
        return task != nullptr && task->enabled;
    }
    // Drags the marker of the timeline by the offset, as the operator does with the mouse.
    static void Drag(CTrackSetupDialog& dialog, uint32_t timelineId, QPoint by) {
        CDMTrackOverview& overview = dialog.Overview();
        const TrackOverviewModel::Item* item = overview.Model().FindItem(timelineId);
        ASSERT_NE(item, nullptr);
        // Eight pixels in from the marker's top left corner, so that the press lands on the marker
        // and not beside it.
        const QPoint from(item->marker.left + 8, item->marker.top + 8);
        QTest::mousePress(&overview, Qt::LeftButton, {}, from);
        // A stop halfway makes this a movement with more than one step. With an offset of zero,
        // press and release fall on the same point and the whole is a click.
        QTest::mouseMove(&overview, from + by / 2);
        QTest::mouseMove(&overview, from + by);
        QTest::mouseRelease(&overview, Qt::LeftButton, {}, from + by);
    }
    // The file server's answer to the last picture put: stored (and then served) or refused.
    void AnswerPut(bool stored) {
        FilePutRequest put;
        // Runs through everything sent and keeps the last put request. Each message is rewound
        // first, so that reading starts at its beginning whatever was read from it before.
        for (CMessage* message : m_fileModule.Sent()) {
            if (message->GetId() == FileServerMessageIds::FS_PutFile) {
                message->Rewind();
                ASSERT_TRUE(put.ReadFrom(*message));
            }
        }
        // The upload goes to a name of its own, so Oval.jpg on the server is untouched if the
        // dialog is later cancelled. Had no put been sent, the name would not match and the helper
        // would stop here.
        ASSERT_EQ(put.header.name, "Tracks\\background12.jpg");
        if (stored) {
            // From now on the scripted server hands out this content when the dialog asks for the
            // new picture.
            m_files.files[put.header.name].assign(put.content.begin(), put.content.end());
        }
        FileAnswer answer;
        // The answer repeats the number of the request it belongs to.
        answer.request = put.header.request;
        answer.flag = stored ? 1 : 0;
        answer.text = stored ? "stored" : "Disk full";
        CVxBuffer buffer(64);
        answer.WriteTo(buffer);
        auto message =
            commtest::FromServer(FileServerMessageIds::FS_PutFile, kFileServer,
                                 Bytes(buffer.GetData(), buffer.GetData() + buffer.GetLength()));
        m_wf.HandleMessage(*message);
    }

    // Members are built in the order they are declared, so the application exists before the
    // styles, the services and any widget. The comma expression only serves to run Get() inside an
    // initializer.
    bool m_application = (OffscreenApplication::Get(), true);
    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    FakeServices m_services;
    ResultManagerEcho m_rm;
    FakeModule m_fileModule;
    CWFComm m_wf{&m_fileModule};
    FileServerScript m_files;
    TempDir m_folder;
};

TEST_F(TrackSetupDialogTest, ADraggedMarkerAndANewPictureAreCommittedTogetherOnClose) {
    CTrackSetupDialog dialog(m_rm.Comm(), &m_wf, &Track(), false);
    Open(dialog);
    EXPECT_EQ(dialog.GetWindowTextUtf8(), "Track");
    // The ampersand in the track's name has to appear in the title as a plain character.
    EXPECT_EQ(dynamic_cast<CUTF8Static*>(dialog.GetDlgItem(CTrackSetupDialog::kTitleId))->text(),
              "Track setup for Club & Co");
    EXPECT_EQ(dynamic_cast<CUTF8Static*>(dialog.GetDlgItem(CTrackSetupDialog::kSubtitleId))->text(),
              "Length: 4.20000 km");
    EXPECT_EQ(dialog.Overview().Model().GetItems().size(), 3u);
    EXPECT_EQ(dialog.Timelines().GetList(TimelineOrderModel::kTrackList).GetItemCount(), 2);
    EXPECT_EQ(dialog.Timelines().GetList(TimelineOrderModel::kPitList).GetItemCount(), 1);
    EXPECT_EQ(dialog.Sections().GetItemCount(), 1);
    // The panel, the picture and the section list lie side by side and one under the other.
    const QRect panel = dialog.Timelines().geometry();
    const QRect picture = dialog.Overview().geometry();
    const QRect sections = dialog.Sections().geometry();
    EXPECT_LT(dialog.Tasks().geometry().right(), panel.left());
    EXPECT_LT(panel.right(), picture.left());
    EXPECT_LT(picture.bottom(), sections.top());
    EXPECT_LE(sections.right(), dialog.width());

    // The edit and delete tasks follow the selections.
    EXPECT_TRUE(Enabled(dialog, M::kAddTrackTimeline));
    EXPECT_FALSE(Enabled(dialog, M::kEditTrackTimeline));
    EXPECT_FALSE(Enabled(dialog, M::kDeleteSection));
    // Each list governs its own tasks: a row selected in the track list enables its edit and
    // delete tasks but leaves those of the pit list disabled.
    dialog.Timelines().GetList(TimelineOrderModel::kTrackList).selectRow(1);
    EXPECT_TRUE(ProcessEventsUntil([&] { return Enabled(dialog, M::kEditTrackTimeline); }));
    EXPECT_TRUE(Enabled(dialog, M::kDeleteTrackTimeline));
    EXPECT_FALSE(Enabled(dialog, M::kEditPitTimeline));
    dialog.Sections().selectRow(0);
    EXPECT_TRUE(Enabled(dialog, M::kEditSection));
    EXPECT_TRUE(Enabled(dialog, M::kDeleteSection));

    // The settings and the standard configurations open the track wizard.
    std::vector<bool> wizards;
    // The runner takes the place of the wizard, so no window opens. It receives true for editing
    // the settings and false for the standard configurations.
    dialog.SetWizardRunner([&](bool editSettings) { wizards.push_back(editSettings); });
    dialog.OnCommand(M::kEditSettings);
    dialog.OnCommand(M::kLoadStandard);
    EXPECT_EQ(wizards, (std::vector<bool>{true, false}));

    // One marker dragged: queued, nothing sent yet.
    const size_t before = Sent();
    // On a picture of 600 x 400 this is 20 percent to the left and 22.5 percent down, so the
    // marker goes from 70, 20 to about 50, 42.5.
    Drag(dialog, kSplit, QPoint(-120, 90));
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog.Model().HasQueued(); }));
    EXPECT_EQ(Sent(), before);
    // A click on a marker without a move changes nothing.
    Drag(dialog, kStart, QPoint(0, 0));
    double droppedX = 0;
    double droppedY = 0;
    // Noted before the picture changes, to be compared with the position on the new one.
    ASSERT_TRUE(dialog.Overview().GetItemPosition(kSplit, droppedX, droppedY));

    // A new picture: 1600 x 1200 is stored as 533 x 400 and shown once the server has it.
    const std::filesystem::path chosen = m_folder.Path() / "camera.png";
    {
        const std::string png = Picture(1600, 1200, "PNG");
        // Binary mode keeps the encoded bytes as they are on every platform. The file is closed
        // before the dialog is told to open it.
        FILE* file = std::fopen(chosen.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(png.data(), 1, png.size(), file);
        std::fclose(file);
    }
    // The reply must be waiting before the command runs, because the command asks for a file at
    // once.
    m_services.fileDialog.answers.push_back({true, chosen.string(), 0});
    dialog.OnCommand(M::kLoadPicture);
    ASSERT_EQ(m_services.fileDialog.asked.size(), 1u);
    EXPECT_EQ(m_services.fileDialog.asked[0].title, "Select a Picture");
    EXPECT_FALSE(Enabled(dialog, M::kLoadPicture)) << "while the server stores it";
    // Storing and showing are two steps: the server first confirms the upload, then the dialog
    // asks for the file under its new name, which AnswerAll delivers.
    AnswerPut(true);
    EXPECT_TRUE(Enabled(dialog, M::kLoadPicture));
    m_files.AnswerAll(m_fileModule, m_wf);
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog.Overview().size() == QSize(533, 400); }));
    EXPECT_EQ(Track().GetLayoutText(), "Tracks\\Oval.jpg") << "until Close";
    // The dropped marker stays where it was put on the new picture, to within a pixel.
    double shownX = 0;
    double shownY = 0;
    ASSERT_TRUE(dialog.Overview().GetItemPosition(kSplit, shownX, shownY));
    // The tolerance is one pixel expressed in percent: 100 / 533 is about 0.19 across and 100 /
    // 400 is 0.25 down.
    EXPECT_NEAR(shownX, droppedX, 100.0 / 533);
    EXPECT_NEAR(shownY, droppedY, 100.0 / 400);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
    // The rows selected earlier are cleared so that the screenshot shows the lists without a
    // selection.
    dialog.Timelines().GetList(TimelineOrderModel::kTrackList).clearSelection();
    dialog.Sections().clearSelection();
    QApplication::processEvents();
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "setup", "track-setup")));

    // Exactly two messages go out, the track with its new picture name and then the one dragged
    // timeline. The start line, which was only clicked, must not be among them.
    dialog.accept();
    EXPECT_EQ(SentSince(before), (std::vector<uint16_t>{DM_ModifyTrack, DM_ModifyTimeline}));
    // The track takes the new values when the result manager has answered, so this comes before
    // the checks.
    m_rm.Answer();
    EXPECT_EQ(Track().GetLayoutText(), "Tracks\\background12.jpg");
    const CTimeline* split = Track().FindTimeline(kSplit);
    EXPECT_LT(split->GetXPos(), 70);
    EXPECT_GT(split->GetYPos(), 20);
    EXPECT_DOUBLE_EQ(Track().FindTimeline(kStart)->GetXPos(), 20);
}

TEST_F(TrackSetupDialogTest, EscapeDropsTheDragAndARefusedPictureChangesNothing) {
    const size_t before = Sent();
    {
        CTrackSetupDialog dialog(m_rm.Comm(), &m_wf, &Track(), false);
        Open(dialog);
        // Something must really be queued before the dialog is rejected, otherwise the test would
        // pass without a drag having happened.
        Drag(dialog, kPitIn, QPoint(60, -40));
        ASSERT_TRUE(ProcessEventsUntil([&] { return dialog.Model().HasQueued(); }));
        const std::filesystem::path chosen = m_folder.Path() / "small.jpg";
        {
            const std::string jpeg = Picture(300, 200, "JPG");
            FILE* file = std::fopen(chosen.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::fwrite(jpeg.data(), 1, jpeg.size(), file);
            std::fclose(file);
        }
        m_services.fileDialog.answers.push_back({true, chosen.string(), 0});
        dialog.OnCommand(M::kLoadPicture);
        // A refusal shows the server's own text in a message box and enables the load task again,
        // so the operator can try another picture.
        AnswerPut(false);
        ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
        EXPECT_NE(m_services.messageBox.shown[0].text.find("Disk full"), std::string::npos);
        EXPECT_TRUE(Enabled(dialog, M::kLoadPicture));
        dialog.reject();
    }
    // Nothing is left for the next commit either.
    Data().CommitChanges(0, 0);
    EXPECT_EQ(SentSince(before), std::vector<uint16_t>{});
    EXPECT_DOUBLE_EQ(Track().FindTimeline(kPitIn)->GetXPos(), 45);
    EXPECT_EQ(Track().GetLayoutText(), "Tracks\\Oval.jpg");
}

TEST_F(TrackSetupDialogTest, ReadOnlyStartsNothingThatChangesTheTrackButSavesToAFile) {
    CTrackSetupDialog dialog(m_rm.Comm(), &m_wf, &Track(), true);
    Open(dialog);
    const size_t before = Sent();
    // Each command is also run directly, past its disabled task. The command itself must refuse in
    // read-only use, not just look unavailable.
    for (const uint32_t task : {M::kEditSettings, M::kLoadPicture, M::kLoadStandard, M::kLoadFile,
                                M::kAddTrackTimeline, M::kAddPitTimeline, M::kAddSection}) {
        EXPECT_FALSE(Enabled(dialog, task)) << task;
        dialog.OnCommand(task);
    }
    EXPECT_TRUE(m_services.fileDialog.asked.empty());
    bool wizard = false;
    // The runner is set only now, so the settings command is run once more to see that it does not
    // reach the wizard.
    dialog.SetWizardRunner([&](bool) { wizard = true; });
    dialog.OnCommand(M::kEditSettings);
    EXPECT_FALSE(wizard);
    dialog.Timelines().GetList(TimelineOrderModel::kPitList).selectRow(0);
    // A selected timeline can still be opened in read-only use, but not deleted. The delete
    // command is run all the same, and the count of three timelines at the end shows that it did
    // nothing.
    EXPECT_TRUE(ProcessEventsUntil([&] { return Enabled(dialog, M::kEditPitTimeline); }));
    EXPECT_FALSE(Enabled(dialog, M::kDeletePitTimeline));
    dialog.OnCommand(M::kDeletePitTimeline);
    // The markers stay where they are.
    Drag(dialog, kSplit, QPoint(-120, 90));
    // Lets any message the drag may have posted arrive, so that an empty queue means that nothing
    // was queued, not that it is still on its way.
    QApplication::processEvents();
    EXPECT_FALSE(dialog.Model().HasQueued());
    dialog.Timelines().GetList(TimelineOrderModel::kPitList).clearSelection();
    QApplication::processEvents();
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "setup", "track-setup-readonly")));

    ASSERT_TRUE(Enabled(dialog, M::kSaveFile));
    // The chosen name has no extension, and the file is expected as Oval.xml, so the dialog adds
    // it.
    m_services.fileDialog.answers.push_back({true, (m_folder.Path() / "Oval").string(), 0});
    dialog.OnCommand(M::kSaveFile);
    ASSERT_EQ(m_services.fileDialog.asked.size(), 1u);
    EXPECT_EQ(m_services.fileDialog.asked[0].kind, "save");
    EXPECT_TRUE(std::filesystem::exists(m_folder.Path() / "Oval.xml"));
    dialog.accept();
    EXPECT_EQ(SentSince(before), std::vector<uint16_t>{});
    EXPECT_EQ(Track().GetTimelines().GetCount(), 3u);
}

TEST_F(TrackSetupDialogTest, WithoutATrackNoTaskDoesAnything) {
    // A null track is allowed: the dialog still opens, with every task disabled.
    CTrackSetupDialog dialog(m_rm.Comm(), &m_wf, nullptr, false);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    bool wizard = false;
    dialog.SetWizardRunner([&](bool) { wizard = true; });
    const size_t before = Sent();
    // Goes through the whole range of task ids, both ends included, so a task added inside it is
    // covered without a change here. The commands are run as well as checked, since they too must
    // cope with the missing track.
    for (uint32_t task = M::kFirstTask; task <= M::kLastTask; ++task) {
        EXPECT_FALSE(Enabled(dialog, task)) << task;
        dialog.OnCommand(task);
    }
    // The overview's notices are handed in directly instead of through the mouse. Neither the end
    // of a drag nor a right click may open a menu or touch a track that is not there.
    dialog.OnMessage(TrackOverviewModel::kDragEndedMessage, kSplit, 0);
    dialog.OnMessage(TrackOverviewModel::kRightClickMessage, static_cast<uint64_t>(-1), 0);
    EXPECT_FALSE(wizard);
    EXPECT_TRUE(m_services.fileDialog.asked.empty());
    EXPECT_TRUE(m_services.menuRunner.shown.empty());
    // Closing normally is the last path that could commit, and without a track it must send
    // nothing.
    dialog.accept();
    EXPECT_EQ(SentSince(before), std::vector<uint16_t>{});
}

}  // namespace
