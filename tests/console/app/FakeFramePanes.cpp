/*
 * Registers a creator with the dialog factory for each of four pane class names and takes them out
 * again on destruction. The panes are plain Qt widgets that keep a reference to the FakeFramePanes
 * object and write their calls into its log, so calls to different panes form one sequence. State
 * passes through the same object: the event tree takes its selection from there and leaves the
 * notify window there. The object must therefore outlive the panes it made, for as long as they
 * are called.
 */
#include "tests/console/app/FakeFramePanes.h"

#include "console/app/DialogFactory.h"
#include "console/app/ICompetitorDatabaseWindow.h"
#include "console/app/IEventFormView.h"
#include "console/app/IRegistrationView.h"
#include "console/app/IRunMergeView.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"
#include "tests/console/app/PageStore.h"

#include <QWidget>

#include <memory>

namespace {

// Keys for registering and unregistering alike: a creator left behind under another spelling would
// keep a pointer to a destroyed owner.
constexpr const char* kEventFormView = "CEventFormView";
constexpr const char* kRegistrationView = "CRegistrationView";
constexpr const char* kRunMergeView = "CRunMergeView";
constexpr const char* kDatabaseWindow = "CCompetitorDatabaseDialog";

// Deleting the window deletes the pane, as the frame expects of its panes.
class FakePaneWindow : public QWidget {
public:
    FakePaneWindow(FakeFramePanes& owner, std::string name)
        : m_owner(owner), m_name(std::move(name)) {}

protected:
    void Write(const std::string& call) { m_owner.log.push_back(m_name + "." + call); }

    // Not owned. Write goes through it, so a pane must not be called after its owner is gone.
    FakeFramePanes& m_owner;
    std::string m_name;
};

class FakeEventFormView : public FakePaneWindow, public IEventFormView {
public:
    explicit FakeEventFormView(FakeFramePanes& owner) : FakePaneWindow(owner, "tree") {}

    QWidget& GetWindow() override { return *this; }
    // The log keeps just the mode and whether a drop source was given: false and null write
    // "tree.Init groups+runs nodrop". The notify window has no readable form, so it goes to the
    // owner for the test to look at.
    void Init(CRMComm*, ZWnd* notifyWindow, bool runsAndMerges,
              CZelListCtrl* dropSourceList) override {
        m_owner.notifyWindow = notifyWindow;
        Write(std::string("Init ") + (runsAndMerges ? "runs+merges" : "groups+runs") +
              (dropSourceList ? " drop" : " nodrop"));
    }
    void SetEvent(CBaseEvent& event) override { Write("SetEvent " + Hex(event.GetId())); }
    void SelectItem(uint32_t id) override { Write("SelectItem " + Hex(id)); }
    // Read at the time of the call, so a test may change treeSelection between two calls.
    std::string GetSelection() override {
        Write("GetSelection");
        return m_owner.treeSelection;
    }
    CRMTreeCtrl* GetTree() override { return nullptr; }
    void SetLiveMergeId(uint32_t mergeId) override { Write("SetLiveMergeId " + Hex(mergeId)); }
};

class FakeRegistrationView : public FakePaneWindow, public IRegistrationView {
public:
    explicit FakeRegistrationView(FakeFramePanes& owner) : FakePaneWindow(owner, "view") {}

    QWidget& GetWindow() override { return *this; }
    void Init(CMain*, CRMComm*) override { Write("Init"); }
    // The quotes make an empty filter visible in the log, as ''.
    void SetSelection(uint32_t id, const std::string& classFilter) override {
        m_ownerId = id;
        Write("SetSelection " + Hex(id) + " '" + classFilter + "'");
    }
    uint32_t GetOwnerId() const override { return m_ownerId; }
    // Not a list: the frame only hands it on.
    CZelListCtrl* GetCompetitorList() override { return nullptr; }
    void PrintCompetitors() override { Write("PrintCompetitors"); }
    bool IsIconView() const override { return m_iconView; }
    void SetIconView(bool iconView) override {
        m_iconView = iconView;
        Write(std::string("SetIconView ") + (iconView ? "1" : "0"));
    }

private:
    uint32_t m_ownerId = 0xFFFFFFFF;
    bool m_iconView = false;
};

// Has the same log name as the registration view, so both write "view.Init"; a test tells them
// apart by their other operations.
class FakeRunMergeView : public FakePaneWindow, public IRunMergeView {
public:
    explicit FakeRunMergeView(FakeFramePanes& owner) : FakePaneWindow(owner, "view") {}

    QWidget& GetWindow() override { return *this; }
    void Init(CMain*, CRMComm*) override { Write("Init"); }
    void ShowRun(CBaseRun& run, const std::string& classFilter) override {
        Write("ShowRun " + Hex(run.GetId()) + " '" + classFilter + "'");
    }
    void ShowMerge(CBaseMerge& merge, const std::string& classFilter) override {
        Write("ShowMerge " + Hex(merge.GetId()) + " '" + classFilter + "'");
    }
    void Release() override { Write("Release"); }
    void Export() override { Write("Export"); }
    void Print() override { Write("Print"); }
    // Answers 1 for showing and hiding alike, so the result says nothing about the chart's state.
    int ShowTrackChart(bool show) override {
        Write(std::string("ShowTrackChart ") + (show ? "1" : "0"));
        return 1;
    }
    CZelListCtrl* GetResultList() override { return nullptr; }
};

class FakeCompetitorDatabaseWindow : public FakePaneWindow, public ICompetitorDatabaseWindow {
public:
    explicit FakeCompetitorDatabaseWindow(FakeFramePanes& owner)
        : FakePaneWindow(owner, "database") {}

    QWidget& GetWindow() override { return *this; }
    void Init(CMain*, CRMComm*) override { Write("Init"); }
    void SetTarget(uint32_t id) override { Write("SetTarget " + Hex(id)); }
    void Refresh() override { Write("Refresh"); }
};

}  // namespace

// The creators capture this and run later, whenever the factory is asked for a pane, and each run
// makes a new one. That is why the object must stay at its address and copying it is deleted.
FakeFramePanes::FakeFramePanes() {
    CDialogFactory::RegisterPane(kEventFormView, [this](const DialogArgs&) {
        return std::make_unique<FakeEventFormView>(*this);
    });
    CDialogFactory::RegisterPane(kRegistrationView, [this](const DialogArgs&) {
        return std::make_unique<FakeRegistrationView>(*this);
    });
    CDialogFactory::RegisterPane(kRunMergeView, [this](const DialogArgs&) {
        return std::make_unique<FakeRunMergeView>(*this);
    });
    CDialogFactory::RegisterPane(kDatabaseWindow, [this](const DialogArgs&) {
        return std::make_unique<FakeCompetitorDatabaseWindow>(*this);
    });
}

// Removes the creators while the pointer they captured is still valid. Panes made earlier are not
// destroyed here.
FakeFramePanes::~FakeFramePanes() {
    CDialogFactory::UnregisterPane(kEventFormView);
    CDialogFactory::UnregisterPane(kRegistrationView);
    CDialogFactory::UnregisterPane(kRunMergeView);
    CDialogFactory::UnregisterPane(kDatabaseWindow);
}
