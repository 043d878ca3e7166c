/*
 * Builds small SafeTensors files in a temporary folder and checks which of them the model scan
 * reports as cut short. The helpers assemble a file from a length prefix, a JSON header and zero
 * bytes, and scan gathers what scan_incomplete_safetensors appends to an array. The first test
 * varies the file's contents, the next three vary folders and symlinks, and the last goes through
 * the scan_models command.
 */
#include "setup/model_scan.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "setup_world.hpp"
#include "support/link_diamonds.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Lowest byte first, as the SafeTensors length prefix requires: 300 becomes 2c 01 followed by six
// zero bytes.
std::string le64(uint64_t n) {
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xff);
  return out;
}

/** A SafeTensors file: its header, then `data_bytes` bytes of tensor data. */
std::string safetensors(const std::string& header, uint64_t data_bytes) {
  return le64(header.size()) + header + std::string(data_bytes, '\0');
}

// Tensor b ends last, at 100, so a whole file carries 100 data bytes. The 99999 under __metadata__
// belongs to no tensor and must not raise that figure.
const std::string kHeader =
    R"({"__metadata__":{"data_offsets":[0,99999]},"a":{"data_offsets":[0,40]},"b":{"data_offsets":[40,100]}})";

nlohmann::ordered_json scan(const fs::path& root) {
  auto entries = nlohmann::ordered_json::array();
  scan_incomplete_safetensors(root, root, entries);
  return entries;
}

TEST(ModelScan, ReportsFilesShorterThanTheirHeaderSays) {
  test::TempDir root;
  // Size of a complete file: the 8-byte length prefix, the header text and the 100 data bytes.
  // With 99 data bytes the file is one short of this, and the entry gives this total as expected.
  const uint64_t full = 8 + kHeader.size() + 100;
  // An expected value of 0 differs from none: the file is reported, but its header gives no usable
  // size, as when the length is zero or huge, or when only 12 header bytes follow the prefix.
  // Files under 8 bytes, and headers without usable tensor offsets, go unreported.
  const struct {
    const char* name;
    std::string bytes;
    std::optional<uint64_t> expected;  // none: not reported
  } cases[] = {
      {"complete.safetensors", safetensors(kHeader, 100), std::nullopt},
      {"longer.safetensors", safetensors(kHeader, 150), std::nullopt},
      {"one_short.safetensors", safetensors(kHeader, 99), full},
      {"zero_len.safetensors", le64(0) + "xxxxxxxx", 0},
      {"huge_len.safetensors", le64(200'000'001), 0},
      {"cut_header.safetensors", safetensors(kHeader, 0).substr(0, 20), 0},
      {"tiny.safetensors", "1234567", std::nullopt},
      {"empty.safetensors", "", std::nullopt},
      {"not_json.safetensors", safetensors("not json", 0), std::nullopt},
      {"array.safetensors", safetensors("[1,2]", 0), std::nullopt},
      {"no_tensor.safetensors", safetensors(R"({"x":{"data_offsets":[0,-5]},"y":{"data_offsets":[0,2.5]}})", 0),
       std::nullopt},
      {"UPPER.SAFETENSORS", safetensors(kHeader, 0), std::nullopt},
      {"other.ckpt", safetensors(kHeader, 0), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The scan covers the whole folder, so a file from the previous case would add its own entry.
    fs::remove_all(root / "m");
    root.write(std::string("m/") + c.name, c.bytes);
    const auto entries = scan(root / "m");
    if (!c.expected) {
      EXPECT_EQ(entries.size(), 0u) << entries.dump();
      continue;
    }
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], (nlohmann::ordered_json{
                              {"name", c.name}, {"rel", c.name}, {"size", c.bytes.size()}, {"expected", *c.expected}}));
  }
}

TEST(ModelScan, WalksNestedFoldersAndStopsAtLinkLoops) {
  test::TempDir root;
  root.write("models/diffusion_models/deep/short.safetensors", safetensors(kHeader, 1));
  // The target is resolved from the link's own folder, so this leads back to models, and following
  // it without a check would never end.
  fs::create_directory_symlink("..", root / "models/diffusion_models/loop");
  const auto entries = scan(root / "models");
  ASSERT_EQ(entries.size(), 1u) << entries.dump();
  EXPECT_EQ(entries[0]["rel"], "diffusion_models/deep/short.safetensors");
  EXPECT_EQ(entries[0]["name"], "short.safetensors");
}

TEST(ModelScan, FolderLinksAreFollowedOnlyInsideTheModelsFolder) {
  test::TempDir root;
  root.write("elsewhere/short.safetensors", safetensors(kHeader, 1));
  root.write("models/unet/part.safetensors", safetensors(kHeader, 1));
  fs::create_directory_symlink(root / "elsewhere", root / "models/away");
  fs::create_directory_symlink("/", root / "models/root");
  fs::create_directory_symlink(root / "models/unet", root / "models/again");
  const auto entries = scan(root / "models");
  ASSERT_EQ(entries.size(), 1u) << entries.dump();
  // The same file can be reached through unet or again, so the check is on the name, which is
  // equal by both routes. The links to elsewhere and to / must add nothing.
  EXPECT_EQ(entries[0]["name"], "part.safetensors");
}

TEST(ModelScan, LinksThatMeetAgainAreWalkedOnce) {
  test::TempDir root;
  const fs::path last = test::make_link_diamonds(root / "models/unet", 40);
  // TempDir's write takes a path below the temporary folder, hence the conversion of last.
  root.write((last / "short.safetensors").lexically_relative(root.path()), safetensors(kHeader, 1));
  const auto entries = scan(root / "models");
  ASSERT_EQ(entries.size(), 1u) << entries.dump();
}

TEST(ModelScan, TheCommandScansTheModelsRoot) {
  test::SetupWorld w;
  w.dir.write("data/models/unet/part.safetensors", safetensors(kHeader, 10));
  auto r = w.h.call("scan_models");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0]["rel"], "unet/part.safetensors");
  // With these three unset and no override file in the home, there is no models root to find. The
  // command then answers with an empty list, not an error.
  w.env.set("ZORV_DATA", std::nullopt).set("XDG_DATA_HOME", std::nullopt).set("HOME", std::nullopt);
  auto none = w.h.call("scan_models");
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, Json::array());
}

}  // namespace
}  // namespace zorv
