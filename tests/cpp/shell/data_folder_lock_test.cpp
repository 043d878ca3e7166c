#include "shell/data_folder_lock.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "support/other_studio.hpp"
#include "support/temp_dir.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// One test: a process holds the folder it takes until it ends.
TEST(DataFolderLock, OneStudioHoldsTheFolderAndOthersOnlyAsk) {
  test::TempDir dir;
  const fs::path data = dir / "share" / "Tolvane";
  test::ScopedEnv env;
  env.set("ZORV_DATA", data.string()).set("XDG_RUNTIME_DIR", dir.mkdir("runtime").string());
  EXPECT_FALSE(data_folder_held_elsewhere());  // no folder yet, so nobody has it
  {
    const test::OtherStudio other(data);
    EXPECT_TRUE(data_folder_held_elsewhere());
    const auto claim = claim_data_folder(data);
    ASSERT_TRUE(claim) << claim.error();
    EXPECT_EQ(*claim, FolderClaim::HeldElsewhere);
  }
  EXPECT_FALSE(data_folder_held_elsewhere());
  fs::remove_all(data);

  const auto claim = claim_data_folder(data);
  ASSERT_TRUE(claim) << claim.error();
  ASSERT_EQ(*claim, FolderClaim::Taken);
  struct stat st {};
  ASSERT_EQ(::stat(data.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(data_folder_held_elsewhere());  // the holder itself is never "elsewhere"
  EXPECT_THROW(test::OtherStudio{data}, std::runtime_error);
}

}  // namespace
}  // namespace zorv
