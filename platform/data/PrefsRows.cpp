#include "platform/data/PrefsRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace pl::prefsrows {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t be(const unsigned char* p, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// A varint at p (at most 9 bytes, not past end); nullopt when it runs off the page.
std::optional<std::uint64_t> varint(const unsigned char*& p, const unsigned char* end) {
  std::uint64_t v = 0;
  for (int i = 0; i < 9; ++i) {
    if (p >= end) return std::nullopt;
    const unsigned char c = *p++;
    if (i == 8) return (v << 8) | c;
    v = (v << 7) | (c & 0x7f);
    if (!(c & 0x80)) return v;
  }
  return v;
}

struct Column {
  enum { Null, Int, Real, Text, Blob } type = Null;
  std::int64_t i = 0;
  double d = 0;
  std::string s;
};

// Parses a record (header of serial types, then the values) in [p, end).
std::optional<std::vector<Column>> record(const unsigned char* p, const unsigned char* end) {
  const unsigned char* start = p;
  const auto headerSize = varint(p, end);
  if (!headerSize || *headerSize > static_cast<std::uint64_t>(end - start)) return std::nullopt;
  const unsigned char* headerEnd = start + *headerSize;
  std::vector<std::uint64_t> types;
  while (p < headerEnd) {
    const auto t = varint(p, headerEnd);
    if (!t) return std::nullopt;
    types.push_back(*t);
  }
  const unsigned char* body = headerEnd;
  std::vector<Column> cols;
  for (std::uint64_t t : types) {
    Column c;
    static const int intBytes[] = {0, 1, 2, 3, 4, 6, 8};
    if (t == 0) {
      c.type = Column::Null;
    } else if (t <= 6) {
      const int n = intBytes[t];
      if (end - body < n) return std::nullopt;
      std::uint64_t u = 0;
      for (int i = 0; i < n; ++i) u = (u << 8) | body[i];
      if (n < 8 && (body[0] & 0x80)) u |= ~std::uint64_t{0} << (8 * n);  // sign-extend
      c.type = Column::Int;
      c.i = static_cast<std::int64_t>(u);
      body += n;
    } else if (t == 7) {
      if (end - body < 8) return std::nullopt;
      std::uint64_t u = 0;
      for (int i = 0; i < 8; ++i) u = (u << 8) | body[i];
      c.type = Column::Real;
      std::memcpy(&c.d, &u, sizeof c.d);
      body += 8;
    } else if (t == 8 || t == 9) {
      c.type = Column::Int;
      c.i = t == 9 ? 1 : 0;
    } else if (t >= 12) {
      const std::uint64_t n = (t - 12) / 2;
      if (static_cast<std::uint64_t>(end - body) < n) return std::nullopt;
      c.type = (t % 2) ? Column::Text : Column::Blob;
      c.s.assign(reinterpret_cast<const char*>(body), static_cast<std::size_t>(n));
      body += n;
    } else {
      return std::nullopt;  // 10 and 11 are reserved
    }
    cols.push_back(std::move(c));
  }
  return cols;
}

// A store row from a record (key, kind, value[, sum]); false when it is not one or its checksum
// fails.
bool storeRow(const std::vector<Column>& cols, std::string& key, Value& value) {
  if (cols.size() < 3 || cols[0].type != Column::Text || cols[1].type != Column::Int) return false;
  key = cols[0].s;
  const Column& v = cols[2];
  switch (cols[1].i) {
    case kKindInt:
      if (v.type != Column::Int || v.i < INT32_MIN || v.i > INT32_MAX) return false;
      value = static_cast<std::int32_t>(v.i);
      break;
    case kKindFloat:
      if (v.type == Column::Real) value = static_cast<float>(v.d);
      else if (v.type == Column::Int) value = static_cast<float>(v.i);
      else return false;
      break;
    case kKindString:
      if (v.type != Column::Text) return false;
      value = v.s;
      break;
    default:
      return false;
  }
  if (cols.size() >= 4 && cols[3].type == Column::Int) return cols[3].i == checksum(key, value);
  return cols.size() == 3 || cols[3].type == Column::Null;  // a row from before checksums
}

}  // namespace

int kindCode(const Value& v) {
  switch (v.index()) {
    case 0: return kKindInt;
    case 1: return kKindFloat;
    default: return kKindString;
  }
}

std::int64_t checksum(const std::string& key, const Value& v) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  mix(key.data(), key.size());
  const unsigned char kind = static_cast<unsigned char>(kindCode(v));
  mix(&kind, 1);
  if (const auto* i = std::get_if<std::int32_t>(&v)) {
    const std::int64_t wide = *i;
    mix(&wide, sizeof wide);
  } else if (const auto* f = std::get_if<float>(&v)) {
    // Stored as a REAL; SQLite keeps NaN as NULL, which reads back as 0.
    const double d = std::isnan(*f) ? 0.0 : static_cast<double>(*f);
    mix(&d, sizeof d);
  } else {
    const auto& s = std::get<std::string>(v);
    mix(s.data(), s.size());
  }
  return static_cast<std::int64_t>(h & 0x7fffffffffffffffull);
}

LeafScan scanLeafPages(const std::string& path) {
  LeafScan out;
  const Bytes file = readAll(path);
  if (file.size() < 100 || std::memcmp(file.data(), "SQLite format 3", 16) != 0) return out;
  std::uint32_t pageSize = be(&file[16], 2);
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || (pageSize & (pageSize - 1))) return out;
  const std::uint32_t usable = pageSize - file[20];

  // Page number -> its newest bytes: the file, then the journal's frames in order.
  std::map<std::uint32_t, const unsigned char*> pages;
  for (std::uint32_t n = 1; static_cast<std::size_t>(n) * pageSize <= file.size(); ++n)
    pages[n] = &file[static_cast<std::size_t>(n - 1) * pageSize];
  const Bytes wal = readAll(path + "-wal");
  if (wal.size() >= 32 && be(&wal[8], 4) == pageSize) {
    for (std::size_t off = 32; off + 24 + pageSize <= wal.size(); off += 24 + pageSize) {
      const std::uint32_t n = be(&wal[off], 4);
      if (n > 0) pages[n] = &wal[off + 24];
    }
  }

  // The free list's pages hold stale rows: leave them out (as far as the list can be read).
  std::set<std::uint32_t> freePages;
  for (std::uint32_t trunk = be(&file[32], 4); trunk && !freePages.count(trunk) && pages.count(trunk);) {
    freePages.insert(trunk);
    const unsigned char* t = pages[trunk];
    const std::uint32_t count = std::min<std::uint32_t>(be(t + 4, 4), (usable - 8) / 4);
    for (std::uint32_t i = 0; i < count; ++i) freePages.insert(be(t + 8 + 4 * i, 4));
    trunk = be(t, 4);
  }

  const std::uint32_t maxLocal = usable - 35;  // index b-tree cells
  for (const auto& [n, page] : pages) {
    if (freePages.count(n)) continue;
    const std::uint32_t hdr = n == 1 ? 100 : 0;
    // The store's table is an index b-tree: its leaf pages (0x0a) and its interior pages (0x02,
    // whose cells carry rows too, after a 4-byte child pointer).
    const bool leaf = page[hdr] == 0x0a;
    if (!leaf && page[hdr] != 0x02) continue;
    ++out.pages;
    const std::uint32_t cellsAt = hdr + (leaf ? 8 : 12);
    const std::uint32_t cells = be(page + hdr + 3, 2);
    for (std::uint32_t c = 0; c < cells; ++c) {
      const std::uint32_t ptrAt = cellsAt + 2 * c;
      if (ptrAt + 2 > usable) break;
      const std::uint32_t cellAt = be(page + ptrAt, 2) + (leaf ? 0 : 4);
      if (cellAt < cellsAt || cellAt >= usable) {
        ++out.rejected;
        continue;
      }
      const unsigned char* p = page + cellAt;
      const unsigned char* end = page + usable;
      const auto payload = varint(p, end);
      // Rows spilling onto overflow pages (long strings) are left to the readable tree.
      if (!payload || *payload > maxLocal || *payload > static_cast<std::uint64_t>(end - p)) {
        ++out.rejected;
        continue;
      }
      const auto cols = record(p, p + *payload);
      std::string key;
      Value value;
      if (!cols || !storeRow(*cols, key, value)) {
        ++out.rejected;
        continue;
      }
      out.rows.emplace(std::move(key), std::move(value));
    }
  }
  return out;
}

}  // namespace pl::prefsrows
