/*
 * Plays the file server for a file client under test: it reads the requests a module has sent,
 * acts on the maps of files and errors, and hands each answer straight to the comm object. Paths
 * are compared in their normal form, so a test may spell its map keys with doubled separators.
 * m_answered remembers between calls how many requests were taken, so clearing the module's sent
 * messages in between would make it skip new ones.
 */
#include "tests/fakes/FileServerScript.h"

#include "core/comm/FileServerMessageIds.h"
#include "core/comm/WFComm.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/Message.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/FakeModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr uint16_t kFileServer = 1;

template <typename Payload>
std::unique_ptr<CMessage> Send(uint16_t id, const Payload& payload) {
    CVxBuffer buffer(64);
    payload.WriteTo(buffer);
    return commtest::FromServer(id, kFileServer,
                                Bytes(buffer.GetData(), buffer.GetData() + buffer.GetLength()));
}

FileAnswer Answer(uint32_t request, int32_t flag, const std::string& text) {
    FileAnswer answer;
    answer.request = request;
    answer.flag = flag;
    answer.text = text;
    return answer;
}

}  // namespace

std::string FileServerScript::Normal(const std::string& path) {
    std::string normal;
    for (const char c : path) {
        // A backslash is kept only after a character that is not one, which drops leading
        // separators and shortens runs: "\a\\b\" becomes "a\b\" here and "a\b" once the last one
        // is popped below.
        if (c != '\\' || (!normal.empty() && normal.back() != '\\')) {
            normal += c;
        }
    }
    if (!normal.empty() && normal.back() == '\\') {
        normal.pop_back();
    }
    return normal;
}

std::map<std::string, std::string>::iterator FileServerScript::Find(
    std::map<std::string, std::string>& map, const std::string& name) {
    // The keys are kept as the test spelled them, so a plain map lookup could miss; of two keys
    // with the same normal form, the first in map order is found.
    const std::string normal = Normal(name);
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (Normal(it->first) == normal) {
            return it;
        }
    }
    return map.end();
}

void FileServerScript::List(const std::string& folder,
                            const std::map<std::string, std::string>& map,
                            FileListReply& reply) const {
    // The added separator makes "Points" match "Points\a.xml" but not "Points2\a.xml". Another
    // backslash after the prefix means the file lies in a sub-folder, so "Points\old\a.xml" is
    // left out.
    const std::string prefix = Normal(folder) + "\\";
    for (const auto& [path, unused] : map) {
        const std::string normal = Normal(path);
        if (normal.compare(0, prefix.size(), prefix) != 0 ||
            normal.find('\\', prefix.size()) != std::string::npos) {
            continue;
        }
        FileListEntry entry;
        entry.name = normal.substr(prefix.size());
        entry.path = folder;
        reply.entries.push_back(entry);
    }
}

void FileServerScript::AnswerAll(FakeModule& module, CWFComm& comm) {
    using namespace FileServerMessageIds;
    // The size is read anew on each pass because handling an answer may send further requests. The
    // index moves on before the request is read, so an unreadable one is reported once and not
    // tried again. Log items are not in Sent() and so do not count.
    while (m_answered < module.Sent().size()) {
        CMessage& request = *module.Sent()[m_answered++];
        request.Rewind();
        const uint16_t id = request.GetId();
        std::unique_ptr<CMessage> answer;
        if (id == FS_PutFile) {
            FilePutRequest put;
            if (!put.ReadFrom(request)) {
                ADD_FAILURE() << "a store request the server cannot read";
                continue;
            }
            asked.push_back(put.header.name);
            puts.push_back(put.header);
            const std::string& name = put.header.name;
            const auto file = Find(files, name);
            // This check comes before failWrites, so a store that may not replace an existing file
            // is refused as such even while writes fail.
            if (file != files.end() && put.header.overwrite == 0) {
                answer = Send(id, Answer(put.header.request, 0, "File already exists:\r\n" + name));
            } else if (failWrites) {
                answer = Send(id, Answer(put.header.request, 0, "Unable to open file:\r\n" + name));
            } else {
                // A replaced file keeps the key the test gave it, so the test can still look it up
                // by that spelling; a new file gets the normal form as its key.
                files[file != files.end() ? file->first : Normal(name)] =
                    std::string(put.content.begin(), put.content.end());
                answer = Send(id, Answer(put.header.request, 1, name));
            }
            comm.HandleMessage(*answer);
            continue;
        }
        FileRequest asked;
        if (!asked.ReadFrom(request)) {
            ADD_FAILURE() << "a file request the server cannot read";
            continue;
        }
        // The local request hides the member of the same name, hence this->.
        this->asked.push_back(asked.name);
        if (id == FS_ListFiles) {
            FileListReply reply;
            reply.request = asked.request;
            List(asked.name, files, reply);
            List(asked.name, errors, reply);
            reply.entries.insert(reply.entries.end(), moreEntries.begin(), moreEntries.end());
            answer = Send(id, reply);
        } else if (id == FS_GetFile || id == FS_DeleteFile) {
            // The error is looked up first, so a path in both maps fails on fetch and delete, and
            // its file stays in place.
            const auto error = Find(errors, asked.name);
            const auto file = Find(files, asked.name);
            if (error != errors.end()) {
                answer = Send(id, Answer(asked.request, 0, error->second));
            } else if (file == files.end()) {
                answer = Send(id, Answer(asked.request, 0, "Cannot find file:\r\n" + asked.name));
            } else if (id == FS_DeleteFile) {
                files.erase(file);
                answer = Send(id, Answer(asked.request, 1, asked.name));
            } else {
                FileContentReply reply;
                reply.request = asked.request;
                reply.name = asked.name;
                reply.content.assign(file->second.begin(), file->second.end());
                answer = Send(id, reply);
            }
        }
        // A request of another kind gets no answer, though its name is already in the list of
        // those asked.
        if (answer) {
            comm.HandleMessage(*answer);
        }
    }
}
