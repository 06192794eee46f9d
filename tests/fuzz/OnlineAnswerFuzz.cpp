// The online results service's answers, as any server at the configured address may send them,
// in pieces: each piece read into the answer store, a login emptying it. Whatever the bytes, no
// byte past a piece is read, the store holds no more entries than the lines it was given, and
// the login outcome is one of the five.
#include "distribution/online/DorvikConnection.h"
#include "distribution/online/IniStore.h"
#include "tests/fuzz/FuzzTarget.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// One piece of an answer: the choice byte (odd: read as a NUL-terminated text), its length, it.
std::string Piece(uint8_t choice, const std::string& text) {
    return std::string(1, static_cast<char>(choice)) +
           std::string(1, static_cast<char>(text.size())) + text;
}

const std::string kLogin(1, '\0');

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    return {
        Piece(1, "[General]\nLoggedIn=1\n"),
        Piece(2, "[General]\r\nLoggedIn=0\r\nFailure=NOTANORGANIZATION\r\n"),
        Piece(1, "[General]\nLoggedIn=1\n") + kLogin + Piece(3, "<html>\nLoggedIn=1\n"),
        Piece(1, "[Gen\nLogged") + Piece(1, "In=1\n[]\n=x\nk="),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    CIniStore store;
    size_t linesSinceClear = 0;
    while (!input.Empty()) {
        const uint8_t choice = input.Byte();
        if (choice == 0) {
            store.Clear();
            linesSinceClear = 0;
            FUZZ_CHECK(store.IsEmpty());
            continue;
        }
        const std::string piece = input.Bytes(input.Byte());
        // Exactly the piece and its NUL on the heap, so that a read past it is caught.
        auto text = std::make_unique<char[]>(piece.size() + 1);
        std::copy(piece.begin(), piece.end(), text.get());
        text[piece.size()] = '\0';
        if ((choice & 1) != 0) {
            store.Parse(text.get());
        } else {
            store.Parse(std::string_view(text.get(), piece.size()));
        }
        linesSinceClear += static_cast<size_t>(std::count(piece.begin(), piece.end(), '\n'));
        FUZZ_CHECK(store.GetCount() <= linesSinceClear);
        for (const bool answered : {false, true}) {
            const LoginOutcome outcome = CDorvikConnection::OutcomeOf(store, answered);
            FUZZ_CHECK(
                outcome == LoginOutcome::kLoggedIn || outcome == LoginOutcome::kNotAnOrganisation ||
                outcome == LoginOutcome::kRefused || outcome == LoginOutcome::kNoLoginState ||
                outcome == LoginOutcome::kNoAnswer);
            FUZZ_CHECK(answered || outcome == LoginOutcome::kNoAnswer);
            FUZZ_CHECK((outcome == LoginOutcome::kLoggedIn) ==
                       (answered && store.GetInt("General", "LoggedIn", 0) != 0));
        }
    }
    return 0;
}
