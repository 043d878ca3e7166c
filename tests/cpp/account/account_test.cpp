#include <gtest/gtest.h>

#include "net/service_address.hpp"
#include "net/test_routing.hpp"
#include "net/transport_failure.hpp"
#include "support/invoke.hpp"
#include "support/temp_dir.hpp"
#include "support/tls_standin.hpp"

namespace zorv {
namespace {

TEST(ServiceAddress, OnlyHttpsOrThisMachinesPlainHttp) {
  const struct {
    const char* text;
    bool base;
    bool url;  // the text followed by "/api/update/latest.json"
  } cases[] = {
      {"https://svc.test", true, true},
      {"https://svc.test:8443", true, true},
      {"http://127.0.0.1:9000", true, true},
      {"http://localhost:9000", true, true},
      {"http://LOCALHOST", true, true},
      {"http://[::1]:9000", true, true},
      {"http://svc.test", false, false},
      {"http://127.0.0.2", false, false},
      {"http://127.0.0.1.svc.test", false, false},
      {"http://localhost@svc.test", false, false},
      {"https://user:pw@svc.test", false, false},
      {"https://svc.test/", false, true},  // a base has nothing after the port; "//api..." is a path
      {"https://svc.test?q=1", false, false},
      {"https://svc.test:0", false, false},
      {"https://svc.test:65536", false, false},
      {"https://", false, false},
      {"HTTPS://svc.test", false, false},
      {"file:///etc", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(net::is_allowed_service_base(c.text), c.base) << c.text;
    EXPECT_EQ(net::is_allowed_service_url(std::string(c.text) + "/api/update/latest.json"), c.url) << c.text;
  }
  // A full address needs a path, and neither a space nor a fragment may be in it.
  EXPECT_FALSE(net::is_allowed_service_url("https://svc.test"));
  EXPECT_FALSE(net::is_allowed_service_url("https://svc.test/a b"));
  EXPECT_FALSE(net::is_allowed_service_url("https://svc.test/a#frag"));
}

class Service : public ::testing::Test {
 protected:
  test::TlsStandin server{{"svc.test", "elsewhere.test"}};
  test::Harness h;

  // The token is passed as Json so that a test can send null, an empty text or a real token
  // through the same helper.
  Answer request(const std::string& path, const std::string& method, const Json& body, const Json& token,
                 const std::string& base = "https://svc.test") {
    return h.call("service_request",
                  {{"base", base}, {"path", path}, {"method", method}, {"body", body}, {"token", token}});
  }
};

// An HTTP error such as 401 is still an answer: the call succeeds and hands the status on. A null
// token and an empty one both leave the authorization header out, which is why the first and third
// requests are checked for its absence.
TEST_F(Service, SendsTheTokenOnlyWhenGivenAndAnswersEveryStatus) {
  server.route("svc.test/api/update/latest.json", {{{"body", R"({"version":"2.0.1"})"}}});
  server.route("svc.test/api/auth/login", {{{"status", 401}, {"body", R"({"error":"Wrong password"})"}}});
  auto plain = request("/api/update/latest.json", "GET", nullptr, nullptr);
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(*plain, (Json{{"status", 200}, {"body", R"({"version":"2.0.1"})"}}));
  ASSERT_TRUE(request("/api/update/latest.json", "GET", nullptr, "tok-1").ok());
  ASSERT_TRUE(request("/api/update/latest.json", "GET", nullptr, "").ok());
  auto refused = request("/api/auth/login", "POST", R"({"email":"a@b","password":"pw"})", nullptr);
  ASSERT_TRUE(refused.ok()) << refused.error();
  EXPECT_EQ((*refused)["status"], 401);

  // The log is in sending order, so the indexes follow the four calls above: no token, "tok-1",
  // empty token, login.
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_FALSE(seen[0]["headers"].contains("authorization"));
  EXPECT_EQ(seen[1]["headers"]["authorization"], "Bearer tok-1");
  EXPECT_FALSE(seen[2]["headers"].contains("authorization"));
  EXPECT_EQ(seen[3]["method"], "POST");
  EXPECT_EQ(seen[3]["body"], R"({"email":"a@b","password":"pw"})");
  EXPECT_EQ(seen[3]["headers"]["content-type"], "application/json");
}

// The refused calls carry a token, and the log must still be empty after them: the checks on base,
// path and method come before any connection. The path must match as a whole, so
// "/api/auth/login/../x" does not pass on its beginning.
TEST_F(Service, RefusesOtherAddressesPathsAndMethodsAndNeverFollowsARedirect) {
  const struct {
    const char* base;
    const char* path;
    const char* method;
    const char* error;
  } refusals[] = {
      {"http://svc.test", "/api/auth/login", "POST", "refused: The service address is not allowed."},
      {"https://svc.test/x", "/api/auth/login", "POST", "refused: The service address is not allowed."},
      {"https://u:p@svc.test", "/api/auth/login", "POST", "refused: The service address is not allowed."},
      {"https://svc.test", "/api/admin", "GET", "invalid_input: Unknown service path."},
      {"https://svc.test", "/api/auth/login/../x", "GET", "invalid_input: Unknown service path."},
      {"https://svc.test", "/api/auth/login", "DELETE", "invalid_input: Unknown service method."},
  };
  for (const auto& r : refusals) {
    auto answer = request(r.path, r.method, nullptr, "tok", r.base);
    EXPECT_EQ(test::outcome(answer), r.error) << r.base << r.path;
  }
  EXPECT_TRUE(server.requests().empty());

  server.route("svc.test/api/update/latest.json", {{{"status", 302}, {"location", "https://elsewhere.test/x"}}});
  auto moved = request("/api/update/latest.json", "GET", nullptr, "tok");
  ASSERT_TRUE(moved.ok()) << moved.error();
  EXPECT_EQ((*moved)["status"], 302);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(Service, SaysInWordsWhyNoAnswerCame) {
  server.route("svc.test/api/auth/login", {{{"body", "{}"}}});
  const std::string stand_in = "svc.test:443:127.0.0.1:" + std::to_string(server.port());
  const std::vector<std::pair<net::testing::Routing, std::string>> cases = {
      {{"", {"svc.test:443:127.0.0.1:1"}}, "network: The service could not be reached."},
      {{"", {stand_in}}, "untrusted: The service is not trusted (its certificate failed the check)."},
  };
  server.route("svc.test/api/update/latest.json",
               {{{"body_file", server.body_file("huge", std::string(2 << 20, ' ')).string()}}});
  auto huge = request("/api/update/latest.json", "GET", nullptr, nullptr);
  EXPECT_EQ(test::outcome(huge), "too_large: The service sent an answer larger than allowed.");
  for (const auto& [routing, text] : cases) {
    net::testing::set_routing(routing);
    auto answer = request("/api/auth/login", "POST", R"({"email":"a@b","password":"pw"})", nullptr);
    EXPECT_EQ(test::outcome(answer), text);
  }
  // A time-out takes the request's whole limit to happen; its kind is worded the same way.
  EXPECT_EQ(net::transport_failure_words(FailureKind::timed_out), "did not answer in time");
}

// The bus address points at a socket that does not exist, and it is set before the harness is
// made. Storing a token, storing an empty one and reading must all fail with the same words and
// kind, so that the caller can tell the user how long the sign-in lasts.
TEST(AccountSecret, WithoutAKeyringBothCallsFail) {
  test::ScopedEnv env;
  env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zorv-test-bus");
  test::Harness h;
  for (const auto& [name, payload] :
       {std::pair{"account_secret_store", Json{{"token", "tok"}}},
        std::pair{"account_secret_store", Json{{"token", ""}}}, std::pair{"account_secret_read", Json::object()}}) {
    auto answer = h.call(name, payload);
    ASSERT_FALSE(answer.ok()) << name;
    EXPECT_EQ(answer.error(),
              "No desktop keyring (Secret Service) is running: the sign-in lasts until the studio closes.");
    EXPECT_EQ(answer.kind(), FailureKind::unsupported);
    EXPECT_EQ(answer.error().find("tok\""), std::string::npos);
  }
}

}  // namespace
}  // namespace zorv
