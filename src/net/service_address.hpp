#pragma once
// Where the maker's web service may be reached: https on any host, or plain http only on this
// machine (a local test server). The page applies the same rule to its "zorv.domain" setting.
#include <string_view>

namespace zorv::net {

/** "https://host[:port]", or "http://" on 127.0.0.1, localhost or [::1]; nothing after the port. */
bool is_allowed_service_base(std::string_view base);

/** An allowed base followed by a path that begins with "/"; no user name or password. */
bool is_allowed_service_url(std::string_view url);

/** Whether the address is plain http (and so, when allowed, on this machine). */
bool is_plain_http(std::string_view url);

}  // namespace zorv::net
