/*
 * Runs both ends of a password change between kernels. On the console, Request keeps the new and
 * old passwords and makes the opening question; OnLinkMessage then takes each step that arrives.
 * The server remembers a challenge per peer and sends it, the console returns a proof and a new
 * stored form, and the server takes the challenge out of its map and checks the proof against it.
 * Both ends must build the same BoundChallenge text, so each passes the server first and the
 * console second.
 */
#include "core/kernel/RemotePasswordExchange.h"

#include "core/foundation/VxBuffer.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/Message.h"
#include "core/kernel/RemotePassword.h"

#include <openssl/rand.h>

#include <array>
#include <cstdio>

namespace {

constexpr size_t kChallengeBytes = 32;
// Consoles that asked and never answered; beyond this many the oldest questions are forgotten.
constexpr size_t kMaxOpenChallenges = 64;

std::string NewChallenge() {
    std::array<unsigned char, kChallengeBytes> bytes{};
    // An empty text tells the caller that no random bytes were to be had; otherwise the 32 bytes
    // become 64 hex digits.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        return {};
    std::string text;
    for (const unsigned char b : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

}  // namespace

void RemotePasswordStep::WriteTo(CVxBuffer& buffer) const {
    buffer.PutInt32(step);
    if (step == kChallenge)
        buffer.PutString(parameters).PutString(challenge);
    else if (step == kChange)
        buffer.PutString(proof).PutString(newStored);
}

bool RemotePasswordStep::ReadFrom(CVxBuffer& buffer) {
    buffer.GetInt32(step);
    if (step == kChallenge)
        buffer.GetString(parameters).GetString(challenge);
    else if (step == kChange)
        buffer.GetString(proof).GetString(newStored);
    // An unknown step reads no texts and need not fail the buffer, so the range test is what
    // refuses it.
    return !buffer.Failed() && step >= kAskChallenge && step <= kChange;
}

std::string CRemotePasswordExchange::BoundChallenge(std::string_view challenge, Process server,
                                                    Process console) {
    char ends[96];
    // The longest ending is four bars, two computers of 16 digits and two process ids of up to 10,
    // so 56 characters and the terminator fit. Naming both ends makes a proof for one pair of
    // processes useless for another.
    std::snprintf(ends, sizeof ends, "|%016llx|%u|%016llx|%u",
                  static_cast<unsigned long long>(server.computer), server.process,
                  static_cast<unsigned long long>(console.computer), console.process);
    return std::string(challenge) + ends;
}

std::unique_ptr<CMessage> CRemotePasswordExchange::Request(std::string password,
                                                           std::string oldPassword) {
    // A later request replaces the one before it, and challenges that arrive from then on are
    // answered with the new passwords.
    m_request.emplace(std::move(password), std::move(oldPassword));
    auto message = std::make_unique<CMessage>(KernelMessageId::kRemotePassword, 0, 0, 0);
    RemotePasswordStep ask;
    ask.step = RemotePasswordStep::kAskChallenge;
    ask.WriteTo(*message);
    return message;
}

std::unique_ptr<CMessage> CRemotePasswordExchange::OnLinkMessage(CMessage& message, bool server,
                                                                 std::string& stored,
                                                                 Outcome& outcome) {
    outcome = Outcome::kNone;
    RemotePasswordStep step;
    if (!step.ReadFrom(message))
        return nullptr;
    const Process peer{message.GetSourceComputer(), message.GetSourceProcess()};
    if (server && step.step == RemotePasswordStep::kAskChallenge) {
        RemotePasswordStep answer;
        answer.step = RemotePasswordStep::kChallenge;
        answer.parameters = RemotePasswordParameters(stored);
        answer.challenge = NewChallenge();
        if (answer.challenge.empty())
            return nullptr;
        outcome = Outcome::kChallenged;
        // With 64 challenges open, a question from a further peer empties the whole map, and the
        // consoles dropped must ask again. A peer already in the map just has its own challenge
        // replaced.
        if (m_challenges.size() >= kMaxOpenChallenges && !m_challenges.contains(peer))
            m_challenges.clear();
        m_challenges[peer] = answer.challenge;
        return Answer(answer, peer);
    }
    if (server && step.step == RemotePasswordStep::kChange) {
        outcome = Outcome::kRefused;
        const auto open = m_challenges.find(peer);
        if (open == m_challenges.end())
            return nullptr;
        const std::string challenge = BoundChallenge(open->second, m_own, peer);
        // Erased before the proof is checked, so a challenge serves one attempt whether it
        // succeeds or not. The bound text is built first because the iterator is invalid
        // afterwards.
        m_challenges.erase(open);
        // The new value comes ready-made from the console; text that is neither empty nor a stored
        // form would match no password later.
        if (IsRemotePasswordHash(step.newStored) &&
            CheckRemotePasswordProof(stored, challenge, step.proof)) {
            stored = step.newStored;
            outcome = Outcome::kChanged;
        }
        return nullptr;
    }
    // The request is kept after the answer, because every linked server sends a challenge of its
    // own.
    if (!server && step.step == RemotePasswordStep::kChallenge && m_request) {
        RemotePasswordStep answer;
        answer.step = RemotePasswordStep::kChange;
        answer.proof = ProveRemotePassword(step.parameters, m_request->second,
                                           BoundChallenge(step.challenge, peer, m_own));
        // Hashing draws a new salt each time, so two servers get different stored texts for the
        // same password.
        answer.newStored = HashRemotePassword(m_request->first);
        return Answer(answer, peer);
    }
    return nullptr;
}

std::unique_ptr<CMessage> CRemotePasswordExchange::Answer(const RemotePasswordStep& step,
                                                          Process peer) const {
    auto message = std::make_unique<CMessage>(KernelMessageId::kRemotePassword, 0, peer.process,
                                              peer.computer);
    // The receiver takes the source as its peer and binds the challenge to it, so the source must
    // be this kernel's own process or the proofs differ.
    message->SetSource(0, m_own.process, m_own.computer);
    step.WriteTo(*message);
    return message;
}
