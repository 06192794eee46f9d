#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The cipher key and the text alphabet of the results upload package. The online service reads
// the package with the same two, so the writer, our own reader and the loopback stand-in take
// them from here and nowhere else. With the key inside the program the cipher hides nothing from
// whoever holds the program: what protects the package (and the password in it) on its way is
// TLS. Neither is ever logged.
struct PackageSecrets {
    // The AES-128 key as four 32-bit words, each laid out little-endian, first word first.
    std::array<uint32_t, 4> keyWords;
    // 64 distinct characters; the symbol of the six-bit value v is alphabet[63 - v]. Only
    // letters, digits, "-" and "_": the form encoder keeps them as they are and HTML shows them
    // literally, so the text travels unchanged in a form field and in a page.
    std::string_view alphabet;
};

inline constexpr PackageSecrets kPackageSecrets{
    {0x3D65D73Fu, 0xBEE61528u, 0xF1F5E020u, 0x66E6055Du},
    "8DAVq6mYXSyvWhFZ3bc-7QRuzLU0tg4oPEkeTjipw1xJ9nrOa2NGdf5CHlMs_KIB",
};
