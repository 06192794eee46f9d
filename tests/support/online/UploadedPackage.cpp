/*
 * Turns the upload field of a recorded request back into a package table. The form text is split
 * into fields, the field's value goes through PackageCodec, and PackageReader reads the resulting
 * bytes. Each step needs the result of the one before, so the first failure ends the work with
 * nullopt.
 */
#include "tests/support/online/UploadedPackage.h"

#include "distribution/upload/PackageCodec.h"

#include <algorithm>

namespace {

const std::string kField = "uploadData";

// With duplicate fields the first one wins. A field with an empty value still counts as found, so
// the caller then does not go on to the query.
std::optional<std::string> FindField(const std::string& form) {
    const auto fields = OnlineServiceStandIn::DecodeForm(form);
    const auto found = std::find_if(fields.begin(), fields.end(),
                                    [](const auto& field) { return field.first == kField; });
    if (found == fields.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace

std::optional<PackageTable> DecodeUploadedPackage(const OnlineServiceStandIn::Request& request,
                                                  std::string* error) {
    auto text = FindField(request.body);
    if (!text) {
        text = FindField(request.query);
    }
    if (!text) {
        if (error != nullptr) {
            *error = "no field \"" + kField + "\"";
        }
        return std::nullopt;
    }
    const auto stream = PackageCodec::DecodePackage(*text, error);
    if (!stream) {
        return std::nullopt;
    }
    PackageReadFailure failure;
    auto table = PackageReader::Read(stream->data(), stream->size(), &failure);
    if (!table && error != nullptr) {
        *error = "at byte " + std::to_string(failure.offset) + ": expected " + failure.expected;
    }
    return table;
}
