// The application window of a program started as root: a browser refuses to
// run as root with its sandbox on, and this program never turns it off. Under
// sudo the window opens as the desktop's own user; otherwise the banner says
// to open the address by hand. A stand-in browser on PATH records who ran it
// and with which arguments.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "core/strings.h"
#include "support/files.h"
#include "support/http_server.h"

using testing_support::ServerOptions;
using testing_support::TestServer;
namespace fs = std::filesystem;

namespace {

class WindowAsRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "only a program started as root decides this";
    // A folder every user may enter and write, holding the stand-in browser.
    fs::permissions(bin_, fs::perms::all);
    // The record appears whole: written aside, then renamed.
    std::ofstream(bin_ / "chromium") << "#!/bin/sh\n{ id -u; printf '%s\\n' \"$@\"; echo \"HOME=$HOME\"; } > \""
                                     << (bin_ / "ran.tmp").string() << "\" && mv \"" << (bin_ / "ran.tmp").string()
                                     << "\" \"" << (bin_ / "ran.txt").string() << "\"\n";
    ::chmod((bin_ / "chromium").c_str(), 0755);
  }
  void TearDown() override { fs::remove_all(bin_); }

  ServerOptions options(const std::string& sudoUser) {
    ServerOptions o{.noBrowser = false};
    o.env["PATH"] = bin_.string() + ":/usr/bin:/bin";
    o.env["SUDO_USER"] = sudoUser;
    o.env["HOME"] = "/root";
    return o;
  }
  // The stand-in's record, once it has run (it is started detached).
  std::string ran() {
    for (int i = 0; i < 200; ++i) {
      std::string text = testing_support::readFile(bin_ / "ran.txt");
      if (!text.empty()) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
  }

  fs::path bin_ = testing_support::makeTempFolder("fake-browser");
};

TEST_F(WindowAsRoot, UnderSudoTheWindowOpensAsTheDesktopUser) {
  struct passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  TestServer s(options("nobody"));
  const std::string record = ran();
  ASSERT_FALSE(record.empty()) << s.stderrText();
  const auto lines = str::split(str::trim(record), '\n');
  EXPECT_EQ(lines.front(), std::to_string(nobody->pw_uid)) << "the browser runs as the desktop user, not as root";
  EXPECT_EQ(record.find("--no-sandbox"), std::string::npos);
  EXPECT_NE(record.find("--app=http://localhost:" + std::to_string(s.port) + "/login"), std::string::npos);
  EXPECT_NE(record.find(std::string("HOME=") + nobody->pw_dir), std::string::npos);
  EXPECT_EQ(s.stdoutText().find("à mão"), std::string::npos);
}

TEST_F(WindowAsRoot, OutsideSudoTheBannerSaysToOpenTheAddressByHand) {
  // "root" as the sudo user is root's own session: no desktop user either.
  for (const char* sudoUser : {"", "root"}) {
    SCOPED_TRACE(sudoUser);
    fs::remove(bin_ / "ran.txt");
    TestServer s(options(sudoUser));
    const std::string url = "http://localhost:" + std::to_string(s.port) + "/login";
    std::string banner;
    for (int i = 0; i < 100 && banner.find(url) == std::string::npos; ++i) {
      banner = s.stdoutText();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(banner.find("Abra " + url + " no navegador à mão"), std::string::npos) << banner;
  }
}

}  // namespace
