#pragma once

#include <cstddef>

// The first CR, LF or NUL in [p, end), or end when there is none. Scans
// sixteen bytes at a time: this is the inner loop of splitting a spool of
// hundreds of megabytes into lines.
const char* FindLineEndOrNul(const char* p, const char* end);
