#include "server/templates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "assets/assets.h"

namespace fs = std::filesystem;

namespace {

// Runs a test from a fresh working directory and returns to the old one.
class TempWorkDir {
 public:
  TempWorkDir() : old_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "varlo-templates-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    fs::current_path(dir_);
  }
  ~TempWorkDir() {
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void write(const fs::path& rel, const std::string& text) const {
    fs::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel, std::ios::binary) << text;
  }

 private:
  fs::path old_;
  fs::path dir_;
};

const std::string kBroken = "<p>{{#aberta}} nunca fechada</p>";

TEST(TemplateSet, AddReportsSyntaxErrorAndKeepsOtherPages) {
  TemplateSet set;
  ASSERT_TRUE(set.add("ok.html", "<p>{{nome}}</p>"));
  auto broken = set.add("quebrada.html", kBroken);
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().message.find("aberta"), std::string::npos) << broken.error().message;
  EXPECT_FALSE(set.has("quebrada.html"));

  View view;
  view.set("nome", "Ana");
  EXPECT_EQ(set.render("ok.html", view).value_or("?"), "<p>Ana</p>");
  EXPECT_FALSE(set.render("quebrada.html", view));
}

TEST(TemplateSet, LoadTakesValidOverridesAndReportsPagesLeftOut) {
  const auto& names = TemplateSet::pageNames();
  ASSERT_GE(names.size(), 3u);
  const std::string goodOverride = names[0];
  const std::string brokenOverride = names[1];

  TempWorkDir work;
  work.write("internal/web/templates/" + goodOverride, "<p>override {{nome}}</p>");
  work.write("internal/web/templates/" + brokenOverride, kBroken);
  work.write("internal/web/templates/" + names[2] + "/x", "a folder is not an override");

  testing::internal::CaptureStdout();
  TemplateSet set;
  set.load();
  const std::string out = testing::internal::GetCapturedStdout();

  for (const auto& name : names) {
    auto compiled = assets::find("templates/" + name);
    bool compiledParses = compiled && kainjow::mustache::mustache(std::string(*compiled)).is_valid();
    bool expected = compiledParses || name == goodOverride;
    EXPECT_EQ(set.has(name), expected) << name;
    bool reported = out.find("Aviso ao carregar template " + name + ": ") != std::string::npos;
    EXPECT_EQ(reported, !expected) << name << "\n" << out;
  }

  View view;
  view.set("nome", "Ana");
  EXPECT_EQ(set.render(goodOverride, view).value_or("?"), "<p>override Ana</p>");
  // The override that failed never replaces the compiled-in page, nor is it reported.
  if (set.has(brokenOverride)) {
    EXPECT_EQ(set.render(brokenOverride, view).value_or("?").find("nunca fechada"), std::string::npos);
  }
  EXPECT_EQ(out.find("aberta"), std::string::npos) << out;
}

TEST(TemplateSet, FailedRenderDoesNotBreakLaterRenders) {
  TemplateSet set;
  ASSERT_TRUE(set.add("p.html", "<p>{{nome}}</p>"));

  // The engine refuses a two-argument lambda in a plain variable.
  View bad;
  bad.set("nome", kainjow::mustache::lambda2{[](const std::string&, const kainjow::mustache::renderer&) {
            return std::string("x");
          }});
  EXPECT_FALSE(set.render("p.html", bad));

  View good;
  good.set("nome", "Ana");
  EXPECT_EQ(set.render("p.html", good).value_or("?"), "<p>Ana</p>");
}

}  // namespace
