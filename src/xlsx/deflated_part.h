#pragma once
// One part of a workbook package deflated as it is written, into a temporary
// file: a part of any length costs memory for the pieces in flight only, and
// its text is never written out whole. The archive then takes the deflated
// bytes as they are.
//
// Deflating costs about as much as reading the rows from the database, so it
// runs on a thread of its own: the next rows are read and turned into text
// while the previous ones are deflated.
//
// The part's opening bytes (its head) go into the file undeflated, as a
// stored block, so that they can be rewritten once the rest is known: a sheet
// states the range it fills before its first row.
#include <zip.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"

namespace xlsx {

class DeflatedPart {
 public:
  // level: zlib's, 1 (fastest) to 9. The head may hold up to 65535 bytes.
  static Result<DeflatedPart> start(std::string head, int level);

  DeflatedPart(DeflatedPart&&) noexcept;
  DeflatedPart& operator=(DeflatedPart&&) noexcept;
  ~DeflatedPart();

  // Appends text after the head, taking the string; returns an empty one
  // (with room already made) for the next text. Waits while two earlier
  // texts are still being deflated.
  std::string write(std::string text);
  // Ends the deflated stream; nothing is written after it.
  Result<> finish();
  // Replaces head bytes from offset with text of the same length (after finish).
  Result<> rewriteHead(std::size_t offset, std::string_view text);
  // Adds the finished part to the archive under name (the archive reads it
  // when it is closed, so the part must outlive that); false with the
  // library's error text.
  bool addTo(zip_t* archive, const char* name, std::string& error);

  struct State;

 private:
  explicit DeflatedPart(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace xlsx
