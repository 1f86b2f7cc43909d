// The JSON record mapper with every configuration record type: arbitrary text is read or
// refused, and whatever is read writes back to text that reads as the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/data/JsonMapper.h"
#include "state/ConfigRecords.h"

namespace {

template <class T>
void roundTrip(std::string_view text) {
  T rec{};
  if (!pl::json::tryParse(text, rec, "fuzz")) return;
  const std::string written = pl::json::write(rec);
  T again{};
  if (!pl::json::tryParse(written, again, "fuzz written") || !(again == rec)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    pl::log::setCapture(true);
    return true;
  }();
  (void)quiet;
  pl::log::clearCaptured();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  roundTrip<AdUnitIds>(text);
  roundTrip<dataMap>(text);
  roundTrip<listDataMap>(text);
  roundTrip<dataFire>(text);
  roundTrip<dataCoinBomus>(text);
  roundTrip<bonus_point>(text);
  roundTrip<DataSpin>(text);
  roundTrip<listDataSpin>(text);
  return 0;
}
