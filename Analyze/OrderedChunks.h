#pragma once
// OrderedChunks: a report of many like items formatted on a pool's workers
// and written in order, the same bytes as one thread formatting them all.
//
// The items [0, count) are cut into chunks of consecutive items; each chunk
// is formatted by one task into a text of its own, and the calling thread
// writes the texts to the stream in the chunks' order as they are ready. At
// most a few chunks per worker are formatted ahead of the writer, so the
// memory held is a few chunks' text, not the report's. Without a pool (or
// when there are too few items for a second chunk) everything is formatted
// on the calling thread.
//
// `format(text, begin, end)` appends items [begin, end) to `text`; it is
// called on several threads at once, for different ranges, and must read
// only what no one changes meanwhile. Both calls block until every task they
// posted has ended; the first exception a task threw (memory that ran out)
// is then passed on; what was written is the report's beginning, in whole
// chunks, none from the failed one on.
// Never call them from one of the pool's own workers.

#include "Threads/ThreadPool.h"

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace Analyze {

using FormatRange = std::function<void(std::string& text, std::size_t begin, std::size_t end)>;

void writeOrderedChunks(std::ostream& out, std::size_t count, ThreadPool* pool, const FormatRange& format,
                        std::size_t itemsPerChunk = 2048);

// `task(begin, end)` run over [0, count) in chunks on the pool's workers (the
// calling thread taking its share); for what a report measures before it
// formats, such as the width of a column.
void forEachChunk(std::size_t count, ThreadPool* pool, const std::function<void(std::size_t, std::size_t)>& task,
                  std::size_t itemsPerChunk = 4096);

} // namespace Analyze
