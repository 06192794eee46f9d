/*
 * Prepares what the workspace tests share and takes it down again. Log lines are caught in a
 * vector, and a default printer, the table kind and a connected file server are in place before
 * the workspace is made. Bytes handed to a helper are put on the scripted server first and then
 * reach a document through a load request and its answer.
 */
#include "tests/console/printing/WorkspaceFixture.h"

#include "console/printing/DrawObjectFactory.h"
#include "console/printing/Table.h"
#include "tests/core/comm/CommTestKit.h"

#include <algorithm>

namespace {

constexpr uint16_t kFileServer = 1;

}  // namespace

std::unique_ptr<TestObject> Placed(int32_t value, int32_t part, ZPoint at) {
    CDrawObjectContext context;
    context.templatePart = part;
    auto object = std::make_unique<TestObject>(context, CDrawObject::kText);
    object->value = value;
    object->MoveTo(at);
    return object;
}

WorkspaceFixture::WorkspaceFixture() {
    m_oldSink = ZLog::SetSink([this](std::string_view line) { log.emplace_back(line); });
    services.printer.defaultLayout = ZPrinterLayout{"Office", 9, 1};
    CTable::Register();
    comm.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, true);
    workspace = std::make_unique<CWorkspace>(nullptr, &comm, nullptr, &designer);
}

WorkspaceFixture::~WorkspaceFixture() {
    // The workspace goes first, while the table kind and the sink are still installed. The sink
    // must be put back here because it captures this and writes to log, which is destroyed once
    // the body has run.
    workspace.reset();
    CDrawObjectFactory::Unregister(CDrawObject::kTable);
    ZLog::SetSink(m_oldSink);
}

void WorkspaceFixture::Disconnect() {
    comm.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, false);
}

std::unique_ptr<CPrintDocument> WorkspaceFixture::Fetched(const std::string& name,
                                                          const std::string& bytes) {
    server.files[name] = bytes;
    auto document = std::make_unique<CPrintDocument>();
    document->Init(&comm, nullptr, &receiver);
    EXPECT_TRUE(document->Load(name));
    Answer();
    return document;
}

bool WorkspaceFixture::LoadBytes(const std::string& bytes, const std::string& name) {
    const std::unique_ptr<CPrintDocument> document = Fetched(name, bytes);
    return workspace->Load(*document, true);
}

std::string WorkspaceFixture::Stored(const std::string& name) {
    // A name the server does not hold gives an empty string, so a comparison with expected bytes
    // fails cleanly instead of reading past the map's end.
    const auto found = server.files.find(FileServerScript::Normal(name));
    return found == server.files.end() ? std::string() : found->second;
}

bool WorkspaceFixture::Logged(const std::string& text) const {
    return std::any_of(log.begin(), log.end(), [&text](const std::string& line) {
        return line.find(text) != std::string::npos;
    });
}
