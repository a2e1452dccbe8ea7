#pragma once

#include <string>
#include <vector>

// The two yardsticks every figure is divided by, measured on the same files
// in the same run so that a busy machine moves both alike.

// Reads the whole file into `buffer` (kept between calls, so that only the
// first call pays for fresh memory) and counts its LF bytes with memchr:
// the fastest a loader could possibly go.
long long MemchrLineCount(const std::string& path, std::vector<char>& buffer);

// Runs `wc -l path` as a child process and returns the count it prints:
// what the operator's own tools do. Throws std::runtime_error on failure.
long long WcLineCount(const std::string& path);
