#pragma once
// Who the application window is opened for. A browser refuses to run as root
// without turning its sandbox off, which this program never does: started as
// root through sudo, the window opens as the desktop's own user (SUDO_USER);
// started as root otherwise, no window opens and the address is opened by hand.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "core/result.h"

struct DesktopUser {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string home;
};

struct WindowPlan {
  enum class Kind { AsThisProcess, AsDesktopUser, ByHand };
  Kind kind = Kind::AsThisProcess;
  DesktopUser user;  // for AsDesktopUser
};

// Looks a user up by name in the system's accounts.
using UserLookup = std::function<std::optional<DesktopUser>(const std::string& name)>;
std::optional<DesktopUser> systemUser(const std::string& name);

// The plan for a process running with effective user euid and environment env.
WindowPlan planWindow(uid_t euid, const Environment& env, const UserLookup& lookup);

// The environment of the browser started for user: this process's variables
// with HOME, USER, LOGNAME and the desktop session's runtime folder and bus of
// that user, and no X authority file that only root could read.
std::vector<std::string> desktopUserEnvironment(const DesktopUser& user, const std::vector<std::string>& inherited);

// Starts program with args as user (its groups, group and user id, in that
// order, given up before the program runs), not waited for.
Result<pid_t> startDetachedAs(const DesktopUser& user, const std::string& program, const std::vector<std::string>& args);
