#pragma once

#include <optional>
#include <string>
#include <string_view>

// Keeps a secret that the server has to hand on as typed later (the appliance login's password,
// which the appliance asks for at every connection, so it can't be hashed) unreadable in the
// settings files: it is sealed with AES-256-GCM under a random key of the data folder's own.
// The key lies in a file of its own beside the settings ("Config/Secrets.key": 64 hex digits),
// made the first time a secret is sealed and readable by its owner only, so that a settings file
// copied, attached to a report or opened in an editor gives nothing away; the settings files
// stay owner-only as well. The file server never serves the Config folder.
//
// Sealed form: "sealed:v1:<nonce, 24 hex digits>:<cipher text and 16-byte tag, hex>". The
// context (the setting's key) is bound into the tag: a sealed value moved to another setting
// no longer opens. Any thread: the sealer holds nothing but the key file's path.
class CSecretSealer {
public:
    static constexpr std::string_view kPrefix = "sealed:v1:";
    static constexpr std::string_view kKeyFileName = "Config/Secrets.key";

    explicit CSecretSealer(std::string keyPath);

    // The key file of a data folder (the folder's path, with or without its final "/").
    static std::string KeyPathIn(const std::string& dataFolder);
    // True when the value is in the sealed form, however damaged; anything else is a value an
    // older release wrote in the clear.
    static bool IsSealed(std::string_view value);

    // The sealed form of the secret; nothing when the key can neither be read nor made (the
    // secret must then not be stored at all).
    std::optional<std::string> Seal(std::string_view secret, std::string_view context) const;
    // The secret; nothing when the value is not in the sealed form, the key file is missing or
    // holds another key, or the value or its context was altered.
    std::optional<std::string> Open(std::string_view sealed, std::string_view context) const;

    const std::string& GetKeyPath() const { return m_keyPath; }

private:
    std::string m_keyPath;
};
