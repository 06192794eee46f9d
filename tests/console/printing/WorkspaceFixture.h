#pragma once

#include "console/printing/PrintDocument.h"
#include "console/printing/PrintDocumentCallback.h"
#include "console/printing/Workspace.h"
#include "core/comm/WFComm.h"
#include "platform/ui/ZLog.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/printing/PrintingFixtures.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/FileServerScript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A test object of a kind the tests register, with its value, at a place.
std::unique_ptr<TestObject> Placed(int32_t value, int32_t part, ZPoint at = {200, 300});

// A requester that writes down what becomes of its documents.
class DocumentReceiver : public CPrintDocumentCallback {
public:
    void OnDocument(CPrintDocument& document) override { arrived.push_back(document.GetName()); }
    void OnDocumentFailed(CPrintDocument&, const std::string& text) override {
        failed.push_back(text);
    }

    std::vector<std::string> arrived;
    std::vector<std::string> failed;
};

// A workspace on the A4 portrait paper of the default printer, over a designer stand-in, loading
// and storing through a scripted file server. Texts and lines are test objects; tables are
// tables.
class WorkspaceFixture : public ::testing::Test {
protected:
    WorkspaceFixture();
    ~WorkspaceFixture() override;

    // The file server answers everything asked so far.
    void Answer() { server.AnswerAll(module, comm); }
    // The file server goes away.
    void Disconnect();
    // The bytes put on the server under the name, fetched into a document.
    std::unique_ptr<CPrintDocument> Fetched(const std::string& name, const std::string& bytes);
    // Loads the bytes as the template of the name.
    bool LoadBytes(const std::string& bytes, const std::string& name = "Print\\A4\\Results.pmt");
    // What the server holds under the name.
    std::string Stored(const std::string& name);
    bool Logged(const std::string& text) const;

    FakeServices services;
    EnglishLanguage english;
    TestKinds kinds{{CDrawObject::kText, CDrawObject::kLine}};
    FakeModule module;
    CWFComm comm{&module};
    FileServerScript server;
    FakeDesignerWindow designer;
    DocumentReceiver receiver;
    std::unique_ptr<CWorkspace> workspace;
    std::vector<std::string> log;

private:
    ZLog::Sink m_oldSink;
};
