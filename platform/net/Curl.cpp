// Opens libcurl on first use (see Curl.h).
#include <dlfcn.h>

#define PL_CURL_LOADER  // the table's own names, not the redirected calls
#include "platform/net/Curl.h"
#include "platform/core/Log.h"
#include "platform/core/SharedLibrary.h"

namespace pl::net {

// The static local makes the first caller run the lookup while other threads wait, and the result,
// failure included, stays for the whole process. The library handle is not closed, so the function
// pointers stay valid.
const CurlLib& curlLib() {
  static const CurlLib lib = [] {
    CurlLib c;
    void* h = openSharedLibrary(libs::kCurl, c.missing);
    if (h) {
#define PL_CURL_FIND(name)                                      \
  c.name = reinterpret_cast<decltype(c.name)>(dlsym(h, #name)); \
  if (!c.name && c.missing.empty()) c.missing = std::string("libcurl has no ") + #name;
      // A failed lookup does not end the loop, but missing keeps the first absent name.
      PL_CURL_FUNCTIONS(PL_CURL_FIND)
#undef PL_CURL_FIND
      if (c.missing.empty() && c.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) c.missing = "curl_global_init failed";
    }
    if (!c.missing.empty()) log::error("web: " + c.missing + "; no requests can be made");
    return c;
  }();
  return lib;
}

}  // namespace pl::net
