// A file the server makes replaces the old one whole or not at all: on a full disk the old
// file stays as it was and no temporary is left beside it.
#include "durable_file.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>

#include "child_process.h"
#include "engine_harness.h"

namespace pursuit {
namespace {

namespace fs = std::filesystem;

TEST(DurableFileTest, ReplacesWholeOrLeavesTheOldFileOnAFullDisk) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "mounting a small tmpfs needs root";
  testing::TempDir dir;
  ASSERT_EQ(::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k"), 0);
  const fs::path file = dir.path() / "client.json";
  std::ofstream(file.string() + ".new") << "left by a cut write";
  WriteFileDurably(file, "old\n", 0600);
  EXPECT_EQ(testing::ReadFile(file), "old\n");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(file.string() + ".new"));
  EXPECT_THROW(WriteFileDurably(file, std::string(256 * 1024, 'x'), 0644), std::system_error);
  EXPECT_EQ(testing::ReadFile(file), "old\n");
  EXPECT_FALSE(fs::exists(file.string() + ".new"));
  WriteFileDurably(file, "new\n", 0644);
  EXPECT_EQ(testing::ReadFile(file), "new\n");
  ::umount(dir.path().c_str());
}

}  // namespace
}  // namespace pursuit
