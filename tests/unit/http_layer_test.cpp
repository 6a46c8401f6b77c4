// The HTTP layer under handlers: how bodies reach them, that a slow handler
// holds up nobody else, and the rule that decides which ranges are answered.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <future>
#include <thread>

#include "http/byte_ranges.h"
#include "http/helpers.h"
#include "support/in_process_server.h"

using namespace std::chrono_literals;
using Kind = http::RangePlan::Kind;

// The handler reports what it received as text, so one string comparison checks field names, sizes
// and order, and the file both in memory and on disk. The final nota= part goes through
// http::formValue, which must find the same value as the loop over the form.
TEST(HttpLayer, MultipartFieldsAndFilesReachTheHandler) {
  testing_support::InProcessServer server;
  // Filled in by the handler and read after Post has returned, when the handler is done with it.
  std::filesystem::path seenPath;
  server.router.handle("/echo", [&](RequestContext& ctx) {
    std::string out;
    for (const auto& [k, v] : ctx.req.form) out += k + "=" + std::to_string(v.size()) + ";";
    for (const auto& f : ctx.req.files) {
      seenPath = f.path;
      out += "file " + f.field + " " + f.filename + " " + std::to_string(f.size) + " on disk " +
             std::to_string(std::filesystem::file_size(f.path)) + ";";
    }
    out += "nota=" + http::formValue(ctx.req, "nota");
    ctx.res.setContent(out, "text/plain");
  });
  server.start();
  // 3 * 1024 * 1024 is 3145728 bytes, the number expected twice in the answer: once from f.size
  // and once from the file system.
  std::string big(3 * 1024 * 1024, 'x');
  httplib::MultipartFormDataItems items = {
      {"nota", "uma nota", "", ""},
      {"vazio", "", "", ""},
      {"arquivo", big, "dados.mdb", "application/octet-stream"},
  };
  auto r = server.client().Post("/echo", items);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // "uma nota" is 8 bytes long, hence nota=8. The empty field must still arrive, as vazio=0, and
  // not be dropped.
  EXPECT_EQ(r->body, "nota=8;vazio=0;file arquivo dados.mdb 3145728 on disk 3145728;nota=uma nota");
  // The temporary file is gone before the answer leaves.
  EXPECT_FALSE(seenPath.empty());
  // The handler could read the file's size, so it did exist while the handler ran. The path must
  // be non-empty as well, or this check would pass without a file ever having been seen.
  EXPECT_FALSE(std::filesystem::exists(seenPath));
}

TEST(HttpLayer, FormsUpToAMegabyteAndNoMore) {
  testing_support::InProcessServer server;
  server.router.handle("/form", [](RequestContext& ctx) {
    ctx.res.setContent(std::to_string(http::formValue(ctx.req, "campo").size()), "text/plain");
  });
  server.start();
  // With "campo=" in front the body is 1000006 bytes and must be accepted. The one refused below
  // has 1100006.
  std::string fits(1000 * 1000, 'a');
  auto ok = server.client().Post("/form", "campo=" + fits, "application/x-www-form-urlencoded");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body, std::to_string(fits.size()));
  // Without a declared length the limit is applied as the bytes arrive.
  std::string tooLong(1100 * 1000, 'a');
  // Counts bytes of tooLong only, without the "campo=" prefix, so it serves both as the offset of
  // the next piece and as the end test.
  std::size_t sent = 0;
  auto refused = server.client().Post(
      "/form",
      [&](size_t, httplib::DataSink& sink) {
        std::string piece = sent == 0 ? "campo=" : "";
        // 1100000 bytes go out as 16 pieces of 65536 and a last one of 51424. The min keeps the
        // final piece from running past the end.
        std::size_t n = std::min<std::size_t>(64 * 1024, tooLong.size() - sent);
        piece += tooLong.substr(sent, n);
        sent += n;
        if (!sink.write(piece.data(), piece.size())) return false;
        // With no declared length, done() is what marks the end of the body. Without it the client
        // would keep asking for more.
        if (sent == tooLong.size()) sink.done();
        return true;
      },
      "application/x-www-form-urlencoded");
  // The rest of the body is read and dropped, so the refusal reaches the client.
  ASSERT_TRUE(refused) << httplib::to_string(refused.error());
  EXPECT_EQ(refused->status, 413);
}

TEST(HttpLayer, ASlowHandlerHoldsUpNoOtherRequest) {
  testing_support::InProcessServer server;
  // The slow handlers stay inside until the test lets them go.
  std::mutex mu;
  // Serves both directions: handlers announce that they are inside, and the test announces the
  // release. Each waiter therefore checks its own predicate, and notify_all is used so that the
  // right one wakes.
  std::condition_variable changed;
  int inside = 0;
  bool release = false;
  server.router.handle("/slow", [&](RequestContext& ctx) {
    std::unique_lock lock(mu);
    ++inside;
    changed.notify_all();
    // Waiting gives up mu, which lets the other slow handlers enter and count themselves. The
    // predicate also covers a release that came before the wait.
    changed.wait(lock, [&] { return release; });
    ctx.res.setContent("slow", "text/plain");
  });
  server.router.handle("/fast", [](RequestContext& ctx) { ctx.res.setContent("fast", "text/plain"); });
  server.start();
  // Takes mu itself, so it must be called without holding it.
  auto letGo = [&] {
    std::lock_guard lock(mu);
    release = true;
    changed.notify_all();
  };
  // A future from std::async blocks in its destructor until its task ends. Every way out of this
  // test must therefore call letGo first, or it would hang.
  std::vector<std::future<httplib::Result>> slow;
  for (int i = 0; i < 4; ++i) slow.push_back(std::async(std::launch::async, [&] { return server.client().Get("/slow"); }));
  {
    std::unique_lock lock(mu);
    const bool allInside = changed.wait_for(lock, 20s, [&] { return inside == 4; });
    if (!allInside) {
      // letGo locks the same non-recursive mutex. It has to run before FAIL, which returns from
      // the test and destroys the futures.
      lock.unlock();
      letGo();
      FAIL() << "only " << inside << " of 4 slow requests reached their handler";
    }
  }
  // Four handlers are busy and none will end before this answer came.
  auto client = server.client();
  // If the fast request were queued behind the slow ones, it would fail after 10 seconds. The
  // release comes only after this call, so waiting longer could not help.
  client.set_read_timeout(10, 0);
  auto fast = client.Get("/fast");
  // Released before the assertion, since a failed ASSERT returns at once and the futures would
  // wait for handlers still held.
  letGo();
  ASSERT_TRUE(fast) << "a fast request waited for the slow ones";
  EXPECT_EQ(fast->body, "fast");
  for (auto& f : slow) {
    auto r = f.get();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "slow");
  }
}

TEST(ByteRanges, PlanFollowsTheRule) {
  // Both ends of a range are inclusive: {0, 9} is ten bytes.
  struct Case {
    std::string header;
    Kind kind;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  };
  const std::uint64_t size = 1000;
  // With 1000 bytes the last offset is 999, so 990-2000 is cut to 990-999 and -10 means the same
  // last ten bytes. Ranges keep the order asked for. One that starts past the end is dropped while
  // another can be served; only when none is left is the plan Unsatisfiable.
  const std::vector<Case> cases = {
      {"", Kind::Whole, {}},
      {"bytes=0-9", Kind::Partial, {{0, 9}}},
      {"bytes=990-2000", Kind::Partial, {{990, 999}}},
      {"bytes=-10", Kind::Partial, {{990, 999}}},
      {"bytes=-5000", Kind::Partial, {{0, 999}}},
      {"bytes=500-", Kind::Partial, {{500, 999}}},
      {"bytes=100-199, 0-9", Kind::Partial, {{100, 199}, {0, 9}}},
      {"bytes=0-9,5-20", Kind::Whole, {}},           // overlapping
      {"bytes=9-0", Kind::Whole, {}},                // malformed
      {"bytes=a-b", Kind::Whole, {}},
      {"items=0-9", Kind::Whole, {}},
      {"bytes=0-0,2-2,4-4,6-6,8-8,10-10,12-12,14-14,16-16", Kind::Whole, {}},  // more than eight
      {"bytes=1000-", Kind::Unsatisfiable, {}},
      {"bytes=-0", Kind::Unsatisfiable, {}},
      {"bytes=2000-3000,0-1", Kind::Partial, {{0, 1}}},
  };
  for (const auto& c : cases) {
    auto plan = http::planRanges(c.header, size);
    EXPECT_EQ(plan.kind, c.kind) << c.header;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> got;
    for (auto& r : plan.ranges) got.emplace_back(r.first, r.last);
    EXPECT_EQ(got, c.ranges) << c.header;
  }
}

TEST(ByteRanges, NoAnswerIsLargerThanTheContent) {
  static const std::string content(100, 'z');
  struct Case {
    std::string range;
    int status;
  };
  const std::vector<Case> cases = {
      {"bytes=0-9", 206},
      {"bytes=0-0,50-50", 200},  // the multipart framing would outgrow the content
      {"bytes=200-", 416},
  };
  for (const auto& c : cases) {
    http::Request req;
    req.method = "GET";
    req.headers = {{"Range", c.range}};
    http::Response res;
    http::sendBytes(req, res, http::ByteSource::memory(content), "text/plain");
    EXPECT_EQ(res.status, c.status) << c.range;
    // The size is compared only where the response carries a stream; otherwise the status alone
    // decides.
    if (res.stream) EXPECT_LE(res.stream->size(), content.size()) << c.range;
  }
}
