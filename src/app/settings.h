#pragma once
// The installation settings, read from the environment once at start and
// handed to what needs them. Nothing below main reads the environment.
#include <functional>
#include <string>
#include <vector>

// The value of an environment variable, "" when it is unset.
using Environment = std::function<std::string(const char*)>;

struct Settings {
  std::string sessionKey;            // VARLO_SESSION_KEY, or a random key for this run
  bool sessionKeyGenerated = false;  // true when VARLO_SESSION_KEY was unset
  std::string adminPassword;         // VARLO_ADMIN_PASSWORD; "" seeds no administrator
  std::string demoOperatorPassword;  // VARLO_DEMO_OPERATOR_PASSWORD
  std::string port;                  // PORT; "" keeps the command line's port
  std::string kiosk;                 // VARLO_KIOSK; "" keeps the command line's choice
  // VARLO_ALLOWED_HOSTS: host names, separated by commas, that requests may
  // name besides localhost, address literals and this machine's own name.
  std::vector<std::string> allowedHosts;
  // VARLO_HTTPS_PORT: when set, the office network is served HTTPS on that
  // port (loopback keeps plain HTTP), with the certificate and key files of
  // VARLO_TLS_CERT and VARLO_TLS_KEY, or without them a self-signed
  // certificate kept in the data folder.
  std::string httpsPort;
  std::string tlsCertificate;
  std::string tlsKey;
};

Settings readSettings(const Environment& env);

// A session key of 39 random characters, good for this run only.
std::string randomSessionKey();
