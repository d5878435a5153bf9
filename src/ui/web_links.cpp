#include "ui/web_links.h"

#include <QRegularExpression>

#include "platform/browser.h"
#include "platform/platform.h"

namespace saver {

QString WebsiteAddress(const QString& websiteUrl) {
  // The classic rule only looked for "http://" and so turned "https://x"
  // into "http://https://x"; any scheme is kept instead.
  static const QRegularExpression scheme("^[A-Za-z][A-Za-z0-9+.-]*://|^mailto:",
                                         QRegularExpression::CaseInsensitiveOption);
  if (scheme.match(websiteUrl).hasMatch()) return websiteUrl;
  return "http://" + websiteUrl;
}

void OpenExitAddress(Desktop& desktop, const QString& exitUrl, int osVersionCode,
                     const QString& programFilesFolder) {
  if (exitUrl.isEmpty()) return;
  if (osVersionCode < 5) {
    desktop.OpenAddress(exitUrl);
    return;
  }
  OpenInBrowserAndWait(exitUrl, programFilesFolder);
}

}  // namespace saver
