/*
 * Runs one blocking HTTP request per call of perform, on a curl handle made for that call. perform
 * ties the request and response together in a Transfer on its stack, and the set_ helpers apply
 * limits, test routing, headers, body and callbacks. While curl_easy_perform runs, the callbacks
 * fill the response or stop the transfer through that Transfer. read_outcome then takes the
 * status, and the curl code decides between a response and a Failure. Calls share the one-time
 * library setup and the test routing, which has its own mutex.
 */
#include "net/http_client.hpp"

#include <curl/curl.h>

#include <cctype>
#include <charconv>
#include <memory>
#include <mutex>

#include "core/text.hpp"
#include "net/test_routing.hpp"
#include "net/transport_failure.hpp"

namespace zorv::net {
namespace {

std::mutex routing_mutex;
testing::Routing routing;

void global_init() {
  // Concurrent first requests wait here until the one running curl_global_init has finished, so no
  // handle is made before the library is set up.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks get back through curl's user pointer. Both pointers are borrowed from perform
// and must outlive the transfer. The two flags record why a callback stopped it, which curl's
// result code alone does not tell.
struct Transfer {
  const HttpRequest* request;
  HttpResponse* response;
  bool aborted_by_caller = false;
  bool too_large = false;
  long head_status = 0;  // of the response head being read
};

// Any return other than n makes curl stop with CURLE_WRITE_ERROR, which transport_kind would
// report as a network failure. The flag set before each return of 0 is what lets perform answer
// cancelled or too_large instead.
size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->request->on_body) {
    if (!t->request->on_body(std::string_view(data, n))) {
      t->aborted_by_caller = true;
      return 0;
    }
  } else {
    // Checked before appending, so the collected body never exceeds the limit. With the default of
    // 16777216 bytes, a body of exactly that size passes and one byte more fails.
    if (t->response->body.size() + n > t->request->max_body_bytes) {
      t->too_large = true;
      return 0;
    }
    t->response->body.append(data, n);
  }
  return n;
}

std::optional<uint64_t> content_length(const HttpResponse& head) {
  const auto text = head.header("content-length");
  uint64_t length = 0;
  // A missing header, a value that does not start with a digit and one too large for 64 bits all
  // give none, because 0 is a real length and must stay distinct.
  if (!text || std::from_chars(text->data(), text->data() + text->size(), length).ec != std::errc())
    return std::nullopt;
  return length;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  // A status line starts a new response (after a redirect or a 100 Continue): keep only the last.
  if (line.rfind("HTTP/", 0) == 0) {
    t->response->headers.clear();
    const size_t blank = line.find(' ');
    long status = 0;
    if (blank != std::string_view::npos) {
      // In "HTTP/1.1 200 OK" the blank is at 8, so the three characters from 9 are "200"; "HTTP/2
      // 404" works the same from 7. A line without a readable code leaves the status at 0, and
      // on_head is then not called.
      const std::string_view code = line.substr(blank + 1, 3);
      std::from_chars(code.data(), code.data() + code.size(), status);
    }
    t->head_status = status;
    return n;
  }
  if (line == "\r\n" || line == "\n") {
    // The blank line ends a head, so the headers are complete here. A 100 is passed over, but a
    // 302 that curl goes on to follow is reported too, so on_head can run more than once for a
    // request.
    if (t->head_status >= 200 && t->request->on_head) t->request->on_head(t->head_status, content_length(*t->response));
    return n;
  }
  const size_t colon = line.find(':');
  // The line is skipped but still counted as taken; returning less would end the transfer.
  if (colon == std::string_view::npos) return n;
  std::string name = ascii_lower(line.substr(0, colon));
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  // curl hands over the line with its ending, so "Content-Length: 42\r\n" is stored as
  // "content-length" and "42".
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
    value.remove_suffix(1);
  t->response->headers.emplace_back(std::move(name), std::string(value));
  return n;
}

// curl also calls this while no data moves, so a caller can cancel a stalled transfer. A non-zero
// return stops it. The two unnamed arguments are the upload counts, which are not passed on.
int on_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->request->on_progress &&
      !t->request->on_progress(static_cast<uint64_t>(dlnow), static_cast<uint64_t>(dltotal))) {
    t->aborted_by_caller = true;
    return 1;
  }
  return 0;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
// Frees every node from the one given onwards, so the owner must hold the head of the list.
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};

std::string transport_error(CURLcode code, const char* detail) {
  std::string text = curl_easy_strerror(code);
  // curl does not fill the error buffer for every failure; when it is empty, the general text
  // stands alone.
  if (detail && *detail) text += std::string(": ") + detail;
  return text;
}

FailureKind transport_kind(CURLcode code) {
  switch (code) {
    // The connect time-out, the whole-transfer time-out and the low-speed limit all end in this
    // code, so all three read as timed_out.
    case CURLE_OPERATION_TIMEDOUT:
      return FailureKind::timed_out;
    case CURLE_TOO_MANY_REDIRECTS:
      return FailureKind::link_loop;
    // A first address that is not allowed is refused before sending, so this is a redirect's.
    case CURLE_UNSUPPORTED_PROTOCOL:
      return FailureKind::unsupported;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return FailureKind::untrusted;
    case CURLE_ABORTED_BY_CALLBACK:
      return FailureKind::cancelled;
    default:
      return FailureKind::network;
  }
}

// Time-outs, the slowest transfer allowed, the protocols and redirects allowed, and how the
// connection is made and checked.
void set_transfer_limits(CURL* c, const HttpRequest& request) {
  // Keeps curl from using signals for its time-outs, which would not be usable with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.connect_timeout_ms);
  if (request.timeout_ms > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.timeout_ms);
  if (request.low_speed_bytes > 0 && request.low_speed_seconds > 0) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, request.low_speed_bytes);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, request.low_speed_seconds);
  }
  const char* protocols = request.https_only ? "https" : "http,https";
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  // Redirects get the same list as the first address; otherwise an https_only request could be led
  // on to plain http.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects));
  // Credentials never follow a redirect to another host (curl's default, stated so it stays so).
  curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);
  if (request.no_proxy) curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  if (request.fresh_connection) {
    // curl may resend a request by itself when a reused connection turns out to be dead. The first
    // option avoids picking up such a connection, the second closes this one after use.
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  }
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 requires the certificate to name the host asked for; the peer check alone would
  // accept a valid certificate issued for another host.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
}

// The tests' certificate authority and the addresses their stand-in servers take a host's place at.
std::unique_ptr<curl_slist, ListDeleter> set_test_routing(CURL* c) {
  std::unique_ptr<curl_slist, ListDeleter> connect_to;
  {
    // The lock is needed only while routing is read: curl copies these strings, so set_routing may
    // replace them during the transfer.
    std::lock_guard lock(routing_mutex);
    if (!routing.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, routing.ca_file.c_str());
    // release gives up the old head before reset stores the returned one; otherwise reset would
    // free the list it had just been given. The first round passes null, which starts a new list.
    for (const auto& entry : routing.connect_to)
      connect_to.reset(curl_slist_append(connect_to.release(), entry.c_str()));
  }
  if (connect_to) curl_easy_setopt(c, CURLOPT_CONNECT_TO, connect_to.get());
  return connect_to;
}

std::unique_ptr<curl_slist, ListDeleter> set_headers(CURL* c, const HttpRequest& request) {
  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const auto& h : request.headers) headers.reset(curl_slist_append(headers.release(), h.c_str()));
  // curl would otherwise send "Expect: 100-continue" for large bodies and wait for the peer.
  headers.reset(curl_slist_append(headers.release(), "Expect:"));
  // The list is never empty, as "Expect:" is always in it. A name with nothing after its colon
  // tells curl to leave that header out.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  return headers;
}

// The body (a multipart form, or bytes as they are) and the method; the form, when there is one.
std::unique_ptr<curl_mime, MimeDeleter> set_body_and_method(CURL* c, const HttpRequest& request) {
  std::unique_ptr<curl_mime, MimeDeleter> mime;
  if (!request.form.empty()) {
    mime.reset(curl_mime_init(c));
    for (const auto& part : request.form) {
      curl_mimepart* p = curl_mime_addpart(mime.get());
      curl_mime_name(p, part.name.c_str());
      // curl copies the part's bytes, and the explicit size lets data with zero bytes through
      // whole.
      curl_mime_data(p, part.data.data(), part.data.size());
      if (!part.filename.empty()) curl_mime_filename(p, part.filename.c_str());
      if (!part.content_type.empty()) curl_mime_type(p, part.content_type.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
  } else if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
    // curl keeps this pointer without copying, so request.body must stay unchanged until the
    // transfer ends. The size set next allows zero bytes in the body and makes an empty POST send
    // a length of 0.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  // HEAD needs NOBODY, since with only the method's name changed curl would wait for a body. For
  // PUT, the custom name replaces the POST that the body option implies; a POST with a body or
  // form needs nothing further.
  if (request.method == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET" && request.method != "POST") {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "GET" && request.form.empty() && request.body.empty()) {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
  return mime;
}

void set_callbacks(CURL* c, Transfer& transfer) {
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  // Progress calls are off by default in curl; without this on_progress would not run.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
}

// What the transfer came to, whether or not it finished.
void read_outcome(CURL* c, HttpResponse& response) {
  // Once the request's headers went out, a paid call may have been taken by the service.
  long request_size = 0;
  curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &request_size);
  response.request_sent = request_size > 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  char* effective = nullptr;
  curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
  // The address belongs to the handle, so it is copied before perform lets the handle go.
  if (effective) response.effective_url = effective;
}

}  // namespace

// Names are stored in lower case and compared exactly, so "Content-Length" finds nothing. When a
// header is repeated, the first one is returned.
std::optional<std::string> HttpResponse::header(std::string_view lower_name) const {
  for (const auto& [k, v] : headers)
    if (k == lower_name) return v;
  return std::nullopt;
}

Result<HttpResponse> perform(const HttpRequest& request) {
  global_init();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return fail(FailureKind::other, request.url, "The studio could not prepare the request to the web.");
  CURL* c = curl.get();
  HttpResponse response;
  Transfer transfer{&request, &response};
  // Starts empty so that transport_error can tell when curl wrote no detail.
  char error[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  set_transfer_limits(c, request);
  // curl reads these lists and the form while it performs the request.
  const auto connect_to = set_test_routing(c);
  const auto headers = set_headers(c, request);
  const auto form = set_body_and_method(c, request);
  set_callbacks(c, transfer);

  const CURLcode code = curl_easy_perform(c);
  read_outcome(c, response);
  // Placed ahead of the failure branches so that a failed or cancelled transfer that had already
  // sent bytes is reported too.
  if (response.request_sent && request.on_request_sent) request.on_request_sent();
  // A 404 or 500 still leaves CURLE_OK, since curl is not told to fail on HTTP errors, and is
  // returned as a response.
  if (code != CURLE_OK) {
    if (transfer.aborted_by_caller) return fail(FailureKind::cancelled, request.url, "Transfer aborted");
    if (transfer.too_large)
      return fail(FailureKind::too_large, request.url,
                  "The answer is larger than " + size_text(request.max_body_bytes));
    // libcurl's own wording is for the log; the sentence names the address by what went wrong.
    const FailureKind kind = transport_kind(code);
    Failure failure = fail(kind, request.url, shown_text(request.url) + " " + transport_failure_words(kind) + ".");
    failure.detail = transport_error(code, error);
    return failure;
  }
  return response;
}

std::string url_encode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes from 0x80 up positive, as both isalnum and the table index need.
  // UTF-8 is encoded byte by byte: C3 A9 becomes "%C3%A9".
  for (unsigned char ch : text) {
    if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      // The high four bits come first: "/" is 0x2F, giving "%2F".
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out;
}

namespace testing {

// Affects requests that have not yet reached set_test_routing; those already past it keep what
// they read.
void set_routing(Routing r) {
  std::lock_guard lock(routing_mutex);
  routing = std::move(r);
}

void clear_routing() { set_routing({}); }

}  // namespace testing
}  // namespace zorv::net
