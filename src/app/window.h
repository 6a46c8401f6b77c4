#pragma once
// Opens the application in a browser window of its own (app or kiosk mode).
#include <string>
#include <vector>

std::string browserProfileFolder(const std::string& home, const std::string& tmpdir);
std::vector<std::string> browserArguments(const std::string& profile, const std::string& url, bool kiosk);

// Runs on a thread of its own; never waits for the browser.
void openAppWindow(const std::string& url, bool kiosk);
