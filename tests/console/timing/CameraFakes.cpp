/*
 * Lets a test play the camera server and the frame viewer by hand. The connection records frame
 * requests and passes the test's connects, disconnects and answers on to its observers; the pane
 * records the calls its host makes and holds export jobs until the test ends them. Register puts
 * factories for the pane and the server panel into CDialogFactory, so the code under test builds
 * the fakes itself, and two file-wide variables then lead the test to the newest pane.
 */
#include "tests/console/timing/CameraFakes.h"

#include "console/app/DialogFactory.h"
#include "core/model/CMCommObserver.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace {

// Not an owner: the constructor sets it, and the destructor of that same pane resets it.
FakeFramePane* g_last = nullptr;
// Counts constructions over the whole process and is not lowered or reset, so compare it with an
// earlier reading.
int g_made = 0;

}  // namespace

FakeCameraComm::~FakeCameraComm() {
    // Walks a copy, as an observer may call RemoveObserver from inside SubjectDestroyed and so
    // change m_observers during the loop.
    for (CCMCommObserver* observer : std::vector<CCMCommObserver*>(m_observers)) {
        observer->SubjectDestroyed(this);
    }
}

void FakeCameraComm::RequestFrames(uint64_t requestId, uint32_t countWord, uint32_t timeKind,
                                   int64_t time) {
    // Nothing is sent back here; the observers hear of frames when the test calls Answer.
    m_requests.push_back({requestId, countWord, timeKind, time});
}

void FakeCameraComm::ForEachObserver(const std::function<void(CCMCommObserver&)>& call) {
    // The copy lets a callback add or remove observers; one added during the round is first called
    // in the next.
    for (CCMCommObserver* observer : std::vector<CCMCommObserver*>(m_observers)) {
        // An observer that an earlier callback removed may already be deleted, so it is skipped.
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end()) {
            call(*observer);
        }
    }
}

void FakeCameraComm::AddObserver(CCMCommObserver* observer) {
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) {
        m_observers.push_back(observer);
    }
}

void FakeCameraComm::RemoveObserver(CCMCommObserver* observer) {
    std::erase(m_observers, observer);
}

void FakeCameraComm::Connect(bool backupCamera) {
    // The state changes before the observers are told, so a callback that asks IsConnected or
    // HasBackupCamera gets the new values.
    m_connected = true;
    m_backup = backupCamera;
    ForEachObserver([](CCMCommObserver& observer) { observer.OnCameraConnected(); });
}

void FakeCameraComm::Disconnect() {
    m_connected = false;
    ForEachObserver([](CCMCommObserver& observer) { observer.OnCameraDisconnected(); });
}

void FakeCameraComm::Answer(uint64_t requestId, size_t frameCount) {
    // The frames are only counted by the windows.
    const std::vector<const CBaseFrameData*> frames(frameCount, nullptr);
    // The id is not checked against the recorded requests, so a test can also send an answer
    // nobody asked for. The entries are null and must not be dereferenced.
    ForEachObserver(
        [&](CCMCommObserver& observer) { observer.OnFramesReceived(requestId, frames); });
}

// A grey picture with the information panel's lines on its right.
class FakeFramePane::Window : public QWidget {
public:
    explicit Window(FakeFramePane& pane) : m_pane(pane) { setAutoFillBackground(true); }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(30, 30, 30));
        const int panel = std::min(260, width() / 3);
        painter.fillRect(QRect(0, 0, width() - panel, height()), QColor(128, 128, 128));
        painter.setPen(Qt::white);
        int y = 16;
        for (const std::string& line : m_pane.InfoTexts()) {
            painter.drawText(width() - panel + 8, y, QString::fromStdString(line));
            // A blank line advances too and leaves a gap in the panel.
            y += 16;
        }
    }

private:
    FakeFramePane& m_pane;
};

// The window only stores the reference here, as the pane's later members are not built yet.
FakeFramePane::FakeFramePane() : m_window(new Window(*this)) {
    m_window->hide();
    g_last = this;
    ++g_made;
}

FakeFramePane::~FakeFramePane() {
    // When an older pane goes, Last still gives the newest one.
    if (g_last == this) {
        g_last = nullptr;
    }
    // Null if a parent has already deleted the window, and deleting null does nothing.
    delete m_window.data();
}

QWidget& FakeFramePane::GetWindow() {
    return *m_window;
}

void FakeFramePane::ShowFrames(uint32_t countWord, uint32_t timeKind, int64_t time) {
    char text[80];
    // For example "show 0000001A 2 -5". The longest text has 45 characters and fits the buffer.
    std::snprintf(text, sizeof text, "show %08X %u %" PRId64, countWord, timeKind, time);
    m_calls.emplace_back(text);
    m_window->show();
}

void FakeFramePane::Clear() {
    m_calls.emplace_back("clear");
}

void FakeFramePane::SetInfoLine(int index, const std::string& label, const std::string& value) {
    m_info[index] = {label, value};
    m_window->update();
}

void FakeFramePane::ClearInfo() {
    m_calls.emplace_back("info");
    m_info.clear();
}

void FakeFramePane::SetResultEvent(CFrameResultEvent* event) {
    m_calls.emplace_back("event");
    m_event = event;
}

void FakeFramePane::ExportImage(const std::string& path, int imageKind, int option,
                                ExportDone done) {
    m_calls.push_back("export " + path);
    m_exports.push_back({path, imageKind, option, std::move(done)});
}

bool FakeFramePane::Notify(uint32_t notice) {
    if (!m_notice) {
        return false;
    }
    m_notice(notice);
    return true;
}

void FakeFramePane::FinishExport(bool written) {
    if (m_exports.empty()) {
        return;
    }
    // Taken out of the list before the callback runs, as the callback may start another export and
    // so change m_exports.
    Export job = std::move(m_exports.front());
    m_exports.erase(m_exports.begin());
    if (job.done) {
        job.done(written);
    }
}

std::vector<std::string> FakeFramePane::InfoTexts() const {
    std::vector<std::string> texts;
    for (const auto& [index, line] : m_info) {
        // With only the value empty the colon stays: label "Lap" gives "Lap: ".
        texts.push_back(line.first.empty() && line.second.empty()
                            ? std::string()
                            : line.first + ": " + line.second);
    }
    return texts;
}

namespace {

// The camera server panel's stand-in: a label.
class FakeServerPanel : public IFramePane {
public:
    FakeServerPanel() : m_label(new QLabel(QStringLiteral("Camera server: connected"))) {}
    ~FakeServerPanel() override { delete m_label.data(); }
    QWidget& GetWindow() override { return *m_label; }

private:
    QPointer<QLabel> m_label;
};

}  // namespace

void FakeFramePane::Register() {
    CDialogFactory::RegisterPane(kPaneClass, [](const DialogArgs& /*args*/) {
        return std::unique_ptr<IFramePane>(new FakeFramePane());
    });
    CDialogFactory::RegisterPane(kServerPanelClass, [](const DialogArgs& /*args*/) {
        return std::unique_ptr<IFramePane>(new FakeServerPanel());
    });
}

void FakeFramePane::Unregister() {
    CDialogFactory::UnregisterPane(kPaneClass);
    CDialogFactory::UnregisterPane(kServerPanelClass);
}

FakeFramePane* FakeFramePane::Last() {
    return g_last;
}

int FakeFramePane::MadeCount() {
    return g_made;
}
