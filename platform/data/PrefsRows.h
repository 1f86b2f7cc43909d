#pragma once
// The preferences store's rows as they lie in its file: the per-row checksum that catches a
// changed byte the page checks miss, and the scan of a damaged file's leaf pages that gives back
// the rows a broken tree no longer reaches.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>

namespace pl::prefsrows {

using Value = std::variant<std::int32_t, float, std::string>;
using Rows = std::unordered_map<std::string, Value>;

// Stored kind codes. Never renumber: they are in players' files.
constexpr int kKindInt = 1;
constexpr int kKindFloat = 2;
constexpr int kKindString = 3;

int kindCode(const Value& v);
// The checksum stored with each row (column "sum"): FNV-1a over the key, the kind and the value.
std::int64_t checksum(const std::string& key, const Value& v);

struct LeafScan {
  Rows rows;                   // rows whose record reads as a store row and whose checksum holds
  std::size_t pages = 0;       // table pages read
  std::size_t rejected = 0;    // rows that failed their checksum or did not read as a store row
};

// Reads the rows on every page of the store's table in the file at `path` (and the newer copies
// of pages in its "-wal" journal), skipping the pages on the free list, without following the
// file's tree, so rows on pages the tree no longer reaches come back too.
LeafScan scanLeafPages(const std::string& path);

}  // namespace pl::prefsrows
