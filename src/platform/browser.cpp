// The browser started for an address the show waits on: the one a Windows
// system keeps in its program-files folder, else the system's "explorer".
// Here neither exists, so the start fails and the caller goes on; nothing
// else of the Windows shell (file associations, the default browser) is
// looked up.
#include "platform/browser.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "platform/platform.h"

namespace saver {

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

}  // namespace saver
