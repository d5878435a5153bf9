#include "package/extract.h"
#include "package/entry_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
  int64_t offset;
  int64_t size;
  Bytes bytes;  // the whole file
};

// The in-memory extraction of the same entry: its result and what the sink got.
std::pair<bool, Bytes> ExtractFromMemory(const Source& src, bool packed, int64_t offset,
                                         int64_t packedSize, int64_t dataSize) {
  Bytes got;
  const bool ok = ExtractEntryBytes(src.bytes.data(), src.bytes.size(), packed, offset, packedSize,
                                    dataSize, [&](const uint8_t* b, size_t n) {
                                      got.insert(got.end(), b, b + n);
                                      return true;
                                    });
  return {ok, got};
}

// The same entry unpacked on the stream's thread and read in uneven runs
// while it comes; then written out as the file the extraction makes.
std::pair<bool, Bytes> ExtractStreamed(const Source& src, bool packed, int64_t offset,
                                       int64_t packedSize, int64_t dataSize,
                                       const std::string& writeTo = {}) {
  EntryStream stream(src.path, packed, offset, packedSize, dataSize);
  Bytes got;
  unsigned char buf[7001];
  for (size_t n; (n = stream.Read(buf, got.size() % 3 ? sizeof buf : 13)) > 0;)
    got.insert(got.end(), buf, buf + n);
  const bool ok = stream.Finish();
  if (!writeTo.empty()) {
    EXPECT_EQ(stream.WriteTo(writeTo), ok);
  }
  return {ok, got};
}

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
  const Bytes data = RandomBytes(size_t(kRawChunkSize) * 2 + 12345, 1);
  const Source src = WriteSource(dir, data);
  const std::string out = dir.File("SSIMG.JPG");
  ASSERT_TRUE(ExtractEntry(src.path, out, false, src.offset, 0, int64_t(data.size())));
  EXPECT_EQ(ReadFileBytes(out), data);
  EXPECT_EQ(ExtractFromMemory(src, false, src.offset, 0, int64_t(data.size())),
            std::make_pair(true, data));
  const std::string streamed = dir.File("streamed.JPG");
  EXPECT_EQ(ExtractStreamed(src, false, src.offset, 0, int64_t(data.size()), streamed),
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
    EXPECT_EQ(ExtractEntry(src.path, out, true, src.offset, k.packedSize, k.dataSize), k.ok)
        << k.name;
    const Bytes got = ReadFileBytes(out);
    if (std::string(k.name).find("truncated") != std::string::npos) {
      // Some but not all of the data, and exactly a prefix of it.
      EXPECT_GT(got.size(), 0u) << k.name;
      EXPECT_LT(got.size(), data.size()) << k.name;
      EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin())) << k.name;
    } else {
      EXPECT_EQ(got, Bytes(data.begin(), data.begin() + ptrdiff_t(k.expectedBytes))) << k.name;
    }
    // From memory: the same result and the same bytes.
    EXPECT_EQ(ExtractFromMemory(src, true, src.offset, k.packedSize, k.dataSize),
              std::make_pair(k.ok, got))
        << k.name;
    // Streamed, when the claimed size may be held in memory: the same again,
    // and the same file.
    if (EntryStream::Fits(k.dataSize)) {
      const std::string streamed = dir.File("streamed.bin");
      EXPECT_EQ(ExtractStreamed(src, true, src.offset, k.packedSize, k.dataSize, streamed),
                std::make_pair(k.ok, got))
          << k.name;
      EXPECT_EQ(ReadFileBytes(streamed), got) << k.name;
    }
  }
  // A size beyond what is held in memory is refused, not allocated.
  EXPECT_FALSE(EntryStream::Fits(EntryStream::kMaxBytes + 1));
  EXPECT_FALSE(EntryStream::Fits(-1));
}

TEST(ExtractEntry, FailuresLeaveNoFile) {
  const Bytes data = RandomBytes(5000, 3);
  Bytes z = Deflate(data);
  Bytes corrupt = z;
  for (size_t i = 10; i < 40; ++i) corrupt[i] ^= 0x5A;
  struct Case {
    const char* name;
    Bytes entry;
    bool packed;
    int64_t offsetDelta, packedDelta, dataDelta;
  };
  const Case cases[] = {
      {"packed size beyond the end of the file", z, true, 0, 100000, 0},
      {"raw size beyond the end of the file", data, false, 0, 0, 100000},
      {"offset beyond the end of the file", data, false, 1 << 20, 0, 0},
      {"negative offset", data, false, -(1 << 20), 0, 0},
      {"corrupt zlib data", corrupt, true, 0, 0, 0},
  };
  for (const Case& k : cases) {
    TempDir dir;
    const Source src = WriteSource(dir, k.entry);
    const std::string out = dir.File("out.bin");
    WriteFileBytes(out, Bytes{1, 2, 3});  // an old file of the same name must not survive
    const int64_t packedSize = k.packed ? src.size + k.packedDelta : 0;
    const int64_t dataSize = int64_t(data.size()) + k.dataDelta;
    EXPECT_FALSE(
        ExtractEntry(src.path, out, k.packed, src.offset + k.offsetDelta, packedSize, dataSize))
        << k.name;
    EXPECT_FALSE(fs::exists(out)) << k.name;
    EXPECT_FALSE(
        ExtractFromMemory(src, k.packed, src.offset + k.offsetDelta, packedSize, dataSize).first)
        << k.name;
    EXPECT_FALSE(
        ExtractStreamed(src, k.packed, src.offset + k.offsetDelta, packedSize, dataSize, out).first)
        << k.name;
    EXPECT_FALSE(fs::exists(out)) << k.name;
  }
  TempDir dir;
  EXPECT_FALSE(ExtractEntry(dir.File("missing"), dir.File("out"), false, 0, 0, 1));
}

TEST(ExtractEntry, ANewExtractionReplacesTheFile) {
  TempDir dir;
  const Bytes first = RandomBytes(4000, 4), second = RandomBytes(100, 5);
  const std::string out = dir.File("SSIMG.PNG");
  Source src = WriteSource(dir, first);
  ASSERT_TRUE(ExtractEntry(src.path, out, false, src.offset, 0, src.size));
  src = WriteSource(dir, Deflate(second));
  ASSERT_TRUE(ExtractEntry(src.path, out, true, src.offset, src.size, 100));
  EXPECT_EQ(ReadFileBytes(out), second);
}

TEST(ScratchFolder, IsPrivateStableAndMadeAgainWhenRemoved) {
  EXPECT_EQ(GetOSVersionCode(), -1);
  const std::string folder = GetScratchFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, getuid());
  EXPECT_EQ(GetScratchFolder(), folder);

  fs::remove_all(folder);
  const std::string again = GetScratchFolder();
  EXPECT_TRUE(fs::is_directory(again));
  RemoveScratchFolder();
  EXPECT_FALSE(fs::exists(again));
}

TEST(ScratchFolder, PackageExtensionsCannotLeaveTheFolder) {
  const struct {
    const char* ext;
    const char* expected;
  } cases[] = {
      {".JPG", ".JPG"}, {"/../../x", "....x"}, {"..\\..\\x", "....x"}, {".a b\n", ".ab"}, {"", ""},
  };
  for (const auto& k : cases) EXPECT_EQ(SanitizeExtension(k.ext), k.expected) << k.ext;

  const std::string path = ScratchFile(kScratchItem, "/../../../etc/passwd");
  EXPECT_EQ(fs::path(path).parent_path().string() + "/", GetScratchFolder());
  EXPECT_EQ(fs::path(path).filename().string(), "SSIMG......etcpasswd");
  RemoveScratchFolder();
}

TEST(ScratchFolder, FoldersLeftByDeadProcessesGoAtStart) {
  test::TempDir run;
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", run.path().c_str(), 1);
  // A process that has ended: its id is free now.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  auto folder = [&](long pid, const char* tail) {
    const fs::path p = fs::path(run.path()) / ("saver-" + std::to_string(pid) + "-" + tail);
    fs::create_directories(p / "sub");
    WriteFileBytes((p / "SSSND.MP3").string(), Bytes(100, 1));
    return p;
  };
  const fs::path dead = folder(child, "0123456789abcdef");
  const fs::path live = folder(getpid(), "00000000ffffffff");
  const fs::path init = folder(1, "00000000aaaaaaaa");  // alive, and maybe not ours to signal
  const fs::path odd = folder(child, "0123");           // not a name of ours
  // A link named like a dead folder is neither followed nor removed.
  const fs::path target = folder(getpid(), "1111111111111111");
  const fs::path link = fs::path(run.path()) /
                        ("saver-" + std::to_string(child) + "-2222222222222222");
  fs::create_directory_symlink(target, link);

  EXPECT_EQ(RemoveStaleScratchFolders(), 1);
  EXPECT_FALSE(fs::exists(dead));
  for (const fs::path& kept : {live, init, odd, target})
    EXPECT_TRUE(fs::exists(kept / "SSSND.MP3")) << kept;
  EXPECT_TRUE(fs::is_symlink(link));

  const std::string mine = GetScratchFolder();
  EXPECT_EQ(ScratchFolderOwnerPid(fs::path(mine).parent_path().filename().string()), long(getpid()))
      << mine;
  EXPECT_EQ(RemoveStaleScratchFolders(), 0) << "our own folder stays";
  EXPECT_TRUE(fs::is_directory(mine));
  RemoveScratchFolder();
  if (old)
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(ScratchFolder, OwnerFromTheName) {
  EXPECT_EQ(ScratchFolderOwnerPid("saver-42-0123456789abcdef"), 42);
  for (const char* bad : {"saver-0123456789abcdef", "saver--0123456789abcdef",
                          "saver-4x-0123456789abcdef", "saver-42-0123456789ABCDEF", "saver-42-0123",
                          "other-42-0123456789abcdef", "saver-0-0123456789abcdef"})
    EXPECT_EQ(ScratchFolderOwnerPid(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace saver
