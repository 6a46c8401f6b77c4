#pragma once
// Who reaches the workbooks kept in the output folder "saida": the user whose
// request wrote a file and the administrators. Each file's writer is recorded
// when it is written.
#include <string>

#include "server/handlers/request_context.h"

namespace output_access {

// Records the request's user as the writer of a saved file, given as
// "saida/<name>" or "/saida/<name>". A file left unrecorded (the record
// failed) is reached by administrators only.
void recordWriter(RequestContext& ctx, const std::string& savedPath);

// Whether the request's user may fetch or open the file of the output folder
// named name (a plain file name, no folder part).
bool mayReach(RequestContext& ctx, const std::string& name);

}  // namespace output_access
