#include "ui/web_links.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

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

QString BrowserProgram(const QString& programFilesFolder,
                       const std::function<bool(const QString&)>& fileExists) {
  QString folder = programFilesFolder;
  if (!folder.isEmpty() && !folder.endsWith('\\') && !folder.endsWith('/')) folder += '\\';
  const QString browser = folder + "Internet Explorer\\iexplore.exe";
  if (!folder.isEmpty() && fileExists(browser)) return browser;
  return "explorer";
}

bool OpenInBrowserAndWait(const QString& address, const QString& programFilesFolder) {
  if (!IsOpenableAddress(address)) return false;
  const QString program = BrowserProgram(programFilesFolder, [](const QString& path) {
    return QFileInfo::exists(QDir::fromNativeSeparators(path));
  });
  QProcess browser;
  browser.setProgram(program);
  browser.setArguments({address});
  browser.start();
  if (!browser.waitForStarted()) return false;
  browser.waitForFinished(-1);
  return true;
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
