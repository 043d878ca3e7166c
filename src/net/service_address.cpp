/*
 * Judges by its text alone whether an address may be used for the service, without looking up the
 * host. is_allowed_service_url checks the path and hands what precedes it to
 * is_allowed_service_base, which removes the scheme, has split_authority check host and port, and
 * accepts plain http only for a loopback host.
 */
#include "net/service_address.hpp"

#include <string>

#include "core/text.hpp"

namespace zorv::net {
namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kHttp = "http://";

bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool is_port(std::string_view port) {
  // Five digits at most keep the sum within 99999, so it cannot overflow before the range check
  // refuses 0 and 65536.
  if (port.empty() || port.size() > 5) return false;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

/** host[:port] with a name, a dotted address or a bracketed IPv6 address; answers the host. */
bool split_authority(std::string_view authority, std::string_view& host) {
  size_t host_end = 0;
  if (authority.starts_with('[')) {
    host_end = authority.find(']');
    if (host_end == std::string_view::npos) return false;
    for (char c : authority.substr(1, host_end - 1))
      if (!(is_host_char(c) || c == ':')) return false;
    ++host_end;
  } else {
    host_end = authority.find(':');
    if (host_end == std::string_view::npos) host_end = authority.size();
    // "@" and "/" are not host characters, so "user@host" is refused here.
    for (char c : authority.substr(0, host_end))
      if (!is_host_char(c)) return false;
  }
  // For "[::1]:8080" the host is "[::1]", brackets included, and the rest is ":8080".
  host = authority.substr(0, host_end);
  if (host.empty() || host == "[]") return false;
  const std::string_view rest = authority.substr(host_end);
  return rest.empty() || (rest.front() == ':' && is_port(rest.substr(1)));
}

bool is_loopback_host(std::string_view host) {
  const std::string lower = ascii_lower(host);
  // Whole names are compared, so "localhost.example.com" does not count as loopback.
  return lower == "127.0.0.1" || lower == "localhost" || lower == "[::1]";
}

}  // namespace

bool is_allowed_service_base(std::string_view base) {
  const bool https = base.starts_with(kHttps);
  if (!https && !base.starts_with(kHttp)) return false;
  std::string_view host;
  if (!split_authority(base.substr(https ? kHttps.size() : kHttp.size()), host)) return false;
  return https || is_loopback_host(host);
}

bool is_allowed_service_url(std::string_view url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return false;
  const size_t path = url.find('/', scheme_end + 3);
  if (path == std::string_view::npos) return false;
  for (char c : url.substr(path))
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\' || c == '#') return false;
  return is_allowed_service_base(url.substr(0, path));
}

bool is_plain_http(std::string_view url) { return url.starts_with(kHttp); }

}  // namespace zorv::net
