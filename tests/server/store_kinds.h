// The stores every server test runs against: one entry per kind, so a new store joins every
// parameterised test by adding a line to kStoreKinds.
#pragma once

#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "store/store.h"

namespace pursuit::testing {

struct StoreKind {
  std::string name;
  // A fresh, empty store; `dir` is a folder of the test's own.
  std::function<std::unique_ptr<Store>(const std::filesystem::path& dir)> open;
  // The same store again, as a restarted server opens it.
  std::function<std::unique_ptr<Store>(const std::filesystem::path& dir)> reopen;
  // Whether a second server may open it while the first has it open.
  bool sharedByInstances = false;
};

const std::vector<StoreKind>& StoreKinds();
// Those that several instances share.
std::vector<StoreKind> SharedStoreKinds();

inline void PrintTo(const StoreKind& kind, std::ostream* os) {
  *os << kind.name;
}

// For INSTANTIATE_TEST_SUITE_P's name generator.
inline std::string StoreKindName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param.name;
}

}  // namespace pursuit::testing
