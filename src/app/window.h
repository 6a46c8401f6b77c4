#pragma once
// Opens the application in a browser window of its own (app or kiosk mode).
#include <string>
#include <vector>

#include "app/desktop_user.h"
#include "app/settings.h"

std::string browserProfileFolder(const std::string& home, const std::string& tmpdir);
std::vector<std::string> browserArguments(const std::string& profile, const std::string& url, bool kiosk);

// Runs on a thread of its own; never waits for the browser. env supplies HOME,
// TMPDIR, PATH and the packaging markers (SNAP, FLATPAK_ID). The plan says for
// whom (planWindow): this process's user, the desktop's own user of a sudo
// start, or nobody (the address is opened by hand).
void openAppWindow(const std::string& url, bool kiosk, const Environment& env, const WindowPlan& plan);
