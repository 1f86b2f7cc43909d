#pragma once
// libcurl, opened with the first request instead of linked into the executable: it brings some
// thirty libraries (TLS, Kerberos, LDAP, SSH, ...) that took about 5 ms of every start, and a
// run without network use never needs them. The code that talks HTTP includes this header in
// place of <curl/curl.h>, and the curl names it uses then call through a table looked up once.
#define CURL_DISABLE_TYPECHECK  // curl_easy_setopt stays a plain function, so it can be redirected
#include <curl/curl.h>

#include <string>

namespace pl::net {

#define PL_CURL_FUNCTIONS(X)                                                                          \
  X(curl_global_init) X(curl_easy_init) X(curl_easy_setopt) X(curl_easy_perform) X(curl_easy_getinfo) \
  X(curl_easy_cleanup) X(curl_easy_reset) X(curl_easy_strerror) X(curl_slist_append) X(curl_slist_free_all)

struct CurlLib {
#define PL_CURL_POINTER(name) decltype(&::name) name = nullptr;
  PL_CURL_FUNCTIONS(PL_CURL_POINTER)
#undef PL_CURL_POINTER
  std::string missing;  // why libcurl cannot be used; empty once it is loaded (and initialised)
};

// Loads libcurl and runs curl_global_init once (thread-safe); logs once if it cannot.
const CurlLib& curlLib();
// Whether requests can be made at all.
inline bool curlReady() { return curlLib().missing.empty(); }

}  // namespace pl::net

#ifndef PL_CURL_LOADER
// curl.h defines these two as macros of its own (for its type checks); ours replace them.
#undef curl_easy_setopt
#undef curl_easy_getinfo
#define curl_global_init (::pl::net::curlLib().curl_global_init)
#define curl_easy_init (::pl::net::curlLib().curl_easy_init)
#define curl_easy_setopt (::pl::net::curlLib().curl_easy_setopt)
#define curl_easy_perform (::pl::net::curlLib().curl_easy_perform)
#define curl_easy_getinfo (::pl::net::curlLib().curl_easy_getinfo)
#define curl_easy_cleanup (::pl::net::curlLib().curl_easy_cleanup)
#define curl_easy_reset (::pl::net::curlLib().curl_easy_reset)
#define curl_easy_strerror (::pl::net::curlLib().curl_easy_strerror)
#define curl_slist_append (::pl::net::curlLib().curl_slist_append)
#define curl_slist_free_all (::pl::net::curlLib().curl_slist_free_all)
#endif
