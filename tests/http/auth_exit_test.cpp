// Leaving the application through the exit page.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <thread>

#include "auth_support.h"

using namespace auth_support;

namespace {

// Drives the exit route of a real server process and checks both the answer and what becomes of
// the process. Asked through the server's own client, the process must end with status 0 after
// handing over the page; asked through another address of the machine, it must keep running and
// only clear the session cookie. Proof of scheduling and shutdown comes from the text the process
// wrote to stderr.
std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search resumes one character after each match, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// An IPv4 address of this machine other than loopback, if it has one.
std::string outsideAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return "";
  std::string found;
  for (auto* a = list; a && found.empty(); a = a->ifa_next) {
    // An interface may be listed without an address, so the pointer is tested before the family is
    // read through it.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK)) continue;
    char buf[INET_ADDRSTRLEN];
    auto* in = reinterpret_cast<sockaddr_in*>(a->ifa_addr);
    if (::inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf)) found = buf;
  }
  ::freeifaddrs(list);
  return found;
}

}  // namespace

TEST(AuthExitHttp, GoodbyePageThenTheProcessEndsOnceWithStatusZero) {
  TestServer s(withAdmin());
  auto first = s.client().Get("/exit", TestServer::adminHeaders());
  auto second = s.client().Post("/exit", "", "text/plain");  // arrives while the first is pending
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(first->body.find("<title>Saindo...</title>"), std::string::npos);
  EXPECT_NE(first->body.find("Encerrando o Varlo..."), std::string::npos);
  EXPECT_NE(first->body.find("Fechando o aplicativo..."), std::string::npos);
  EXPECT_EQ(testing_support::setCookieValue(first, "varlo_session").rfind("varlo_session=;", 0), 0u);
  // The process may already be gone when the second request arrives, so a missing answer is
  // accepted, but an answer that does come must be 200.
  if (second) EXPECT_EQ(second->status, 200);

  EXPECT_EQ(s.waitExit(std::chrono::seconds(5)), 0);
  // Each accepted request may log its own scheduling, hence at least one, while the shutdown must
  // run exactly once.
  EXPECT_GE(occurrences(s.stderrText(), "Encerramento agendado em 300 ms"), 1u) << s.stderrText();
  EXPECT_EQ(occurrences(s.stderrText(), "Encerrando aplicativo..."), 1u) << s.stderrText();
}

TEST(AuthExitHttp, GoodbyePageInThePageLanguage) {
  TestServer s(withAdmin());
  auto r = s.client().Get("/exit", {{"Cookie", "varlo_lang=es"}});
  ASSERT_TRUE(r);
  EXPECT_NE(r->body.find(R"(<html lang="es">)"), std::string::npos);
  EXPECT_NE(r->body.find("<title>Saliendo...</title>"), std::string::npos);
  EXPECT_NE(r->body.find("<h1>Cerrando Varlo...</h1>"), std::string::npos);
  EXPECT_EQ(s.waitExit(std::chrono::seconds(5)), 0);
}

TEST(AuthExitHttp, FromAnotherMachineExitOnlySignsOut) {
  std::string address = outsideAddress();
  if (address.empty()) GTEST_SKIP() << "no address other than loopback";
  TestServer s(withAdmin());
  httplib::Client remote(address, s.port);
  remote.set_connection_timeout(2, 0);
  auto r = remote.Get("/exit", TestServer::adminHeaders());
  // Having the address does not mean the server can be reached on it, so a failed connection skips
  // the test.
  if (!r) GTEST_SKIP() << "the server is not reachable on " << address;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(testing_support::setCookieValue(r, "varlo_session").rfind("varlo_session=;", 0), 0u);
  // An exit is logged when it is scheduled, before the answer leaves.
  EXPECT_EQ(s.stderrText().find("Encerramento agendado"), std::string::npos) << s.stderrText();
  EXPECT_TRUE(s.running());
}
