#pragma once

#include <cstddef>
#include <string>

// Memory for the large texts and indexes of XML documents. A race file widens into ten megabytes
// or more of fresh memory; on a virtual machine the first touch of each small page costs as much
// as copying it many times over, so a buffer of several megabytes asks for large pages before
// anything is written into it.

// Asks that the whole large pages inside the range be backed by large pages when first touched.
// Only a hint: small buffers, and systems without the facility, are left as they are.
void AdviseLargeBuffer(void* data, size_t bytes);

// An empty text with room for `capacity` units, advised as above.
std::u16string ReserveLargeText(size_t capacity);
