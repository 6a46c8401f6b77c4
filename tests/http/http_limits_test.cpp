// What the HTTP layer promises every client, checked on the real executable:
// forms up to a megabyte, bodies refused from their declared length, a body-less
// POST answered at once, conflicting lengths refused, IPv6, no delay on a
// kept-alive connection.
#include <gtest/gtest.h>

#include <chrono>

#include "support/raw_http.h"
#include "support/server_database.h"

using namespace std::chrono_literals;
using testing_support::RawConnection;
using testing_support::TestServer;

namespace {

// The head passed in must end with the line break of its last header line, because Host and the
// blank line are joined straight on. No Content-Length is added for the body, so a caller that
// sends one states its length itself.
std::string request(const std::string& head, const std::string& body = "") {
  return head + "Host: localhost\r\n\r\n" + body;
}

class HttpLimits : public testing_support::ServerDatabaseTest {};

}  // namespace

TEST_F(HttpLimits, ALongNoteIsSavedWhole) {
  // The query at the end reads observacao without a WHERE, so the saved entry has to be the only
  // row in fluxo.
  exec("DELETE FROM fluxo");
  // Whole copies are appended until the text reaches 20,480 bytes, so the note ends slightly above
  // 20 KiB. The sentence holds &, =, +, %, ; and accented letters, which have a meaning of their
  // own in a form body or need escaping there; a mistake in decoding would cut or alter the note.
  std::string note;
  while (note.size() < 20 * 1024) note += "Nota longa com acentuação & símbolos = + % ; ";
  auto r = server_.client().Post("/fluxo/salvar", TestServer::userHeaders(),
                                 httplib::Params{{"codigocontas", "1"},
                                                 {"datamovimento", "2024-05-10"},
                                                 {"historico", "Entrada com nota"},
                                                 {"valorentrada", "10,00"},
                                                 {"observacao", note}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 303);
  EXPECT_EQ(text("SELECT observacao FROM fluxo"), note);
}

TEST(HttpLimitsRaw, BodiesAreRefusedFromTheirDeclaredLengthBeforeReading) {
  TestServer s;
  struct Case {
    std::string name, contentType;
    std::uint64_t length;
  };
  // The form case declares 1,048,577 bytes, a single byte over the megabyte, so it pins the exact
  // edge. The other two lie well past their limits.
  const std::vector<Case> cases = {
      {"upload over 100 MiB", "multipart/form-data; boundary=xyz", 102ull * 1024 * 1024},
      {"form over 1 MiB", "application/x-www-form-urlencoded", 1024 * 1024 + 1},
      {"other body over 1 MiB", "application/json", 5 * 1024 * 1024},
  };
  for (const auto& c : cases) {
    // Each case needs its own connection, since the server is expected to close it after refusing.
    RawConnection conn("127.0.0.1", s.port);
    // Only the head is sent: the answer must not wait for the body.
    ASSERT_TRUE(conn.send("POST /fluxo/salvar HTTP/1.1\r\nContent-Type: " + c.contentType +
                          "\r\nContent-Length: " + std::to_string(c.length) + "\r\n" + request("")));
    auto a = conn.read(2s);
    ASSERT_TRUE(a) << c.name;
    EXPECT_EQ(a->status, 413) << c.name;
    // The declared body never arrives, so the server could not tell where a next request would
    // begin on this connection; closing is the only way to stay in step.
    EXPECT_TRUE(conn.closedWithin(2s)) << c.name;
  }
}

TEST(HttpLimitsRaw, ConflictingLengthsAreRefusedAndABodylessPostIsAnsweredAtOnce) {
  TestServer s;
  {
    RawConnection conn("127.0.0.1", s.port);
    // The body is five bytes long and so agrees with the first length. A server that picked 5
    // would answer as usual, and one that picked 7 would wait for two more bytes; both would miss
    // the expected 400.
    ASSERT_TRUE(conn.send(request("POST /api/heartbeat HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 7\r\n", "hello")));
    auto a = conn.read(2s);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 400);
    EXPECT_TRUE(conn.closedWithin(2s));
  }
  {
    RawConnection conn("127.0.0.1", s.port);
    // With neither Content-Length nor Transfer-Encoding, an HTTP/1.1 request has an empty body, so
    // the blank line already completes it.
    ASSERT_TRUE(conn.send(request("POST /api/heartbeat HTTP/1.1\r\n")));
    auto a = conn.read(1s);
    ASSERT_TRUE(a) << "a POST without Content-Length waited for a body";
    EXPECT_EQ(a->status, 200);
    EXPECT_EQ(a->body, R"({"status":"ok"})");
  }
}

TEST(HttpLimitsRaw, HeadsTheServerCannotReadAreAnsweredWithTheProtectiveHeaders) {
  TestServer s;
  struct Case {
    std::string name, head;
    int status;
  };
  // The heads are written out in full instead of going through request(), because several are
  // broken exactly where that helper would add to them. In the control byte case the escape \x01
  // ends at the space, which is not a hex digit. The oversized header value alone is 204,800
  // bytes.
  const std::vector<Case> cases = {
      {"Content-Length not a number", "POST /api/heartbeat HTTP/1.1\r\nHost: localhost\r\nContent-Length: abc\r\n\r\n", 400},
      {"header fields over the limit", "GET / HTTP/1.1\r\nHost: localhost\r\nX-Big: " + std::string(200 * 1024, 'a') + "\r\n\r\n", 431},
      {"request line of one word", "GET\r\n\r\n", 400},
      {"request line of garbage", "GARBAGE\r\nHost: localhost\r\n\r\n", 400},
      {"request line starting with a space", " GET / HTTP/1.1\r\nHost: localhost\r\n\r\n", 400},
      {"control byte in the target", "GET /\x01 HTTP/1.1\r\nHost: localhost\r\n\r\n", 400},
      {"header line without a colon", "GET / HTTP/1.1\r\nHost: localhost\r\nBad Header\r\n\r\n", 400},
      {"HTTP/2.0 in clear", "GET / HTTP/2.0\r\nHost: localhost\r\n\r\n", 505},
  };
  for (const auto& c : cases) {
    RawConnection conn("127.0.0.1", s.port);
    conn.send(c.head);  // the server may close before the whole of an oversized head is sent
    auto a = conn.read(2s);
    ASSERT_TRUE(a) << c.name << ": no answer";
    EXPECT_EQ(a->status, c.status) << c.name;
    EXPECT_EQ(a->header("X-Content-Type-Options"), "nosniff") << c.name;
    EXPECT_EQ(a->header("X-Frame-Options"), "SAMEORIGIN") << c.name;
    EXPECT_EQ(a->header("Content-Security-Policy"), "frame-ancestors 'self'") << c.name;
    EXPECT_EQ(a->header("Content-Type"), "text/plain; charset=utf-8") << c.name;
    EXPECT_TRUE(conn.closedWithin(2s)) << c.name;
  }
}

TEST(HttpLimitsRaw, AChunkedFormOverTheLimitIsRefusedWith413) {
  TestServer s;
  RawConnection conn("127.0.0.1", s.port);
  ASSERT_TRUE(conn.send("POST /fluxo/salvar HTTP/1.1\r\nHost: localhost\r\n"
                        "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n"));
  const std::string chunk(64 * 1024, 'a');
  char size[16];
  // The size line of a chunk is hexadecimal: 65,536 bytes give "10000" and a line break, which
  // with the closing zero takes 8 of the 16 characters.
  std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
  bool sentAll = true;
  // The megabyte is full after 16 chunks and passed by the 17th, yet all 24 must be accepted. A
  // server that closed with unread data could reset the connection and the client would lose the
  // answer.
  for (int i = 0; i < 24 && sentAll; ++i) sentAll = conn.send(size + chunk + "\r\n");  // 1.5 MiB
  ASSERT_TRUE(sentAll) << "the connection was reset while the form arrived";
  // The chunk of size zero ends the body, so the form is complete before the answer is read.
  ASSERT_TRUE(conn.send("0\r\n\r\n"));
  auto a = conn.read(5s);
  ASSERT_TRUE(a) << "a chunked form over 1 MiB got no answer";
  EXPECT_EQ(a->status, 413);
  EXPECT_EQ(a->header("X-Content-Type-Options"), "nosniff");
}

// The file part of an upload goes to disk as it arrives: a 99 MiB upload
// leaves the server's peak memory far below the size of the file.
TEST(HttpLimitsRaw, ALargeUploadIsWrittenToDiskAsItArrives) {
  if (!testing_support::kResidentMemoryMeasurable) GTEST_SKIP() << testing_support::kNoMemoryFigureUnderSanitizer;

  TestServer s;
  // A peak does not fall again, so the starting figure has to be taken before the upload; the
  // difference at the end is then what the upload added.
  const long before = testing_support::peakResidentKiB(s.pid());
  ASSERT_GT(before, 0);
  const std::string head = "--xyz\r\nContent-Disposition: form-data; name=\"file\"; filename=\"dados.bin\"\r\n"
                           "Content-Type: application/octet-stream\r\n\r\n";
  const std::string tail = "\r\n--xyz--\r\n";
  // This is 103,809,024 bytes, below the 100 MiB named in the refusal test, so the upload is read
  // and not turned away from its declared length.
  const std::uint64_t fileBytes = 99ull * 1024 * 1024;
  RawConnection conn("127.0.0.1", s.port);
  // The declared length counts the part's opening lines and the closing boundary as well as the
  // file. The opening lines travel as the body argument of request(), directly after the blank
  // line.
  ASSERT_TRUE(conn.send("POST /importar_fluxo HTTP/1.1\r\nCookie: " + TestServer::adminHeaders().begin()->second +
                        "\r\nX-Requested-With: XMLHttpRequest\r\nContent-Type: multipart/form-data; boundary=xyz\r\n"
                        "Content-Length: " + std::to_string(head.size() + fileBytes + tail.size()) + "\r\n" +
                        request("", head)));
  // The piece size divides the file size evenly, so the loop sends exactly 99 pieces. With a
  // remainder the last piece would run past Content-Length.
  const std::string piece(1024 * 1024, 'x');
  for (std::uint64_t sent = 0; sent < fileBytes; sent += piece.size()) {
    // When a send fails, the server may already have answered, so that answer is fetched to
    // explain the failure.
    if (!conn.send(piece)) {
      auto early = conn.read(2s);
      FAIL() << "the server stopped reading after " << sent << " bytes: " << (early ? early->head + early->body : "");
    }
  }
  ASSERT_TRUE(conn.send(tail));
  auto a = conn.read(60s);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 400) << a->body;  // read whole, then refused for its extension
  EXPECT_NE(a->body.find("(.bin)"), std::string::npos) << a->body;
  const long grown = testing_support::peakResidentKiB(s.pid()) - before;
  std::printf("peak memory grew by %ld KiB for a 99 MiB upload\n", grown);
  // The bound is 32 MiB in KiB, about a third of the file; holding the whole upload in memory
  // would add some 99 MiB.
  EXPECT_LT(grown, 32 * 1024);
}

TEST(HttpLimitsRaw, IPv6LoopbackIsServed) {
  TestServer s;
  RawConnection conn("::1", s.port);
  ASSERT_TRUE(conn.connected());
  ASSERT_TRUE(conn.send(request("GET /api/ping HTTP/1.1\r\n")));
  auto a = conn.read(2s);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 200);
  EXPECT_NE(a->body.find("varlo-app"), std::string::npos);
}

TEST(HttpLimitsRaw, KeptAliveRequestsAreAnsweredWithoutDelay) {
  TestServer s;
  // Nagle's algorithm against delayed acknowledgements costs 40 ms on every
  // request after the first, every time; a busy machine only now and then. A
  // round passes when all three answers came within the bound; one of three
  // rounds must pass.
  bool fastRound = false;
  // Each round opens a new connection, and the loop stops at the first fast one. A slow answer
  // only spoils its round, while a missing answer fails the test at once.
  for (int round = 0; round < 3 && !fastRound; ++round) {
    RawConnection conn("127.0.0.1", s.port);
    fastRound = true;
    for (int i = 0; i < 3; ++i) {
      auto start = std::chrono::steady_clock::now();
      ASSERT_TRUE(conn.send(request("GET /static/app.js HTTP/1.1\r\n")));
      auto a = conn.read(2s);
      auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
      ASSERT_TRUE(a) << "request " << i;
      EXPECT_EQ(a->status, 200);
      // The bound lies under the 40 ms of a delayed acknowledgement, so one such wait is enough to
      // spoil the round.
      if (took >= 30ms) fastRound = false;
      std::printf("round %d: kept-alive request %d answered in %.2f ms\n", round + 1, i + 1, took.count() / 1000.0);
    }
  }
  EXPECT_TRUE(fastRound);
}
