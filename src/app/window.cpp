#include "app/window.h"

#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/strings.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

std::string findOnPath(const std::string& name) {
  for (auto& dir : str::split(envOr("PATH", "/usr/local/bin:/usr/bin:/bin"), ':')) {
    if (dir.empty()) continue;
    fs::path candidate = fs::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

bool spawnDetached(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

}  // namespace

std::string browserProfileFolder(const std::string& home, const std::string& tmpdir) {
  if (!home.empty()) return (fs::path(home) / ".config" / "varlo-app-profile").string();
  return (fs::path(tmpdir.empty() ? "/tmp" : tmpdir) / "varlo-app-profile").string();
}

std::vector<std::string> browserArguments(const std::string& profile, const std::string& url, bool kiosk) {
  std::vector<std::string> args;
  if (kiosk) args.push_back("--kiosk");
  args.insert(args.end(), {
      "--user-data-dir=" + profile,
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-infobars",
      "--disable-notifications",
      "--disable-component-update",
      "--check-for-update-interval=31536000",
      "--simulate-outdated-no-au=Tue, 31 Dec 2099 23:59:59 GMT",
      "--disable-features=OutdatedBuildDetector,OptimizationHints,Translate,ChromeWhatsNewUI",
      "--disable-session-crashed-bubble",
      "--no-service-autorun",
      "--password-store=basic",
      "--disable-popup-blocking",
      "--disable-prompt-on-repost",
      "--disable-background-networking",
      "--disable-sync",
      "--disable-default-apps",
      "--start-maximized",
      "--app=" + url,
  });
  return args;
}

void openAppWindow(const std::string& url, bool kiosk) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string profile = browserProfileFolder(envOr("HOME", ""), envOr("TMPDIR", "/tmp"));
  std::error_code ec;
  fs::create_directories(profile, ec);
  auto args = browserArguments(profile, url, kiosk);
  bool packaged = !envOr("SNAP", "").empty() || !envOr("FLATPAK_ID", "").empty();
  if (!packaged) {
    for (const char* name : {"google-chrome", "google-chrome-stable", "chromium", "chromium-browser", "brave-browser",
                             "microsoft-edge"}) {
      std::string path = findOnPath(name);
      if (!path.empty() && spawnDetached(path, args)) return;
    }
  }
  std::string opener = findOnPath("xdg-open");
  if (!opener.empty()) (void)spawnDetached(opener, {url});
}
