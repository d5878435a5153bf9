#include "ui/web_links.h"

#include <gtest/gtest.h>

#include "platform/browser.h"
#include "platform/fake_platform.h"

namespace saver {
namespace {

TEST(WebLinks, TheWebsiteAddressGetsASchemeOnlyWhenItHasNone) {
  const std::pair<const char*, const char*> cases[] = {
      {"www.example.com", "http://www.example.com"},
      {"example.com/a?b=http://x", "http://example.com/a?b=http://x"},
      {"http://example.com", "http://example.com"},
      {"HTTP://EXAMPLE.COM", "HTTP://EXAMPLE.COM"},
      {"https://example.com", "https://example.com"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"", "http://"},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(WebsiteAddress(given), expected) << given;
}

TEST(WebLinks, TheBrowserIsTheOneInProgramFilesWhenItExists) {
  const auto exists = [](const QString& p) {
    return p == "C:\\Program Files\\Internet Explorer\\iexplore.exe";
  };
  EXPECT_EQ(BrowserProgram("C:\\Program Files\\", exists),
            "C:\\Program Files\\Internet Explorer\\iexplore.exe");
  EXPECT_EQ(BrowserProgram("C:\\Program Files", exists),
            "C:\\Program Files\\Internet Explorer\\iexplore.exe")
      << "a backslash is added";
  EXPECT_EQ(BrowserProgram("D:\\Apps\\", exists), "explorer");
  EXPECT_EQ(BrowserProgram("", exists), "explorer");
}

TEST(WebLinks, TheExitAddressOpensThroughTheDesktopWithoutWaiting) {
  FakeDesktop desktop;
  OpenExitAddress(desktop, "", -1);
  EXPECT_TRUE(desktop.opened.isEmpty());
  OpenExitAddress(desktop, "https://example.com/bye", -1);  // no version code here
  OpenExitAddress(desktop, "http://example.com/old", 4);
  EXPECT_EQ(desktop.opened, (QStringList{"https://example.com/bye", "http://example.com/old"}));
  // A waiting start never takes an address that is not a web or mail address.
  EXPECT_FALSE(OpenInBrowserAndWait("file:///etc/passwd", ""));
  OpenExitAddress(desktop, "javascript:alert(1)", 6);
  EXPECT_EQ(desktop.opened.size(), 2);
}

}  // namespace
}  // namespace saver
