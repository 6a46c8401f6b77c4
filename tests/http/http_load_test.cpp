// Clients that try to wear the server down, bounded in count and time: many
// ranges, slow clients from one address, a download of hundreds of megabytes.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "support/http_server.h"
#include "support/raw_http.h"

using namespace std::chrono_literals;
using testing_support::RawConnection;
using testing_support::residentKiB;
using testing_support::TestServer;

namespace {

std::string request(const std::string& head) { return head + "Host: localhost\r\n\r\n"; }

constexpr const char* kFont = "/static/vendor/inter/files/inter-latin-400-normal.woff2";

}  // namespace

TEST(HttpLoad, ThousandsOfRangesAreAnsweredSmallWithMemoryFlat) {
  if (!testing_support::kResidentMemoryMeasurable) GTEST_SKIP() << testing_support::kNoMemoryFigureUnderSanitizer;

  TestServer s;
  // The size of the complete font is the yardstick for the range answers below.
  auto whole = s.client().Get(kFont);
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->status, 200);
  const std::size_t size = whole->body.size();
  std::string ranges = "bytes=0-0";
  // The list runs 0-0, 2-2, 4-4 up to 3998-3998: 2,000 single bytes with a gap after each, so no
  // two ranges touch and could be joined into one.
  for (int i = 1; i < 2000; ++i) ranges += "," + std::to_string(i * 2) + "-" + std::to_string(i * 2);
  const long before = residentKiB(s.pid());
  // Eight clients at once, ten requests each.
  std::vector<std::thread> clients;
  // Eight threads add to this counter, so it is atomic; it is compared only after they have been
  // joined.
  std::atomic<int> small = 0;
  for (int c = 0; c < 8; ++c)
    clients.emplace_back([&] {
      RawConnection conn("127.0.0.1", s.port);
      for (int i = 0; i < 10; ++i) {
        // A client whose send fails gives up its remaining requests. The count then stays under 80
        // and the check after the join reports it.
        if (!conn.send("GET " + std::string(kFont) + " HTTP/1.1\r\nRange: " + ranges + "\r\n" + request(""))) return;
        auto a = conn.read(5s, false);
        // A multipart answer wraps every range in header lines of its own, so thousands of
        // one-byte parts can outweigh the file. Only answers no larger than the whole font count
        // as small.
        if (a && a->bodyBytes <= size) ++small;
      }
    });
  for (auto& t : clients) t.join();
  const long after = residentKiB(s.pid());
  std::printf("2,000 ranges x 80: server resident memory %ld KiB before, %ld KiB after\n", before, after);
  EXPECT_EQ(small, 80);
  EXPECT_LT(after - before, 20 * 1024);
}

TEST(HttpLoad, SlowClientsFromOneAddressDoNotStopOthers) {
  TestServer s;
  // Sixty clients start a request and then send one header line every two seconds.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 60; ++i) {
    slow.push_back(std::make_unique<RawConnection>("127.0.0.1", s.port));
    // The blank line that ends the head is left out, so the server keeps waiting for more header
    // lines.
    slow.back()->send("GET /api/ping HTTP/1.1\r\nHost: localhost\r\n");
  }
  // Stopped (and joined) when the test leaves, however it leaves.
  std::jthread trickle([&](std::stop_token stop) {
    // The thread uses the connections in slow and is declared after them, so it is stopped and
    // joined before they are destroyed.
    for (int round = 0; !stop.stop_requested() && round < 10; ++round) {
      for (auto& c : slow) c->send("X-Slow: " + std::to_string(round) + "\r\n");
      // The two seconds are split into 20 short sleeps so that a stop request is noticed within
      // about 100 ms.
      for (int i = 0; i < 20 && !stop.stop_requested(); ++i) std::this_thread::sleep_for(100ms);
    }
  });
  // Meanwhile a client at another address is served within a second, request after request.
  std::this_thread::sleep_for(500ms);
  double worst = 0;
  for (int i = 0; i < 6; ++i) {
    // The clock starts before the connection is opened, so time spent waiting to be accepted
    // counts too.
    auto start = std::chrono::steady_clock::now();
    RawConnection other("127.0.0.1", s.port, "127.0.0.2");
    ASSERT_TRUE(other.connected());
    ASSERT_TRUE(other.send(request("GET /api/ping HTTP/1.1\r\n")));
    auto a = other.read(1s);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    worst = std::max(worst, ms);
    ASSERT_TRUE(a) << "request " << i << " from another address waited over a second";
    EXPECT_EQ(a->status, 200);
    std::this_thread::sleep_for(700ms);
  }
  std::printf("60 slow clients: slowest answer to another address %.2f ms\n", worst);
}

TEST(HttpLoad, AFileOfHundredsOfMegabytesIsStreamedWithMemoryFlat) {
  if (!testing_support::kResidentMemoryMeasurable) GTEST_SKIP() << testing_support::kNoMemoryFigureUnderSanitizer;

  TestServer s;
  const std::uint64_t size = 300ull * 1024 * 1024;
  std::filesystem::create_directories(s.dataDir / "backups");
  {
    int fd = ::open((s.dataDir / "backups" / "grande.sqlite").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Growing the empty file sets its length without writing 300 MiB of data. Only the last three
    // bytes are then written, as a mark for the range request to find.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::pwrite(fd, "fim", 3, static_cast<off_t>(size - 3));
    ::close(fd);
  }
  const long before = residentKiB(s.pid());
  long peak = before;
  std::jthread watch([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      // Memory is sampled every 20 ms during the download, because a figure taken afterwards would
      // miss a rise that had already gone. This thread alone writes peak while it runs.
      peak = std::max(peak, residentKiB(s.pid()));
      std::this_thread::sleep_for(20ms);
    }
  });
  std::string cookie = TestServer::adminHeaders().begin()->second;
  RawConnection conn("127.0.0.1", s.port);
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(conn.send("GET /backups/grande.sqlite HTTP/1.1\r\nCookie: " + cookie + "\r\n" + request("")));
  auto a = conn.read(60s, false);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The last bytes of the same file, by range.
  ASSERT_TRUE(conn.send("GET /backups/grande.sqlite HTTP/1.1\r\nRange: bytes=-3\r\nCookie: " + cookie + "\r\n" +
                        request("")));
  auto tail = conn.read(5s);
  // The watcher is joined before any answer is checked, so peak can be read below without racing
  // its writes.
  watch.request_stop();
  watch.join();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 200);
  EXPECT_EQ(a->bodyBytes, size);
  ASSERT_TRUE(tail);
  // The range bytes=-3 asks for the last three bytes, offsets 314,572,797 to 314,572,799, where
  // the mark was written. It goes over the same connection, so the long download must have left
  // that usable.
  EXPECT_EQ(tail->status, 206);
  EXPECT_EQ(tail->body, "fim");
  std::printf("300 MB download in %.2f s; server resident memory %ld KiB before, peak %ld KiB\n", seconds, before, peak);
  EXPECT_LT(peak - before, 20 * 1024);
}
