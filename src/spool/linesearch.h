#pragma once

#include "searchrequest.h"

#include <atomic>
#include <optional>

class TPageIndexer;
class TStringList;

// Looks for `request` in a list of lines held in memory, line by line: a
// match lies inside one line as the list holds it. The pages are those of
// `index`, the list's complete index. Throws TSearchCancelled.
std::optional<TSearchHit> FindInLines(const TStringList& lines, const TPageIndexer& index,
                                      const TSearchRequest& request, const std::atomic<bool>& cancel);
