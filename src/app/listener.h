#pragma once
// Claims the TCP port for the web server, taking it over from an earlier
// instance of this program or moving to the next free port.
#include <string>

#include "core/result.h"

struct Listener {
  int fd = -1;       // listening on every address, IPv6 and IPv4
  std::string port;  // the port actually used
};

Result<Listener> setupListener(const std::string& port);

// Listens on every address at that port, with no hand-over and no search for
// another port (the HTTPS port is a setting the user chose).
Result<int> listenOnPort(const std::string& port);
