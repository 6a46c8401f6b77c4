#pragma once
// The start-up work that follows listening, in one list (see
// core/after_listening.h for when work belongs here rather than before).
#include <vector>

#include "core/after_listening.h"

struct Server;

std::vector<AfterListeningTask> afterListeningTasks(Server& server);
