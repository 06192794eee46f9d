/*
 * Keeps texts in UTF-8 by returning them unchanged both ways, and gives the base the two-byte
 * UTF-8 form of the separator to match.
 */
#include "feeds/vandrel/OutputStreamKDSFeed.h"

#include <utility>

COutputStreamKDSFeed::COutputStreamKDSFeed(CBaseModule& owner, std::string firstName,
                                           std::string secondName, int32_t port)
    : COutputStreamVDFeed(owner, std::move(firstName), std::move(secondName), port, "\xC2\xA6") {}

std::string COutputStreamKDSFeed::EncodeText(const std::string& text) const {
    return text;
}

std::string COutputStreamKDSFeed::DecodeText(const std::string& text) const {
    return text;
}
