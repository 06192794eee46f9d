#pragma once

#include <string>
#include <string_view>

class CMessage;

// The remote-access password of a server is kept only as a salted hash: PBKDF2-HMAC-SHA256,
// stored as "pbkdf2-sha256$<iterations>$<salt, hex>$<hash, hex>". An empty stored value means
// that no password is set. Any thread.

// The stored form of a password; an empty password gives an empty value (no password).
std::string HashRemotePassword(std::string_view password);

// True when the value is in the stored form (or empty); false for a plain password that an
// older configuration file held.
bool IsRemotePasswordHash(std::string_view stored);

// The stored form of a value read from a configuration file: a plain password is hashed, a hash
// (or an empty value) stays as it is.
std::string ToStoredRemotePassword(std::string_view value);

// True when the password matches the stored value. With no password set only an empty password
// matches; a value that is neither empty nor a well-formed hash matches nothing.
bool VerifyRemotePassword(std::string_view stored, std::string_view password);

// Message 0x101C as a server takes it: the new password and the one held now (two texts). The
// stored value changes only when the old password matches it; false, with nothing changed, when
// it does not or the payload is short.
bool ApplyRemotePasswordRequest(CMessage& message, std::string& stored);

// Proof of a password without sending it: the stored value's scheme, iterations and salt
// ("pbkdf2-sha256$<iterations>$<salt>", empty when no password is set) let the other end derive
// the same key from the password it was told; the proof is that key's HMAC-SHA256 (hex) over a
// challenge text that only serves once.
std::string RemotePasswordParameters(std::string_view stored);
// The proof of the password for the parameters and challenge; empty when the password cannot
// match (a password given where none is set, or parameters that are no stored form).
std::string ProveRemotePassword(std::string_view parameters, std::string_view password,
                                std::string_view challenge);
// True when the proof was made with the stored value's password.
bool CheckRemotePasswordProof(std::string_view stored, std::string_view challenge,
                              std::string_view proof);
