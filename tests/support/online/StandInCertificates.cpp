/*
 * Builds a small set of certificates in memory: two self-signed authorities, then four server
 * identities that each get a fresh key and leave as PEM text. Issue makes every certificate,
 * filling the fields in an order its later steps rely on and signing last; extensions go through
 * AddExtension and texts through PemOf. Only the first authority's certificate is handed out, and
 * neither authority's private key. A failure seen by Check throws, and the unique_ptr owners then
 * free what was built so far.
 */
#include "tests/support/online/StandInCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

constexpr long kDaySeconds = 24 * 60 * 60;

void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("stand-in certificates: ") + what);
    }
}

Key NewKey() {
    Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    Check(key != nullptr, "no key");
    return key;
}

// The context lets libcrypto derive a value from the two certificates: "hash" reads the
// certificate's own public key and "keyid" the issuer's key identifier, so both must be in place
// before the call. X509_add_ext stores a copy, hence the free at the end.
void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Check(extension != nullptr, "bad extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

struct Validity {
    long fromSeconds;  // from now
    long untilSeconds;
};

// Issued by the issuer (itself when null) with the issuer's key; an authority when names is null,
// else a server certificate for the subject-alternative names.
Certificate Issue(EVP_PKEY* key, const char* commonName, const char* names, X509* issuer,
                  EVP_PKEY* issuerKey, Validity validity) {
    // Shared by all calls: a first complete Make uses 1 to 6 and the next one starts at 7, so
    // certificates of the same issuer name differ in their serial.
    static long serial = 1;
    Certificate certificate(X509_new(), &X509_free);
    Check(certificate != nullptr, "no certificate");
    X509* made = certificate.get();
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(made, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(made), serial++);
    X509_gmtime_adj(X509_getm_notBefore(made), validity.fromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(made), validity.untilSeconds);
    X509_set_pubkey(made, key);
    X509_NAME* subject = X509_get_subject_name(made);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A self-signed certificate takes its own subject as issuer, so the subject has to be filled
    // in before this.
    X509* signer = issuer != nullptr ? issuer : made;
    X509_set_issuer_name(made, X509_get_subject_name(signer));
    if (names == nullptr) {
        AddExtension(made, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(made, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        AddExtension(made, signer, NID_subject_key_identifier, "hash");
    } else {
        AddExtension(made, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(made, signer, NID_ext_key_usage, "serverAuth");
        AddExtension(made, signer, NID_subject_alt_name, names);
        AddExtension(made, signer, NID_authority_key_identifier, "keyid");
    }
    // Signed last, because the signature covers all the fields above. X509_sign returns the
    // signature's size, and 0 on failure.
    Check(X509_sign(made, issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0, "not signed");
    return certificate;
}

// The PEM text a writer puts into a memory BIO.
template <typename Write>
std::string PemOf(Write write) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    Check(bio != nullptr && write(bio.get()) == 1, "no PEM");
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    // The data pointer leads into the BIO's own buffer, so the text is copied before bio frees it.
    return std::string(data, static_cast<size_t>(length));
}

std::string Pem(X509* certificate) {
    return PemOf([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate); });
}

std::string Pem(EVP_PKEY* key) {
    return PemOf([&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    });
}

}  // namespace

StandInCertificates StandInCertificates::Make() {
    constexpr const char* kLoopbackNames = "DNS:localhost,IP:127.0.0.1";
    constexpr Validity kCurrent{-kDaySeconds, 30 * kDaySeconds};

    Key authorityKey = NewKey();
    Certificate authority = Issue(authorityKey.get(), "Tramox Test Authority", nullptr, nullptr,
                                  nullptr, {-kDaySeconds, 365 * kDaySeconds});
    Key strangerKey = NewKey();
    Certificate stranger = Issue(strangerKey.get(), "Unknown Test Authority", nullptr, nullptr,
                                 nullptr, {-kDaySeconds, 365 * kDaySeconds});

    const auto identity = [&](const char* names, X509* issuer, EVP_PKEY* issuerKey,
                              Validity validity) {
        Key key = NewKey();
        // The common name repeats the first alternative name (after its "DNS:" or "IP:").
        const std::string first(names, std::strcspn(names, ","));
        const std::string commonName = first.substr(first.find(':') + 1);
        Certificate certificate =
            Issue(key.get(), commonName.c_str(), names, issuer, issuerKey, validity);
        return Identity{Pem(certificate.get()), Pem(key.get())};
    };

    StandInCertificates made;
    made.authority = Pem(authority.get());
    made.good = identity(kLoopbackNames, authority.get(), authorityKey.get(), kCurrent);
    // Valid from ten days ago until yesterday, with the right names and the known authority, so
    // the date alone is the reason to refuse it.
    made.expired = identity(kLoopbackNames, authority.get(), authorityKey.get(),
                            {-10 * kDaySeconds, -kDaySeconds});
    made.otherName =
        identity("DNS:other.example.org", authority.get(), authorityKey.get(), kCurrent);
    made.unknownAuthority = identity(kLoopbackNames, stranger.get(), strangerKey.get(), kCurrent);
    return made;
}
