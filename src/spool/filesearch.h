#pragma once

#include "searchrequest.h"

#include <atomic>
#include <optional>

class TByteSource;
class TPageIndexer;

// Looks for `request` in the text of a file, by byte offsets, a piece of a
// few hundred KiB at a time, never holding the text whole: the text and its
// pages are those `index` has of `source`. The index must be complete or
// being built. Throws TSearchCancelled, and ESpoolChanged when the file no
// longer holds what was indexed.
std::optional<TSearchHit> FindInFile(const TByteSource& source, const TPageIndexer& index,
                                     const TSearchRequest& request, const std::atomic<bool>& cancel);
