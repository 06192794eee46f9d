/*
 * Plays the file server for tests by walking the messages a fake module has recorded and handing a
 * reply for each file request straight to the comm object. Listings and contents come from the
 * maps the test fills in beforehand. A position kept between calls ensures that no request is
 * answered twice.
 */
#include "tests/console/setup/TracksFileServer.h"

#include "core/comm/FileServerMessageIds.h"
#include "core/comm/FileServerPayloads.h"
#include "core/comm/WFComm.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/Message.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/FakeModule.h"

#include <memory>

namespace {

constexpr uint16_t kFileServer = 1;

template <typename Payload>
std::unique_ptr<CMessage> Answer(uint16_t id, const Payload& payload) {
    // The payload is copied out of this local buffer into the message bytes, so the buffer may go
    // when the function returns.
    CVxBuffer buffer(64);
    payload.WriteTo(buffer);
    return commtest::FromServer(id, kFileServer,
                                Bytes(buffer.GetData(), buffer.GetData() + buffer.GetLength()));
}

}  // namespace

void TracksFileServer::AnswerAll(FakeModule& module, CWFComm& comm) {
    using namespace FileServerMessageIds;
    // The size is read again on each turn, so a request sent while an answer is being handled is
    // still answered in this call. The position moves on first, which means an unreadable message
    // is skipped for good.
    while (m_answered < module.Sent().size()) {
        CMessage& request = *module.Sent()[m_answered++];
        request.Rewind();
        FileRequest asked;
        if (!asked.ReadFrom(request)) {
            continue;
        }
        this->asked.push_back(asked.name);
        std::unique_ptr<CMessage> answer;
        if (request.GetId() == FS_ListFiles) {
            FileListReply reply;
            reply.request = asked.request;
            for (const auto& [path, content] : files) {
                FileListEntry entry;
                // "Tracks\Oval.xml" becomes "Oval.xml". Without a backslash, find gives npos,
                // adding 1 wraps to 0 and the whole name is kept.
                entry.name = path.substr(path.find('\\') + 1);
                entry.path = asked.name;
                reply.entries.push_back(entry);
            }
            // Files with a scripted error are listed too, so that a client can pick them and run
            // into the error.
            for (const auto& [path, error] : errors) {
                FileListEntry entry;
                entry.name = path.substr(path.find('\\') + 1);
                reply.entries.push_back(entry);
            }
            reply.entries.insert(reply.entries.end(), moreEntries.begin(), moreEntries.end());
            answer = Answer(FS_ListFiles, reply);
        } else if (request.GetId() == FS_GetFile) {
            const auto error = errors.find(asked.name);
            const auto file = files.find(asked.name);
            // A scripted error wins over content when a name is in both maps.
            if (error != errors.end() || file == files.end()) {
                FileAnswer failed;
                failed.request = asked.request;
                failed.text =
                    error != errors.end() ? error->second : "Cannot find file:\r\n" + asked.name;
                answer = Answer(FS_GetFile, failed);
            } else {
                FileContentReply reply;
                reply.request = asked.request;
                reply.name = asked.name;
                reply.content.assign(file->second.begin(), file->second.end());
                answer = Answer(FS_GetFile, reply);
            }
        }
        // A request with another id is noted in asked but gets no answer.
        if (answer) {
            comm.HandleMessage(*answer);
        }
    }
}
