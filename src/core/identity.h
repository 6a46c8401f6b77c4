#pragma once

// The identity text /api/ping answers and a starting instance compares.
inline constexpr const char* kAppIdentity = "varlo-app";
