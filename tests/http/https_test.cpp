// HTTPS for the office network, on the real executable: with VARLO_HTTPS_PORT
// and no certificate of its own the program makes a self-signed one, keeps it
// in the data folder and shows its fingerprint; a client that trusts exactly
// that certificate logs in over TLS and gets a Secure cookie; loopback stays
// plain; a plain request from another machine is sent to HTTPS.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "auth_support.h"
#include "support/raw_http.h"

using namespace auth_support;
using namespace std::chrono_literals;
using testing_support::RawConnection;

namespace {

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The SHA-256 fingerprint of a PEM certificate as "AB:CD:...", or "".
std::string fingerprintOf(const std::string& pem) {
  BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  if (!cert) return "";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  X509_digest(cert, EVP_sha256(), digest, &n);
  X509_free(cert);
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    char pair[4];
    std::snprintf(pair, sizeof pair, i ? ":%02X" : "%02X", digest[i]);
    out += pair;
  }
  return out;
}

// An IPv4 address of this machine other than loopback, or "".
std::string otherAddress() {
  ifaddrs* list = nullptr;
  std::string found;
  if (::getifaddrs(&list) != 0) return "";
  for (auto* a = list; a && found.empty(); a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
    if (!std::string(text).starts_with("127.")) found = text;
  }
  ::freeifaddrs(list);
  return found;
}

ServerOptions httpsOptions(int httpsPort, const std::filesystem::path& dataDir = {}) {
  auto opts = withAdmin();
  opts.env["VARLO_HTTPS_PORT"] = std::to_string(httpsPort);
  opts.dataDir = dataDir;
  return opts;
}

std::unique_ptr<httplib::SSLClient> trustingOnly(const std::filesystem::path& certificate, int port) {
  auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
  c->set_ca_cert_path(certificate.c_str());
  c->enable_server_certificate_verification(true);
  c->set_read_timeout(20, 0);
  return c;
}

}  // namespace

TEST(Https, AClientTrustingTheGeneratedCertificateLogsInWithASecureCookie) {
  const int httpsPort = testing_support::freePort();
  TestServer s(httpsOptions(httpsPort));
  const auto certificate = s.dataDir / "tls" / "certificado.pem";
  const std::string pem = readText(certificate);
  ASSERT_NE(pem.find("BEGIN CERTIFICATE"), std::string::npos);
  const auto key = s.dataDir / "tls" / "chave.pem";
  EXPECT_EQ(std::filesystem::status(key).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_NE(s.stdoutText().find("(SHA-256): " + fingerprintOf(pem)), std::string::npos) << s.stdoutText();

  auto tls = trustingOnly(certificate, httpsPort);
  auto login = tls->Post("/login", httplib::Params{{"usuario", "admin"}, {"senha", kAdminPassword}});
  ASSERT_TRUE(login) << "TLS exchange failed: " << httplib::to_string(login.error());
  expectRedirect(login, "/");
  const std::string cookie = testing_support::setCookieValue(login, "varlo_session");
  ASSERT_FALSE(cookie.empty());
  EXPECT_NE(cookie.find("; Secure"), std::string::npos) << cookie;
  auto page = tls->Get("/", {{"Cookie", cookie.substr(0, cookie.find(';'))}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);

  // The certificate is what the client checks: one trusting only other
  // authorities refuses the connection.
  httplib::SSLClient stranger("127.0.0.1", httpsPort);
  stranger.enable_server_certificate_verification(true);
  stranger.set_ca_cert_path("/dev/null");
  EXPECT_FALSE(stranger.Get("/login"));

  // The window on this machine keeps plain HTTP, and its cookie is not Secure
  // (a browser would not send it back over HTTP).
  auto plain = s.client().Post("/login", httplib::Params{{"usuario", "admin"}, {"senha", kAdminPassword}});
  ASSERT_TRUE(plain);
  expectRedirect(plain, "/");
  EXPECT_EQ(testing_support::setCookieValue(plain, "varlo_session").find("Secure"), std::string::npos);
}

TEST(Https, TheCertificateIsKeptAcrossStarts) {
  const int httpsPort = testing_support::freePort();
  auto dataDir = testing_support::makeTempFolder("https");
  std::string first;
  {
    TestServer s(httpsOptions(httpsPort, dataDir));
    first = readText(dataDir / "tls" / "certificado.pem");
  }
  TestServer again(httpsOptions(httpsPort, dataDir));
  EXPECT_EQ(readText(dataDir / "tls" / "certificado.pem"), first);
  EXPECT_NE(again.stdoutText().find(fingerprintOf(first)), std::string::npos);
  auto tls = trustingOnly(dataDir / "tls" / "certificado.pem", httpsPort);
  auto r = tls->Get("/login");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 200);
  std::error_code ec;
  std::filesystem::remove_all(dataDir, ec);
}

TEST(Https, APlainRequestFromAnotherMachineIsSentToHttps) {
  const std::string address = otherAddress();
  if (address.empty()) GTEST_SKIP() << "this machine has no address but loopback to come from";
  const int httpsPort = testing_support::freePort();
  TestServer s(httpsOptions(httpsPort));
  RawConnection conn(address, s.port, address);
  ASSERT_TRUE(conn.connected());
  ASSERT_TRUE(conn.send("POST /login?x=1 HTTP/1.1\r\nHost: " + address + ":" + std::to_string(s.port) +
                        "\r\nContent-Length: 0\r\n\r\n"));
  auto a = conn.read(2s);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 308);
  EXPECT_EQ(a->header("Location"), "https://" + address + ":" + std::to_string(httpsPort) + "/login?x=1");
  EXPECT_EQ(a->header("X-Content-Type-Options"), "nosniff");
}
