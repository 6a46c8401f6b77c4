#pragma once
// The certificate and key the HTTPS port serves: the files the installation
// names, or a self-signed certificate made at the first start and kept in the
// data folder (made anew only when missing, unreadable or expired).
#include <string>

#include "core/result.h"
#include "http/server.h"

struct TlsFiles {
  std::string certificatePath;  // VARLO_TLS_CERT
  std::string keyPath;          // VARLO_TLS_KEY
};

// Reads the named files, or with both paths empty the kept self-signed
// certificate of dataFolder (making it when needed).
Result<http::TlsIdentity> loadTlsIdentity(const TlsFiles& files, const std::string& dataFolder);

// Makes a self-signed certificate for this machine's names and addresses.
Result<http::TlsIdentity> makeSelfSignedIdentity();

// The SHA-256 fingerprint of the first certificate of a PEM text, as
// colon-separated upper-case hex pairs (how browsers and phones show it).
Result<std::string> certificateFingerprint(const std::string& certificatePem);
