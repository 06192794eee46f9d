#include "tests/console/app/FakeDialogs.h"

#include "console/app/DialogFactory.h"

#include <memory>
#include <sstream>

namespace {

class FakeDialog : public IFactoryDialog {
public:
    FakeDialog(FakeDialogs& owner, size_t index) : m_owner(owner), m_index(index) {}

    int DoModal() override {
        m_owner.shown.push_back(m_index);
        const std::string& name = m_owner.made[m_index].className;
        std::deque<FakeDialogs::Answer>& script = m_owner.answers[name];
        // The answer is reset first, so a shared dialog shown again with an empty script does not
        // repeat its last one.
        m_answer = FakeDialogs::Answer{};
        if (!script.empty()) {
            m_answer = script.front();
            script.pop_front();
        }
        return m_answer.result;
    }
    bool IsAgainRequested() const override { return m_answer.again; }
    uint32_t GetWorkedId() const override { return m_answer.workedId; }
    std::string GetResultText() const override { return m_answer.text; }
    void AddRequest(const CompetitorRequest& request) override {
        m_owner.requests.push_back(request);
    }
    void SetRunId(uint32_t runId) override { Note("run", runId); }
    void AddCompetitorId(uint32_t competitorId) override { Note("competitor", competitorId); }
    bool Print(const PrintJob& job, bool preview) override {
        m_owner.prints.push_back({m_owner.made[m_index].className, job, preview});
        return true;
    }

private:
    void Note(const char* what, uint32_t value) {
        std::ostringstream line;
        line << what << ' ' << std::hex << value;
        m_owner.editorCalls.push_back(line.str());
    }

    FakeDialogs& m_owner;
    // An index rather than a pointer, so that it still names the right entry after made has grown.
    size_t m_index;
    FakeDialogs::Answer m_answer;
};

}  // namespace

const std::vector<std::string>& FakeDialogs::ClassNames() {
    static const std::vector<std::string> names = {
        "CAnnouncementsDialog",
        "CCarDriverDialog",
        "CClassDialog",
        "CCopyGroupWizardDialog",
        "CDesignerPreviewDlg",
        "CExportCompetitorDialog",
        "CExportDialog",
        "CExportLaptimesDialog",
        "CExportPointsDialog",
        "CExportRunDialog",
        "CGeneralSettingsDialog",
        "CGroupDialog",
        "CGroupWizardDialog",
        "CImportCompetitorDialog",
        "CImportKNSBDialog",
        "CImportRunDialog",
        "CMergeDialog",
        "CPassingImportDialog",
        "CPenaltiesDialog",
        "CPenaltyDialog",
        "CPointSchemesDialog",
        "CPointsDialog",
        "CPrintPreview",
        "CPrintTemplateDialog",
        "CRunDialog",
        "CStartingGridDialog",
        "CStartingGridWizardDialog",
        "CTotaltimePenaltyDialog",
        "CTranslationDialog",
        "CTranslationsDialog",
        "CUploadDialog",
        "CUploadSettingsDialog",
        "CCopyCompetitorsDialog",
        "CUnrelatedDialog",
    };
    return names;
}

FakeDialogs::FakeDialogs() {
    for (const std::string& name : ClassNames()) {
        Register(name);
    }
}

void FakeDialogs::Register(const std::string& name) {
    CDialogFactory::RegisterDialog(name, [this, name](const DialogArgs& args) {
        // The arguments hold only a pointer to the parameters, so their contents are copied here
        // for checks made after the caller's object is gone.
        made.push_back({name, args, args.parameters != nullptr ? *args.parameters : CParameters()});
        return std::make_unique<FakeDialog>(*this, made.size() - 1);
    });
}

FakeDialogs::~FakeDialogs() {
    // The registered functions hold this, so they have to leave the factory before the object
    // goes.
    for (const std::string& name : ClassNames()) {
        CDialogFactory::UnregisterDialog(name);
    }
}

std::vector<std::string> FakeDialogs::ShownClasses() const {
    std::vector<std::string> classes;
    // The indexes refer to made, so a test that clears made has to clear shown as well before it
    // calls this.
    for (size_t index : shown) {
        classes.push_back(made[index].className);
    }
    return classes;
}

std::vector<const FakeDialogs::Made*> FakeDialogs::MadeOf(const std::string& className) const {
    std::vector<const Made*> list;
    for (const Made& each : made) {
        if (each.className == className) {
            list.push_back(&each);
        }
    }
    return list;
}
