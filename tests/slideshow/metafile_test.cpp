#include "slideshow/metafile.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/isolated_work.h"
#include "slideshow/metafile_plugin.h"
#include "support/metafile_writer.h"

namespace saver {
namespace {

test::MetafileBytes TextWmf(const char* face, int weight) {
  test::WmfWriter w(QSize(300, 120));
  w.FillRect(QRect(0, 0, 300, 120), Qt::white)
      .Text(QPoint(10, 10), "Widths decide where this ends", face, 24, weight)
      .Text(QPoint(10, 60), "and this", "Courier New", 30);
  return w.Bytes(true);
}

// In-process conversions keep the fonts libwmf opened for the next file on
// the same thread; what they make is what a fresh worker process makes, for
// the first file, a repeated one and one in other fonts in between.
TEST(Metafile, KeptFontsConvertTextAsAFreshConverterDoes) {
  const test::MetafileBytes first = TextWmf("Arial", 700), other = TextWmf("Times New Roman", 400);
  const MetafileDrawing fresh = ConvertWmf(first.data(), first.size());
  const MetafileDrawing freshOther = ConvertWmf(other.data(), other.size());
  ASSERT_FALSE(fresh.svg.isEmpty());
  ASSERT_FALSE(freshOther.svg.isEmpty());
  ASSERT_TRUE(fresh.svg.contains("<text")) << fresh.svg.left(2000).toStdString();
  ASSERT_NE(fresh.svg, freshOther.svg);

  std::vector<std::string> got;
  RunJobsInProcess(true);
  std::thread([&] {
    for (const test::MetafileBytes* b : {&first, &first, &other, &first, &other})
      got.push_back(ConvertWmf(b->data(), b->size()).svg.toStdString());
  }).join();
  RunJobsInProcess(false);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], fresh.svg.toStdString());
  EXPECT_EQ(got[1], fresh.svg.toStdString());
  EXPECT_EQ(got[2], freshOther.svg.toStdString());
  EXPECT_EQ(got[3], fresh.svg.toStdString());
  EXPECT_EQ(got[4], freshOther.svg.toStdString());
}

bool Echo(const unsigned char* data, std::size_t size, std::string& out) {
  out.assign(reinterpret_cast<const char*>(data), size);
  return true;
}

// The isolated jobs run in a copy of the program made at its first job; a
// plug-in opened after that has its converters run in a fresh copy, which
// has them. (Each test runs in a process of its own under ctest, so the
// plug-in is not loaded yet here.)
TEST(Metafile, ConvertsThroughAPlugInOpenedAfterTheFirstIsolatedJob) {
  const unsigned char input[] = {'a'};
  std::string out;
  ASSERT_TRUE(RunIsolated(Echo, input, sizeof input, IsolationLimits{}, out));
  const MetafileCode* code = OpenMetafilePlugin(MetafilePluginPlaces());
  ASSERT_NE(code, nullptr);
  UseMetafileCode(code);
  const test::MetafileBytes wmf = TextWmf("Arial", 400);
  EXPECT_EQ(ConvertWmf(wmf.data(), wmf.size()).size, QSize(300, 120));
}

}  // namespace
}  // namespace saver
