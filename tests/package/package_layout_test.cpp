#include "package/package_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace saver {
namespace {

// Every field lies inside its block, after the entry location for records,
// and no two fields share a byte or a name: a mistyped offset in a new line
// of the table shows up here.
template <typename T>
void ExpectTiled(std::span<const LayoutField<T>> layout, int blockSize, int firstFree) {
  std::vector<bool> used(size_t(blockSize), false);
  std::set<std::string> names;
  for (const auto& f : layout) {
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(names.insert(f.name).second) << "named twice";
    ASSERT_GE(f.offset, firstFree);
    ASSERT_LE(f.offset + f.Size(), blockSize);
    for (int b = f.offset; b < f.offset + f.Size(); ++b) {
      EXPECT_FALSE(used[size_t(b)]) << "byte " << b << " used twice";
      used[size_t(b)] = true;
    }
  }
}

TEST(PackageLayout, FieldsFitTheirBlocksWithoutOverlap) {
  ExpectTiled(HeaderLayout(), kHeaderSize, 0);
  ExpectTiled(ItemLayout(), kItemRecordSize, kEntryLocationSize);
  ExpectTiled(MaskLayout(), kMaskRecordSize, kEntryLocationSize);
  ExpectTiled(SoundLayout(), kSoundRecordSize, kEntryLocationSize);
  ExpectTiled(MelodyLayout(), kMelodyRecordSize, kEntryLocationSize);
}

TEST(PackageLayout, NamedAndReservedStringsCoverTheBlockOnce) {
  std::set<int> named;
  for (const StringField& s : StringLayout()) {
    EXPECT_TRUE(named.insert(s.index).second) << s.name;
    EXPECT_FALSE(IsReservedString(s.index)) << s.name;
  }
  int reserved = 0;
  for (int i = 0; i < kStringCount; ++i) reserved += IsReservedString(i);
  EXPECT_EQ(int(named.size()) + reserved, kStringCount);
  EXPECT_TRUE(IsReservedString(3));
}

}  // namespace
}  // namespace saver
