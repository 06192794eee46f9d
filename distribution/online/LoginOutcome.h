#pragma once

// What the latest login answer says of the account.
enum class LoginOutcome {
    // "LoggedIn" non-zero.
    kLoggedIn,
    // Refused with the failure "NOTANORGANIZATION": the account is a person's, not an
    // organisation's.
    kNotAnOrganisation,
    // Refused, for any other reason or none.
    kRefused,
    // An answer without "LoggedIn": not the login page's answer.
    kNoLoginState,
    // No answer: the request did not start or failed.
    kNoAnswer,
};
