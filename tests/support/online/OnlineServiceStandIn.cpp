/*
 * Plays a scripted web service on loopback, over plain HTTP and over TLS with differing
 * certificates. An acceptor thread polls the listening sockets and gives each connection a thread
 * of its own, which parses requests, records them and sends the answer scripted for the path. The
 * scripts, the recorded requests, the open sockets and the stop and release flags are shared under
 * one mutex, and a condition variable wakes answers that are delayed or held. Shutting down sets
 * the stop flag, breaks the open sockets, wakes the acceptor through a pipe and then joins the
 * threads.
 */
#include "tests/support/online/OnlineServiceStandIn.h"

#include "tests/support/online/StandInCertificates.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {

constexpr size_t kReadChunk = 64 * 1024;

// The casts matter: std::tolower is undefined for a negative char, which a byte above 127 can be.
bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// '7' gives 7 and 'b' or 'B' gives 11; -1 marks a character that is no hexadecimal digit, which
// DecodeFormText tests for.
int HexValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    const int lower = std::tolower(static_cast<unsigned char>(digit));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// A TLS context that shows the identity; null for plain HTTP.
SSL_CTX* MakeContext(const StandInCertificates::Identity& identity) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) {
        throw std::runtime_error("stand-in: no TLS context");
    }
    BIO* certificateBio =
        BIO_new_mem_buf(identity.certificate.data(), static_cast<int>(identity.certificate.size()));
    BIO* keyBio = BIO_new_mem_buf(identity.key.data(), static_cast<int>(identity.key.size()));
    X509* certificate = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    const bool ok = certificate != nullptr && key != nullptr &&
                    SSL_CTX_use_certificate(context, certificate) == 1 &&
                    SSL_CTX_use_PrivateKey(context, key) == 1;
    // The context took its own references to the certificate and key, so these are released on
    // success as well as failure; the free functions accept null.
    X509_free(certificate);
    EVP_PKEY_free(key);
    BIO_free(certificateBio);
    BIO_free(keyBio);
    if (!ok) {
        SSL_CTX_free(context);
        throw std::runtime_error("stand-in: the certificate does not load");
    }
    return context;
}

}  // namespace

// One listening port and the identity it shows. A null context marks plain HTTP: Url picks the
// scheme by it, and Accept decides by it whether a connection gets an SSL object.
struct OnlineServiceStandIn::Listener {
    Endpoint endpoint = Endpoint::Http;
    int socket = -1;
    int port = 0;
    SSL_CTX* context = nullptr;

    ~Listener() {
        if (socket >= 0) {
            ::close(socket);
        }
        SSL_CTX_free(context);
    }
};

// One accepted client, kept alive by its serving thread. Reading and writing go through TLS when
// ssl is set and straight to the socket otherwise, so the request loop and Answer need not know
// which it is.
struct OnlineServiceStandIn::Connection {
    int socket = -1;
    SSL* ssl = nullptr;
    std::string pending;  // read beyond the request being parsed

    ~Connection() {
        SSL_free(ssl);
        ::close(socket);
    }

    // Appends what arrives; false at the end of the connection.
    bool ReadMore() {
        char buffer[kReadChunk];
        const long got = ssl != nullptr ? SSL_read(ssl, buffer, sizeof buffer)
                                        : ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return false;
        }
        pending.append(buffer, static_cast<size_t>(got));
        return true;
    }

    // Sends the whole text, since one call may take only part of it: if 1000 of 2500 bytes went
    // out, the next call starts at offset 1000 with 1500 left. False once the connection fails.
    bool Write(const std::string& text) {
        size_t sent = 0;
        while (sent < text.size()) {
            const long put =
                ssl != nullptr
                    ? SSL_write(ssl, text.data() + sent, static_cast<int>(text.size() - sent))
                    : ::send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (put <= 0) {
                return false;
            }
            sent += static_cast<size_t>(put);
        }
        return true;
    }
};

// The first header of that name, compared without case. An absent header and an empty one both
// give an empty string; HasHeader tells them apart.
std::string OnlineServiceStandIn::Request::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (SameNoCase(key, name)) {
            return value;
        }
    }
    return std::string();
}

bool OnlineServiceStandIn::Request::HasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return SameNoCase(header.first, name); });
}

OnlineServiceStandIn::OnlineServiceStandIn() {
    // TLS writes to a connection the client dropped (a cancelled request) must fail, not end the
    // process: OpenSSL's socket writes cannot ask for MSG_NOSIGNAL.
    ::signal(SIGPIPE, SIG_IGN);
    const StandInCertificates certificates = StandInCertificates::Make();
    std::string folder =
        (std::filesystem::temp_directory_path() / "online-standin-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        throw std::runtime_error("stand-in: no temporary folder");
    }
    m_folder = folder;
    m_authorityFile = m_folder / "authority.pem";
    std::ofstream(m_authorityFile) << certificates.authority;

    const std::pair<Endpoint, const StandInCertificates::Identity*> endpoints[] = {
        {Endpoint::Http, nullptr},
        {Endpoint::Https, &certificates.good},
        {Endpoint::HttpsExpired, &certificates.expired},
        {Endpoint::HttpsOtherName, &certificates.otherName},
        {Endpoint::HttpsUnknownAuthority, &certificates.unknownAuthority},
    };
    for (const auto& [endpoint, identity] : endpoints) {
        auto listener = std::make_unique<Listener>();
        listener->endpoint = endpoint;
        if (identity != nullptr) {
            listener->context = MakeContext(*identity);
        }
        listener->socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener->socket < 0 ||
            ::bind(listener->socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener->socket, 64) != 0 ||
            ::getsockname(listener->socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("stand-in: cannot listen");
        }
        listener->port = ntohs(address.sin_port);
        m_listeners.push_back(std::move(listener));
    }
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        throw std::runtime_error("stand-in: no pipe");
    }
    // Started last: the acceptor reads the listeners and the wake pipe without a lock, which works
    // because neither changes while it runs.
    m_acceptor = std::thread([this] { Accept(); });
}

// The order matters. The stop flag and the shutdowns wake connection threads blocked in a wait or
// a read, the pipe wakes the acceptor, and joining the acceptor first means no further connection
// thread can appear while the rest are joined.
OnlineServiceStandIn::~OnlineServiceStandIn() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_changed.notify_all();
        for (const int socket : m_openSockets) {
            ::shutdown(socket, SHUT_RDWR);
        }
    }
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
    m_acceptor.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        // Taken out under the lock but joined without it, since Serve needs the mutex to remove
        // its socket before it ends.
        threads.swap(m_connectionThreads);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::string OnlineServiceStandIn::Url(Endpoint endpoint, const std::string& path) const {
    for (const auto& listener : m_listeners) {
        if (listener->endpoint == endpoint) {
            return std::string(listener->context != nullptr ? "https" : "http") +
                   "://127.0.0.1:" + std::to_string(listener->port) + path;
        }
    }
    return std::string();
}

// Replaces an earlier script of the path. Answer copies the script once a request is parsed, so an
// answer under way keeps the old one.
void OnlineServiceStandIn::SetScript(const std::string& path, Script script) {
    std::lock_guard lock(m_mutex);
    m_scripts[path] = std::move(script);
}

void OnlineServiceStandIn::Release() {
    std::lock_guard lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
}

std::vector<OnlineServiceStandIn::Request> OnlineServiceStandIn::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t OnlineServiceStandIn::RequestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

size_t OnlineServiceStandIn::ConnectionCount() const {
    std::lock_guard lock(m_mutex);
    return m_connections;
}

// Splits at & and at the first = before decoding, so an encoded separator stays part of its value:
// "a=1%262&b" gives a with "1&2" and b with an empty value. Empty text gives no fields, while an
// empty part, as between two ampersands, gives a pair of empty strings.
std::vector<std::pair<std::string, std::string>> OnlineServiceStandIn::DecodeForm(
    const std::string& text) {
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string part = text.substr(start, end - start);
        const size_t equals = part.find('=');
        if (equals == std::string::npos) {
            fields.emplace_back(DecodeFormText(part), std::string());
        } else {
            fields.emplace_back(DecodeFormText(part.substr(0, equals)),
                                DecodeFormText(part.substr(equals + 1)));
        }
        start = end + 1;
    }
    return fields;
}

// Turns + into a space and %XX into its byte: "%41+b" becomes "A b", from 4 * 16 + 1 = 65. A
// percent sign without two hexadecimal digits after it is kept as it stands.
std::string OnlineServiceStandIn::DecodeFormText(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// Runs on the acceptor thread. The listeners come first in the watched list, in the order of
// m_listeners, so one index serves both; the wake pipe is last.
void OnlineServiceStandIn::Accept() {
    std::vector<pollfd> watched;
    for (const auto& listener : m_listeners) {
        watched.push_back({listener->socket, POLLIN, 0});
    }
    watched.push_back({m_wake[0], POLLIN, 0});
    for (;;) {
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            continue;
        }
        if (watched.back().revents != 0) {
            return;
        }
        for (size_t i = 0; i < m_listeners.size(); ++i) {
            if (watched[i].revents == 0) {
                continue;
            }
            const int socket = ::accept4(m_listeners[i]->socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0) {
                continue;
            }
            auto connection = std::make_shared<Connection>();
            connection->socket = socket;
            if (m_listeners[i]->context != nullptr) {
                connection->ssl = SSL_new(m_listeners[i]->context);
                // The handshake is left to Serve, so a client that stalls in it holds up its own
                // thread and not the acceptor.
                SSL_set_fd(connection->ssl, socket);
            }
            // The stop check and the registration share one lock with the destructor: a socket is
            // either in m_openSockets before the shutdowns run or is not served at all.
            std::lock_guard lock(m_mutex);
            if (m_stop) {
                return;
            }
            ++m_connections;
            m_openSockets.insert(socket);
            m_connectionThreads.emplace_back([this, endpoint = m_listeners[i]->endpoint,
                                              connection] { Serve(endpoint, connection); });
        }
    }
}

// Handles one connection until it ends: the handshake, then one request per turn of the loop.
// Bytes read past the current request stay in pending, so a following request that arrived in the
// same read is found there.
void OnlineServiceStandIn::Serve(Endpoint endpoint, std::shared_ptr<Connection> connection) {
    const bool ready = connection->ssl == nullptr || SSL_accept(connection->ssl) == 1;
    ERR_clear_error();
    for (bool open = ready; open;) {
        size_t headEnd = std::string::npos;
        while ((headEnd = connection->pending.find("\r\n\r\n")) == std::string::npos) {
            if (!connection->ReadMore()) {
                open = false;
                break;
            }
        }
        if (!open) {
            break;
        }
        const std::string head = connection->pending.substr(0, headEnd);
        connection->pending.erase(0, headEnd + 4);

        Request request;
        request.endpoint = endpoint;
        size_t lineEnd = head.find("\r\n");
        const std::string line = head.substr(0, lineEnd);
        // "GET /a?b=1 HTTP/1.1" gives the method "GET", the path "/a" and the query "b=1"; a
        // target without a question mark is all path.
        const size_t space = line.find(' ');
        const size_t secondSpace = line.find(' ', space + 1);
        request.method = line.substr(0, space);
        const std::string target = line.substr(space + 1, secondSpace - space - 1);
        const size_t question = target.find('?');
        request.path = target.substr(0, question);
        request.query = question == std::string::npos ? std::string() : target.substr(question + 1);
        while (lineEnd != std::string::npos) {
            const size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            // For the last header lineEnd is npos, so the count is too large and substr stops at
            // the end of head; the loop then ends.
            const std::string header = head.substr(start, lineEnd - start);
            const size_t colon = header.find(':');
            if (colon != std::string::npos) {
                request.headers.emplace_back(header.substr(0, colon),
                                             Trim(header.substr(colon + 1)));
            }
        }
        // A missing header reads as an empty string, which strtoul turns into 0: no body.
        const size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
        while (connection->pending.size() < length) {
            if (!connection->ReadMore()) {
                open = false;
                break;
            }
        }
        if (!open) {
            break;
        }
        request.body = connection->pending.substr(0, length);
        connection->pending.erase(0, length);
        {
            // Recorded before the answer, so a test can see a request whose answer is still held
            // or delayed.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        open = Answer(*connection, request) && !SameNoCase(request.Header("Connection"), "close");
    }
    // Removed before the connection's last owner closes the socket, so the destructor does not
    // shut down a number the system has since given to another socket.
    std::lock_guard lock(m_mutex);
    m_openSockets.erase(connection->socket);
}

// Waits as the script asks, first the delay and then the hold, and sends the answer. False means
// the connection is to be closed: the server is stopping, the script wants no answer or the write
// failed.
bool OnlineServiceStandIn::Answer(Connection& connection, const Request& request) {
    Script script;
    {
        std::unique_lock lock(m_mutex);
        const auto found = m_scripts.find(request.path);
        if (found != m_scripts.end()) {
            script = found->second;
        } else {
            script.status = 404;
            script.body = "not here";
        }
        if (script.delayMs > 0) {
            // The wait gives up the mutex, so other connections go on meanwhile, and a stop ends
            // it early.
            m_changed.wait_for(lock, std::chrono::milliseconds(script.delayMs),
                               [this] { return m_stop; });
        }
        if (script.held) {
            m_changed.wait(lock, [this] { return m_released || m_stop; });
        }
        if (m_stop) {
            return false;
        }
    }
    if (script.closeWithoutAnswer) {
        return false;
    }
    // The length comes from the body itself, so the client can tell where the answer ends on a
    // connection that stays open.
    std::string answer = "HTTP/1.1 " + std::to_string(script.status) + " " + Reason(script.status) +
                         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                         std::to_string(script.body.size()) + "\r\n";
    for (const std::string& header : script.headers) {
        answer += header + "\r\n";
    }
    answer += "\r\n" + script.body;
    return connection.Write(answer);
}
