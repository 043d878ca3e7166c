/*
 * Feeds uploads to the collector part by part and checks when a whole one comes out. Parts are
 * matched by upload id, and each has to continue where the previous one ended, with the same name
 * and total size. The tests cover interleaved uploads, misplaced parts and the limits on size and
 * on uploads held at once.
 */
#include "webshell/upload_parts.hpp"

#include <gtest/gtest.h>

namespace zorv::webshell {
namespace {

using Part = UploadParts::Part;

Part part(std::string id, uint64_t size, uint64_t offset, std::string bytes, std::string name = "engine_upload") {
  return Part{std::move(id), std::move(name), R"({"name":"a.png"})", size, offset, std::move(bytes)};
}

// Two uploads at once, their parts interleaved, each put together in order; an empty file is one part.
TEST(UploadParts, PartsInOrderMakeTheWholeUploadOnceTheLastIsIn) {
  UploadParts parts(100);
  // The outer result tells whether the part was accepted; the optional inside stays empty until
  // the upload is complete.
  EXPECT_FALSE(parts.take(part("a.1", 6, 0, "ab"))->has_value());
  EXPECT_FALSE(parts.take(part("a.2", 3, 0, "x"))->has_value());
  EXPECT_FALSE(parts.take(part("a.1", 6, 2, "cd"))->has_value());
  const auto second = parts.take(part("a.2", 3, 1, "yz"));
  ASSERT_TRUE(second && second->has_value());
  EXPECT_EQ((*second)->bytes, "xyz");
  const auto first = parts.take(part("a.1", 6, 4, "ef"));
  ASSERT_TRUE(first && first->has_value());
  EXPECT_EQ((*first)->bytes, "abcdef");
  EXPECT_EQ((*first)->name, "engine_upload");
  EXPECT_EQ((*first)->args, R"({"name":"a.png"})");
  const auto empty = parts.take(part("a.3", 0, 0, ""));
  ASSERT_TRUE(empty && empty->has_value());
  EXPECT_EQ((*empty)->bytes, "");
}

// A part that does not follow, or runs past the size, drops its upload: what comes after is refused too.
TEST(UploadParts, APartOutOfPlaceIsRefusedAndDropsItsUpload) {
  const struct {
    const char* what;
    Part wrong;
  } cases[] = {
      {"a gap", part("b.1", 6, 3, "de")},
      {"past the size", part("b.1", 6, 2, "cdefg")},
      {"another size", part("b.1", 7, 2, "cd")},
      {"another name", part("b.1", 6, 2, "cd", "applog")},
  };
  for (const auto& c : cases) {
    // A fresh collector for each case, since the id "b.1" is used again.
    UploadParts parts(100);
    ASSERT_TRUE(parts.take(part("b.1", 6, 0, "ab"))) << c.what;
    EXPECT_EQ(parts.take(c.wrong).error(), "The command channel refused this call.") << c.what;
    // This part would have been the right next one, so its refusal shows that the upload is gone.
    EXPECT_FALSE(parts.take(part("b.1", 6, 2, "cd"))) << c.what;
  }
  EXPECT_EQ(UploadParts(100).take(part("b.2", 6, 2, "cd")).error(), "The command channel refused this call.")
      << "a part of no upload begun";
}

TEST(UploadParts, ASizeOverTheLimitIsRefusedInWordsAndOnlyTheNewestUploadsAreHeld) {
  UploadParts parts(100, 2);
  // The announced size is judged on the first part, even though no bytes came with it.
  EXPECT_EQ(parts.take(part("c.1", 101, 0, "")).error(),
            "The data sent (101 bytes) is larger than the 100 bytes the studio accepts.");
  // Only two uploads are held, so beginning c.4 pushes out c.2.
  for (const char* id : {"c.2", "c.3", "c.4"}) ASSERT_TRUE(parts.take(part(id, 4, 0, "ab")));
  EXPECT_FALSE(parts.take(part("c.2", 4, 2, "cd"))) << "the oldest went";
  EXPECT_TRUE(parts.take(part("c.4", 4, 2, "cd"))->has_value());
}

}  // namespace
}  // namespace zorv::webshell
