// The table-view messages a client reads from the server: the column block, the
// full view and the added, modified and removed rows, in any order and any
// damage, and data blocks read from files. Nothing reads outside the message;
// every visible row is a row of the view; what a view holds, written and read
// into a second view, writes the same bytes.
#include "core/comm/Datablock.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewObserver.h"
#include "core/foundation/FileHandle.h"
#include "core/foundation/VxBuffer.h"
#include "tests/fuzz/FuzzTarget.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The loop takes a byte modulo kKindCount, so every byte picks a kind, and the seeds store these
// values as they are. A changed order gives existing inputs another meaning.
enum Kind : uint8_t {
  kColumns,
  kFull,
  kAdded,
  kModified,
  kRemoved,
  kDatablock,
  kKindCount
};

// Reads every cell of every visible row as a list would paint it.
class PaintingObserver : public CVxViewObserver {
public:
  // Runs inside the view's change notification, so the rows must be readable at that moment.
  // Removed rows are painted only for kRowsRemoved, the one kind for which they are looked at
  // here.
  void OnViewRowsChanged(int32_t kind, CVxView *view) override {
    for (const CVxViewRow *row : view->GetVisibleRows()) {
      Paint(*row);
    }
    if (kind == kRowsRemoved) {
      for (const CVxViewRow *row : view->GetRemovedRows()) {
        Paint(*row);
      }
    }
  }

private:
  // All three getters are called on every cell whatever its column type, so each must cope with a
  // cell that holds something else.
  void Paint(const CVxViewRow &row) {
    for (size_t i = 0; i < row.GetCellCount(); ++i) {
      const CVxViewCell *cell = row.GetCell(static_cast<int32_t>(i));
      m_sum += cell->GetText().size() + cell->GetDWord() +
               static_cast<uint64_t>(cell->GetInt64());
    }
  }

  // Gives the reads a result to go into. The sum is unsigned, so negative or large cell values
  // wrap without undefined behaviour.
  uint64_t m_sum = 0;
};

CVxBuffer Received(const std::string &bytes) {
  CVxBuffer buffer(64);
  // The size is set before the copy, because the payload can be far longer than the 64 the buffer
  // starts with.
  buffer.SetSize(static_cast<uint32_t>(bytes.size()));
  // An empty string leaves nothing to copy, and memcpy must not be given a null pointer even for
  // zero bytes.
  if (!bytes.empty()) {
    std::memcpy(buffer.GetData(), bytes.data(), bytes.size());
  }
  buffer.Rewind();
  return buffer;
}

std::string Written(const CVxBuffer &buffer) {
  // The length is passed explicitly, so zero bytes inside the content are kept.
  return std::string(reinterpret_cast<const char *>(buffer.GetData()),
                     buffer.GetLength());
}

void CheckVisibleRows(const CVxView &view) {
  for (const CVxViewRow *row : view.GetVisibleRows()) {
    FUZZ_CHECK(row != nullptr);
    // Group rows are held to this as well: a row keeps one cell per column even after a message
    // has replaced the columns.
    FUZZ_CHECK(row->GetCellCount() == view.GetColumnCount());
    if (!row->IsGroupRow()) {
      // Compares pointers, so two visible rows with the same id fail here: the lookup can return
      // only one of them. Group rows are left out of the lookup.
      FUZZ_CHECK(view.FindRow(row->GetId()) == row);
    }
  }
}

// The view's columns and rows, read into a second view, write the same bytes.
void CheckRoundTrip(CVxView &view) {
  CVxBuffer columns(64);
  // The flag gives the direction: false writes the view into the buffer, true reads the buffer
  // into the view.
  view.SerializeColumns(columns, false);
  CVxBuffer rows(64);
  view.Serialize(rows, false);
  // The copy gets the source's grouping, so that both views write their rows under the same
  // setting.
  CVxView copy("copy", 1, false, CParameters(), view.GetGrouping());
  PaintingObserver observer;
  observer.AttachView(&copy);
  CVxBuffer columnsIn = Received(Written(columns));
  // The columns go in first, since the cells in a row message carry no types of their own and can
  // only be read by the columns.
  copy.SerializeColumns(columnsIn, true);
  // Stricter than the fuzz loop, where a damaged message may fail: what a view wrote itself must
  // read back in full.
  FUZZ_CHECK(!columnsIn.Failed());
  CVxBuffer rowsIn = Received(Written(rows));
  copy.Serialize(rowsIn, true);
  FUZZ_CHECK(!rowsIn.Failed());
  CVxBuffer again(64);
  copy.Serialize(again, false);
  // Compares the copy's bytes with the first writing, not with the fuzzed messages, which may have
  // been refused or changed rows piecemeal.
  FUZZ_CHECK(Written(again) == Written(rows));
}

// Asks for up to 15 bytes more than the file holds and expects the true count back: 10 bytes with
// an extra of 5 request 15 and must return 10.
void ReadDatablock(const std::string &bytes, uint8_t extra) {
  const int fd = memfd_create("datablock", 0);
  // Without a memory file there is nothing to test, so the input is passed over and not counted as
  // a failure.
  if (fd < 0) {
    return;
  }
  CFileHandle file(fd);
  // The write leaves the offset at the end, so it is set back to 0 for the read. A short write
  // would make the size check below meaningless.
  if (write(fd, bytes.data(), bytes.size()) !=
          static_cast<ssize_t>(bytes.size()) ||
      lseek(fd, 0, SEEK_SET) != 0) {
    return;
  }
  CDatablock block(CDatablock::kStep);
  const int read =
      block.ReadFromFile(file, static_cast<uint32_t>(bytes.size()) + extra);
  FUZZ_CHECK(read == static_cast<int>(bytes.size()));
  FUZZ_CHECK(Written(block) == bytes);
}

} // namespace

std::vector<std::string> MakeFuzzSeeds() {
  // Lays out one step for the fuzz loop: kind, low length byte, high length byte, payload. A
  // payload of 300 bytes (0x012C) gets 2C 01; one above 65535 would not fit the two bytes.
  auto record = [](Kind kind, const CVxBuffer &payload) {
    const std::string bytes = Written(payload);
    std::string out(1, static_cast<char>(kind));
    out += static_cast<char>(bytes.size() & 0xFF);
    out += static_cast<char>(bytes.size() >> 8);
    return out + bytes;
  };
  CVxBuffer columns(64);
  columns.PutInt32(1).PutUInt8(0).PutString("lgLabel_Competitor_Columns");
  // Must equal the number of columns the loop below writes, here one for each type from 0 to 9.
  columns.PutInt32(10);
  for (uint8_t type = 0; type < 10; ++type) {
    columns.PutInt32(type).PutUInt8(0).PutUInt8(type).PutString("");
    columns.PutString(type == 3 ? "lgHeader_Name"
                                : "lgHeader_C" + std::to_string(type));
    columns.PutInt32(60).PutUInt8(1).PutUInt8(1);
  }
  // Each row writes its cells in the order of the ten columns above, so a change to the column
  // types needs the same change here.
  auto rows = [](std::initializer_list<int32_t> ids, const char *name) {
    CVxBuffer buffer(64);
    buffer.PutInt32(2)
        .PutInt32(1)
        .PutString("A")
        .PutString("A")
        .PutInt32(2)
        .PutString("B")
        .PutString("B");
    buffer.PutInt32(static_cast<int32_t>(ids.size()));
    for (const int32_t id : ids) {
      // The second number is 2 for every id used below, as they are all odd; it matches the second
      // of the two entries written at the start.
      buffer.PutInt32(id).PutInt32(1 + id % 2).PutUInt16(0xFFFF).PutInt32(0);
      buffer.PutUInt32(id).PutUInt8(1).PutString("dw");
      buffer.PutInt32(-id).PutUInt8(0).PutString("-1");
      buffer.PutDouble(id * 0.5).PutUInt8(0).PutString("0.5");
      buffer.PutString(name).PutUInt8(3);
      buffer.PutInt64(id * 1000000LL).PutUInt8(0).PutString("1.000");
      buffer.PutInt64(0)
          .PutInt64(id)
          .PutUInt8(1)
          .PutUInt8(0)
          .PutUInt8(3)
          .PutUInt8(0)
          .PutString("0.000");
      buffer.PutInt64(1500000).PutUInt8(0).PutString("+1.500");
      buffer.PutUInt32(20260101).PutUInt8(0).PutString("1.1.2026");
      buffer.PutUInt32(1797249600).PutUInt8(0).PutString("12:00");
      buffer.PutInt32(2).PutUInt8(0).PutUInt32(id).PutUInt32(99).PutString(
          "1, 99");
    }
    return buffer;
  };
  // Sets bits 0 and 1 only, so this seed runs with grouping 1 and without the sort and filter
  // step.
  const std::string flags(1, '\x03');
  // The steps build on each other: columns, then rows 3, 5 and 7, then 9. The modified message
  // holds one known row (5) and one new one (11), and the last removes row 3.
  return {flags + record(kColumns, columns) +
              record(kFull, rows({3, 5, 7}, "Anna")) +
              record(kAdded, rows({9}, "Bob")) +
              record(kModified, rows({5, 11}, "Cara")) +
              record(kRemoved, rows({3}, "Anna")),
          std::string(1, '\0') + record(kDatablock, rows({1}, "x"))};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzInput input(data, size);
  // One byte drives all options, and some bits serve twice. 0x45 sets the view's flag (bit 0),
  // grouping 0, sort and filter on (bit 2), a filter argument of 1 (bits 6 and 7) and 4 extra
  // bytes for a data block (bits 4 to 7).
  const uint8_t flags = input.Byte();
  CVxView view("lgView_Results", 0, (flags & 1) != 0, CParameters(),
               (flags >> 1) & 1);
  PaintingObserver observer;
  observer.AttachView(&view);
  while (!input.Empty()) {
    const uint8_t kind = input.Byte() % kKindCount;
    const size_t length =
        input.Byte() | (static_cast<size_t>(input.Byte()) << 8);
    const std::string payload = input.Bytes(length);
    CVxBuffer buffer = Received(payload);
    // Whether the message was accepted is not asked. The checks after the switch must hold for the
    // view in either case.
    switch (kind) {
    case kColumns:
      view.SerializeColumns(buffer, true);
      break;
    case kFull:
      view.Serialize(buffer, true);
      break;
    case kAdded:
      view.ApplyAddedRows(buffer);
      break;
    case kModified:
      view.ApplyModifiedRows(buffer);
      break;
    case kRemoved:
      view.ApplyRemovedRows(buffer);
      break;
    // Takes kDatablock, the one kind left after the modulo. It works on the raw payload and leaves
    // the view alone.
    default:
      ReadDatablock(payload, flags >> 4);
      break;
    }
    CheckVisibleRows(view);
    // A view without columns would make the modulo below divide by zero. The column is looked up
    // anew on each pass, because a column message may have replaced the earlier ones.
    if ((flags & 4) != 0 && view.GetColumnCount() > 0) {
      const CVxColumn *column =
          view.GetColumn(payload.size() % view.GetColumnCount());
      view.SetSortColumn(column->GetKey(), (flags & 8) != 0);
      view.SetFilter({column->GetKey()}, {"A"}, flags >> 6, (flags & 16) != 0);
      CheckVisibleRows(view);
    }
    // The results are dropped: the exports run only to walk the view in its present state, sorted
    // and filtered or not.
    view.ExportJson();
    view.ExportXml();
  }
  if ((flags & 4) != 0) {
    // Checks the rows once more with the filter gone, so the round trip starts from an unfiltered
    // view.
    view.ClearFilter();
    CheckVisibleRows(view);
  }
  CheckRoundTrip(view);
  return 0;
}
