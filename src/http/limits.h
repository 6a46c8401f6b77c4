#pragma once
// What one client may ask of the server. The figures are the policy; the
// server applies them before any handler runs.
#include <cstdint>

namespace http::limits {

// Fields of a form (url-encoded body, or the non-file parts of a multipart one).
inline constexpr std::uint64_t kFormBytes = 1024 * 1024;
// File data of one multipart body (an import of an Access file or a workbook).
inline constexpr std::uint64_t kUploadBytes = 100ull * 1024 * 1024;
// A multipart body as a whole: files, fields and the framing between parts.
inline constexpr std::uint64_t kMultipartBytes = kUploadBytes + kFormBytes + 64 * 1024;

// Connections one address may hold at once; a browser opens six per host.
inline constexpr unsigned kConnectionsPerAddress = 32;
// All connections at once, well below the usual limit of 1024 open files a process gets.
inline constexpr unsigned kConnections = 512;
// Seconds a connection may stay silent (while a request arrives or between kept-alive requests).
inline constexpr unsigned kIdleSeconds = 10;
// Seconds within which a request's head (request line and headers) must arrive
// whole, from the connection's opening or the previous answer, however it trickles.
inline constexpr unsigned kHeadSeconds = 5;
// Connections that may wait for a head at once; past it the longest-waiting is
// closed, leaving room for clients that send their requests at once.
inline constexpr unsigned kConnectionsAwaitingHead = kConnections * 3 / 4;
// Memory for one connection's request line, headers and read buffer.
inline constexpr std::size_t kConnectionMemory = 128 * 1024;
// Threads that run handlers; connection input and output never need one.
inline constexpr std::size_t kWorkers = 16;
// Threads of the connection loop.
inline constexpr unsigned kLoopThreads = 2;

}  // namespace http::limits
