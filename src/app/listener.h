#pragma once
// Claims the TCP port for the web server, taking it over from an earlier
// instance of this program or moving to the next free port.
#include <httplib.h>

#include <string>

#include "core/result.h"

// Binds http on all interfaces; returns the port text actually used.
Result<std::string> setupListener(httplib::Server& http, const std::string& port);
