/*
 * Table tests for four separate decisions: which bytes of a file a range header asks for, which
 * file a media address names, which content type a file gets, and whether a navigation stays in
 * the view. The functions take plain values and give back a result, so no server, window or file
 * on disk is needed.
 */
#include <gtest/gtest.h>

#include "webshell/byte_range.hpp"
#include "webshell/media_url.hpp"
#include "webshell/mime_type.hpp"
#include "webshell/navigation_rule.hpp"

namespace zorv::webshell {
namespace {

TEST(ByteRange, SingleRangesAreReadAgainstTheFileSize) {
  struct Case {
    const char* header;
    uint64_t size;
    ByteRange::Kind kind;
    uint64_t first, last;
  } cases[] = {
      {"", 100, ByteRange::Whole, 0, 0},
      {"bytes=0-", 100, ByteRange::Partial, 0, 99},
      {"bytes=10-19", 100, ByteRange::Partial, 10, 19},
      {"bytes=90-500", 100, ByteRange::Partial, 90, 99},
      {"bytes=-10", 100, ByteRange::Partial, 90, 99},
      {"bytes=-500", 100, ByteRange::Partial, 0, 99},
      {" bytes=5-6 ", 100, ByteRange::Partial, 5, 6},
      {"bytes=99-99", 100, ByteRange::Partial, 99, 99},
      {"bytes=100-", 100, ByteRange::Unsatisfiable, 0, 0},
      {"bytes=99999999999999999999999-", 100, ByteRange::Unsatisfiable, 0, 0},
      {"bytes=0-99999999999999999999999", 100, ByteRange::Partial, 0, 99},
      {"bytes=-0", 100, ByteRange::Unsatisfiable, 0, 0},
      {"bytes=0-", 0, ByteRange::Unsatisfiable, 0, 0},
      {"bytes=20-10", 100, ByteRange::Whole, 0, 0},
      {"bytes=0-1,5-6", 100, ByteRange::Whole, 0, 0},
      {"bytes=a-b", 100, ByteRange::Whole, 0, 0},
      {"bytes=-", 100, ByteRange::Whole, 0, 0},
      {"items=0-1", 100, ByteRange::Whole, 0, 0},
  };
  // Ranges are clipped to the file: with 100 bytes, "90-500" becomes 90 to 99 and "-10" the last
  // ten, also 90 to 99. A start at or past the end is unsatisfiable. A header that is malformed,
  // reversed, in another unit or lists several ranges is ignored, and the whole file is meant.
  for (const auto& c : cases) {
    const ByteRange r = parse_byte_range(c.header, c.size);
    EXPECT_EQ(r.kind, c.kind) << "'" << c.header << "'";
    // Only a partial range has bounds to compare; the zeros in the other rows are fillers.
    if (r.kind == ByteRange::Partial && c.kind == ByteRange::Partial) {
      EXPECT_EQ(r.first, c.first) << c.header;
      EXPECT_EQ(r.last, c.last) << c.header;
    }
  }
}

TEST(MediaUrl, OnlyPathsUnderTheTokenNameAFile) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  // What follows the token is the absolute path, slash included, and "%" stays as it is: nothing
  // is percent-decoded here.
  EXPECT_EQ(media_request_file("/" + token + "/out/a b 100%.png", token)->string(), "/out/a b 100%.png");
  EXPECT_EQ(media_request_file("/" + token + "/out/../etc/passwd", token)->string(), "/out/../etc/passwd")
      << "dot segments are left to the scope check, which sees the canonical path";
  // The near misses are a token wrong in its last character, one with a character too many and one
  // with no path after it. The explicit length of 44 keeps the zero byte inside the string, which
  // would otherwise end at "a".
  const std::string refused[] = {
      "/out/a.png",
      "/0123456789abcdef0123456789abcdee/out/a.png",
      "/0123456789abcdef0123456789abcdef",
      "/0123456789abcdef0123456789abcdefX/out/a.png",
      std::string("/0123456789abcdef0123456789abcdef/out/a\0.png", 44),
      "",
  };
  for (const auto& p : refused) EXPECT_FALSE(media_request_file(p, token)) << p;
  EXPECT_FALSE(media_request_file("//out/a.png", "")) << "no token, no files";
}

TEST(MimeType, FollowsTheExtensionInAnyCase) {
  EXPECT_EQ(mime_type_for("/a/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(mime_type_for("/a/index-X.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(mime_type_for("font.woff2"), "font/woff2");
  EXPECT_EQ(mime_type_for("/o/CLIP.MP4"), "video/mp4");
  EXPECT_EQ(mime_type_for("/o/a.webm"), "video/webm");
  EXPECT_EQ(mime_type_for("/o/a.png"), "image/png");
  EXPECT_EQ(mime_type_for("/o/a.wav"), "audio/wav");
  EXPECT_EQ(mime_type_for("/o/mesh.glb"), "model/gltf-binary");
  // A missing or unlisted extension falls back to the generic binary type.
  EXPECT_EQ(mime_type_for("/o/noext"), "application/octet-stream");
  EXPECT_EQ(mime_type_for("/o/a.exe"), "application/octet-stream");
}

TEST(NavigationRule, OnlyTheAppOriginStaysInTheView) {
  using V = NavigationVerdict;
  const char* app = "zorv://localhost";
  const char* media = "http://127.0.0.1:4321";
  struct Case {
    const char* uri;
    bool new_window, gesture;
    V verdict;
  } cases[] = {
      {"zorv://localhost/index.html", false, false, V::Stay},
      {"zorv://localhost", false, false, V::Stay},
      {"zorv://localhost.evil/x", false, true, V::Refuse},
      {"about:blank", false, false, V::Stay},
      {"https://example.com/", false, true, V::OpenInBrowser},
      {"HTTPS://example.com/", false, true, V::OpenInBrowser},
      {"https://example.com/", false, false, V::Refuse},
      {"https://example.com/", true, true, V::OpenInBrowser},
      {"zorv://localhost/index.html", true, true, V::Refuse},
      {"http://127.0.0.1:4321/token/out/a.png", false, true, V::Refuse},
      {"http://127.0.0.1:4321/token/out/a.png", true, true, V::Refuse},
      {"file:///etc/passwd", false, true, V::Refuse},
      {"javascript:alert(1)", true, true, V::Refuse},
  };
  for (const auto& c : cases)
    EXPECT_EQ(judge_navigation(c.uri, app, media, c.new_window, c.gesture), c.verdict) << c.uri;
}

}  // namespace
}  // namespace zorv::webshell
