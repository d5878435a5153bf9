/*
 * Extracts an entry embedded in a larger file by three routes and checks that they agree: straight
 * to an output file, from memory through a sink, and through a stream that is read and then
 * written out. WriteSource surrounds the entry with random bytes and returns the offset and sizes
 * the calls need. The memory and stream helpers reduce their routes to a result plus the collected
 * bytes, so that one comparison covers both. Raw and packed entries are tried, then damaged ones,
 * where the routes must fail with the same reason and leave no output file.
 */
#include "package/extract.h"
#include "package/entry_stream.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_files.h"

namespace fs = std::filesystem;

namespace saver {
namespace {

using test::RandomBytes;
using test::TempDir;

// A source file: some leading bytes, then the entry, then some trailing bytes.
struct Source {
  std::string path;
  // Equals the number of leading bytes, 777, which is why the failure messages expected below can
  // spell out exact numbers.
  int64_t offset;
  // Length as stored in the file, so for a packed entry this is the compressed length, not the
  // length of the data it unpacks to.
  int64_t size;
  Bytes bytes;  // the whole file
};

// The in-memory extraction of the same entry: its result and what the sink got.
std::pair<Result<void>, Bytes> ExtractFromMemory(const Source& src, bool packed, int64_t offset,
                                                 int64_t packedSize, int64_t dataSize) {
  // Filled by the sink in the order the runs arrive. After a failure it still holds whatever was
  // delivered before it.
  Bytes got;
  Result<void> r = ExtractEntryBytes(src.bytes.data(), src.bytes.size(), packed, offset, packedSize,
                                     dataSize, [&](const uint8_t* b, size_t n) {
                                       got.insert(got.end(), b, b + n);
                                       return true;
                                     });
  return {r, got};
}

// Drops the failure details and keeps only success or not, so that a result can be compared with a
// plain pair of bool and bytes.
std::pair<bool, Bytes> Ok(const std::pair<Result<void>, Bytes>& r) {
  return {r.first.ok(), r.second};
}

// The same entry unpacked on the stream's thread and read in uneven runs
// while it comes; then written out as the file the extraction makes.
std::pair<Result<void>, Bytes> ExtractStreamed(const Source& src, bool packed, int64_t offset,
                                               int64_t packedSize, int64_t dataSize,
                                               const std::string& writeTo = {}) {
  EntryStream stream(src.path, packed, offset, packedSize, dataSize);
  Bytes got;
  unsigned char buf[7001];
  // The request size depends on how much has arrived: 13 bytes at a total of 0, then 7001 at 13,
  // then 13 again at 7014 if each read is filled. A return of 0 ends the loop for a failed stream
  // as well as a complete one, so only Finish below tells them apart.
  for (size_t n; (n = stream.Read(buf, got.size() % 3 ? sizeof buf : 13)) > 0;)
    got.insert(got.end(), buf, buf + n);
  Result<void> r = stream.Finish();
  if (!writeTo.empty()) {
    // Writing must succeed exactly when the extraction did, so a failed stream has to refuse to
    // make a file.
    EXPECT_EQ(stream.WriteTo(writeTo), r.ok());
  }
  return {r, got};
}

// Puts 777 bytes before the entry and 333 after it, so a wrong offset or an overlong read yields
// wrong bytes instead of passing unnoticed. The seeds are fixed, and a second call with the same
// directory writes to the same source.bin.
Source WriteSource(const TempDir& dir, const Bytes& entry) {
  Bytes all = RandomBytes(777, 99);
  const int64_t offset = int64_t(all.size());
  all.insert(all.end(), entry.begin(), entry.end());
  const Bytes tail = RandomBytes(333, 98);
  all.insert(all.end(), tail.begin(), tail.end());
  const std::string path = dir.File("source.bin");
  WriteFileBytes(path, all);
  return {path, offset, int64_t(entry.size()), all};
}

TEST(ExtractEntry, RawCopiesAcrossSeveralChunks) {
  TempDir dir;
  // Two full chunks plus a remainder, so both the step from chunk to chunk and a short last chunk
  // are exercised.
  const Bytes data = RandomBytes(size_t(kRawChunkSize) * 2 + 12345, 1);
  const Source src = WriteSource(dir, data);
  const std::string out = dir.File("SSIMG.JPG");
  ASSERT_TRUE(ExtractEntry(src.path, out, false, src.offset, 0, int64_t(data.size())));
  EXPECT_EQ(ReadFileBytes(out), data);
  EXPECT_EQ(Ok(ExtractFromMemory(src, false, src.offset, 0, int64_t(data.size()))),
            std::make_pair(true, data));
  const std::string streamed = dir.File("streamed.JPG");
  EXPECT_EQ(Ok(ExtractStreamed(src, false, src.offset, 0, int64_t(data.size()), streamed)),
            std::make_pair(true, data));
  EXPECT_EQ(ReadFileBytes(streamed), data);
  // A sink that refuses stops the extraction.
  int calls = 0;
  EXPECT_FALSE(ExtractEntryBytes(src.bytes.data(), src.bytes.size(), false, src.offset, 0,
                                 int64_t(data.size()), [&](const uint8_t*, size_t) {
                                   ++calls;
                                   return false;
                                 }));
  EXPECT_EQ(calls, 1);
}

TEST(ExtractEntry, PackedCases) {
  const Bytes data = RandomBytes(300000, 2);
  const Bytes z = Deflate(data);
  struct Case {
    const char* name;
    // May be less than the real compressed length: the truncated case passes only half of it.
    int64_t packedSize;  // bytes of the stream given to the call
    int64_t dataSize;
    bool ok;
    size_t expectedBytes;  // a prefix of data
  };
  const int64_t zs = int64_t(z.size());
  const Case cases[] = {
      {"whole stream", zs, int64_t(data.size()), true, data.size()},
      {"at most dataSize bytes are written", zs, 1000, true, 1000},
      {"a stream shorter than dataSize writes what it has", zs, int64_t(data.size()) * 10, true,
       data.size()},
      {"a small entry claiming 2 GiB stays small", zs, 0x7FFFFFFF, true, data.size()},
      {"a truncated stream writes what it produced", zs / 2, int64_t(data.size()), true, 0},
      {"empty entry", zs, 0, true, 0},
  };
  for (const Case& k : cases) {
    TempDir dir;
    const Source src = WriteSource(dir, z);
    const std::string out = dir.File("out.bin");
    EXPECT_EQ(ExtractEntry(src.path, out, true, src.offset, k.packedSize, k.dataSize).ok(), k.ok)
        << k.name;
    const Bytes got = ReadFileBytes(out);
    // How much half a stream yields is not fixed in advance, so this case checks bounds and
    // content instead of an exact length. The comparisons after it still require the other routes
    // to give exactly the bytes found in the file.
    if (std::string(k.name).find("truncated") != std::string::npos) {
      // Some but not all of the data, and exactly a prefix of it.
      EXPECT_GT(got.size(), 0u) << k.name;
      EXPECT_LT(got.size(), data.size()) << k.name;
      EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin())) << k.name;
    } else {
      EXPECT_EQ(got, Bytes(data.begin(), data.begin() + ptrdiff_t(k.expectedBytes))) << k.name;
    }
    // From memory: the same result and the same bytes.
    EXPECT_EQ(Ok(ExtractFromMemory(src, true, src.offset, k.packedSize, k.dataSize)),
              std::make_pair(k.ok, got))
        << k.name;
    // Streamed, when the claimed size may be held in memory: the same again,
    // and the same file.
    if (EntryStream::Fits(k.dataSize)) {
      const std::string streamed = dir.File("streamed.bin");
      EXPECT_EQ(Ok(ExtractStreamed(src, true, src.offset, k.packedSize, k.dataSize, streamed)),
                std::make_pair(k.ok, got))
          << k.name;
      EXPECT_EQ(ReadFileBytes(streamed), got) << k.name;
    }
  }
  // A size beyond what is held in memory is refused, not allocated.
  EXPECT_FALSE(EntryStream::Fits(EntryStream::kMaxBytes + 1));
  EXPECT_FALSE(EntryStream::Fits(-1));
}

// Each way of extracting fails with the reason naming the failed check.
TEST(ExtractEntry, FailuresLeaveNoFileAndSayWhy) {
  const Bytes data = RandomBytes(5000, 3);
  Bytes z = Deflate(data);
  Bytes corrupt = z;
  // XOR with a nonzero value changes each of these 30 bytes. The length stays the same, so the
  // range checks still pass and the failure has to come from inflating.
  for (size_t i = 10; i < 40; ++i) corrupt[i] ^= 0x5A;
  struct Case {
    const char* name;
    Bytes entry;
    bool packed;
    // Added to the correct values, so a row spoils one argument at a time. With 5000 raw bytes the
    // file is 777 + 5000 + 333 = 6110 bytes long, and a dataDelta of 100000 asks for 105000.
    int64_t offsetDelta, packedDelta, dataDelta;
    const char* reason;
  };
  const Case cases[] = {
      {"packed size beyond the end of the file", z, true, 0, 100000, 0,
       "bytes at offset 777 beyond the source's"},
      {"raw size beyond the end of the file", data, false, 0, 0, 100000,
       "entry: 105000 bytes at offset 777 beyond the source's 6110 bytes"},
      {"offset beyond the end of the file", data, false, 1 << 20, 0, 0,
       "entry: 5000 bytes at offset 1049353 beyond the source's 6110 bytes"},
      {"negative offset", data, false, -(1 << 20), 0, 0, "entry: offset -1047799"},
      {"corrupt zlib data", corrupt, true, 0, 0, 0, "entry: inflate failed"},
  };
  for (const Case& k : cases) {
    TempDir dir;
    const Source src = WriteSource(dir, k.entry);
    const std::string out = dir.File("out.bin");
    WriteFileBytes(out, Bytes{1, 2, 3});  // an old file of the same name must not survive
    const int64_t packedSize = k.packed ? src.size + k.packedDelta : 0;
    const int64_t dataSize = int64_t(data.size()) + k.dataDelta;
    const int64_t offset = src.offset + k.offsetDelta;
    // The braces run the calls in order. The first must remove the old file, and the streamed one,
    // which is given the same path, must not create it again.
    const Result<void> results[] = {
        ExtractEntry(src.path, out, k.packed, offset, packedSize, dataSize),
        ExtractFromMemory(src, k.packed, offset, packedSize, dataSize).first,
        ExtractStreamed(src, k.packed, offset, packedSize, dataSize, out).first,
    };
    for (const Result<void>& r : results) {
      // Has to stop the test on success, because the next lines read the failure.
      ASSERT_FALSE(r) << k.name;
      EXPECT_EQ(r.failure().kind, Failure::Kind::Damaged) << k.name;
      EXPECT_NE(r.message().find(k.reason), std::string::npos) << k.name << ": " << r.message();
    }
    EXPECT_FALSE(fs::exists(out)) << k.name;
  }
  TempDir dir;
  // A source that cannot be opened is reported as a different kind from a damaged entry.
  const Result<void> missing = ExtractEntry(dir.File("missing"), dir.File("out"), false, 0, 0, 1);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.failure().kind, Failure::Kind::CannotOpen);
}

TEST(ExtractEntry, ANewExtractionReplacesTheFile) {
  TempDir dir;
  // The second entry is much shorter, so 3900 old bytes would remain at the end if the file were
  // overwritten without being cut.
  const Bytes first = RandomBytes(4000, 4), second = RandomBytes(100, 5);
  const std::string out = dir.File("SSIMG.PNG");
  Source src = WriteSource(dir, first);
  ASSERT_TRUE(ExtractEntry(src.path, out, false, src.offset, 0, src.size));
  src = WriteSource(dir, Deflate(second));
  ASSERT_TRUE(ExtractEntry(src.path, out, true, src.offset, src.size, 100));
  EXPECT_EQ(ReadFileBytes(out), second);
}

}  // namespace
}  // namespace saver
