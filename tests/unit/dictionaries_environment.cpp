// Every unit test starts with the compiled-in dictionaries loaded, as the
// program has them right after start-up; tests that load other texts do so
// themselves.
#include <gtest/gtest.h>

#include "i18n/dictionary.h"

namespace {

class CompiledInDictionaries : public ::testing::Environment {
 public:
  void SetUp() override { i18n::LoadDictionaries("/nonexistent/varlo/lang"); }
};

[[maybe_unused]] ::testing::Environment* const kDictionaries =
    ::testing::AddGlobalTestEnvironment(new CompiledInDictionaries);

}  // namespace
