#pragma once

#include <string>
#include <utility>
#include <vector>

// The online-account connection of the results service as the championship upload uses it: a
// login, form posts, and the values of the last answer. Requests run one at a time; each ends
// with one OnRequestDone of the receiver, on the user interface thread, after the answer was
// read.
class IChampionshipUploadConnection {
public:
    // Hears the end of each request.
    class Receiver {
    public:
        virtual ~Receiver() = default;
        virtual void OnRequestDone(bool success) = 0;
    };

    // Name/value fields of a URL-encoded HTTP form, in order.
    using Form = std::vector<std::pair<std::string, std::string>>;

    virtual ~IChampionshipUploadConnection() = default;

    // The receiver is the caller's and outlives every request it starts.
    virtual void SetReceiver(Receiver* receiver) = 0;
    // Starts the login exchange; false when no request could be started (no answer follows).
    virtual bool Login(const std::string& user, const std::string& password) = 0;
    // Posts the form to the address; an address without a web scheme is taken relative to the
    // service's base address. False when no request could be started.
    virtual bool Upload(const std::string& address, const Form& form) = 0;
    // Whether the last login answer reported the account as logged in.
    virtual bool IsLoggedIn() const = 0;
    // The last answer's failure text.
    virtual std::string GetFailure() const = 0;
    // A value of the last answer; empty when it has none.
    virtual std::string GetAnswerValue(const std::string& section,
                                       const std::string& key) const = 0;
    // The service's base address.
    virtual std::string GetServerURL() const = 0;
};
