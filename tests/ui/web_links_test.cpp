#include "ui/web_links.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QUrl>

#include "package/extract.h"
#include "platform/platform.h"
#include "support/gui_app.h"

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

// Stands in for the user's browser: the desktop hands it each address it is
// asked to open.
class AddressCatcher : public QObject {
  Q_OBJECT

 public:
  QStringList opened;

 public slots:
  void Open(const QUrl& url) { opened << QString::fromLatin1(url.toEncoded()); }
};

// The show's end here: the system's desktop, the version code this system
// gives. The address reaches the desktop as the package wrote it, at once;
// anything but a web or mail address reaches nothing.
TEST(WebLinks, TheExitAddressIsOpenedThroughTheDesktopAsWritten) {
  test::GuiApp();
  AddressCatcher browser;
  const QStringList schemes{"http", "https", "mailto", "file", "javascript", "ftp"};
  for (const QString& scheme : schemes) QDesktopServices::setUrlHandler(scheme, &browser, "Open");
  const Platform system = MakeSystemPlatform();
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/bye?from=saver&name=%C3%A9#end", true},
      {"http://example.com/old", true},
      {"mailto:someone@example.com?subject=Bye", true},
      {"", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/file", false},
  };
  for (const auto& [address, opens] : cases) {
    browser.opened.clear();
    OpenExitAddress(*system.desktop, address, GetOSVersionCode());
    EXPECT_EQ(browser.opened.join('\n').toStdString(), opens ? address : "") << address;
  }
  for (const QString& scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
}

}  // namespace
}  // namespace saver

#include "web_links_test.moc"
