// Copying packaged entries out of the program file, raw or zlib-inflated.
// Where they go (the scratch folder) is the platform's: platform/scratch_folder.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/result.h"

namespace saver {

inline constexpr int64_t kRawChunkSize = 0x80000;  // 512 KiB

// Copies one entry of `source` to `destination` (replacing it). Packed
// entries are inflated as a zlib stream, writing at most dataSize bytes; a
// stream that ends early writes what it produced. Succeeds when
// `destination` holds the entry's bytes; a failure names the check or the
// read or write that failed and leaves no file. Memory stays bounded
// whatever the sizes claim.
Result<void> ExtractEntry(const std::string& source, const std::string& destination, bool packed,
                          int64_t offset, int64_t packedSize, int64_t dataSize);

// Takes a run of extracted bytes; false stops the extraction.
using ExtractSink = std::function<bool(const uint8_t* data, size_t size)>;

// The same extraction from a source held in memory, the bytes handed to
// `sink` in order instead of written to a file. Fails on the same checks,
// or when the sink stopped it.
Result<void> ExtractEntryBytes(const uint8_t* source, size_t sourceSize, bool packed,
                               int64_t offset, int64_t packedSize, int64_t dataSize,
                               const ExtractSink& sink);

// The same extraction from the file `source`, the bytes handed to `sink` in
// runs of at most 64 KiB as they are inflated (a reader can start on the
// first run at once). Fails on the same checks, or when the sink stopped it.
Result<void> ExtractEntryToSink(const std::string& source, bool packed, int64_t offset,
                                int64_t packedSize, int64_t dataSize, const ExtractSink& sink);

// The operating-system version code; there is no such code off Windows.
int GetOSVersionCode();

}  // namespace saver
