#pragma once

#include <string>

// The certificates the online-service stand-in serves, made at start with libcrypto (P-256 keys,
// SHA-256 signatures): a test authority, and four server identities for 127.0.0.1 and
// localhost (but the one for another name): good, expired, named for another host, and signed
// by an authority no client trusts. PEM texts throughout.
struct StandInCertificates {
    struct Identity {
        std::string certificate;
        std::string key;
    };

    // The authority the clients of a test trust (through TRAMOX_CA_FILE).
    std::string authority;
    Identity good;
    Identity expired;
    Identity otherName;
    Identity unknownAuthority;

    // Throws std::runtime_error when libcrypto fails.
    static StandInCertificates Make();
};
