#pragma once
// A temporary file without a name: created in the temporary folder and
// unlinked at once, so nobody else can reach it and it goes away with the last
// descriptor that refers to it. Large answers are written into one and then
// streamed from it, keeping memory flat however many rows they hold.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

class ScratchFile {
 public:
  static Result<ScratchFile> create();
  // Takes over an open descriptor whose file has no name any more.
  static ScratchFile adopt(int fd, std::uint64_t size);
  // The finished file at path, opened for reading: one that is no longer
  // written (a copy kept in a folder), held open so that it can be sent
  // whatever happens to its name meanwhile.
  static Result<ScratchFile> openFinished(const std::string& path);

  ScratchFile() = default;
  ScratchFile(ScratchFile&& other) noexcept;
  ScratchFile& operator=(ScratchFile&& other) noexcept;
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile();

  // Appends the bytes; false (with errno's text in lastError()) when the disk refused.
  bool write(std::string_view bytes);
  std::string lastError() const;

  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }
  // A path that opens this file again while it is open here.
  std::string procPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  int error_ = 0;
};

// A new empty file in the temporary folder, for libraries that write only to
// a path; the caller unlinks it. Empty text when none could be made.
std::string scratchPath(std::string_view prefix);
