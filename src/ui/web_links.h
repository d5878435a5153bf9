// Opening the package's web addresses: the Website button's scheme rule and
// the address opened at the end of a full-screen show.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace saver {

class Desktop;

// The Website button's address: one without a scheme gets "http://" in
// front; one with a scheme (any case) stays as it is.
QString WebsiteAddress(const QString& websiteUrl);

// The browser the exit address is opened with on systems that wait for it:
// the program-files folder's "Internet Explorer\iexplore.exe" when that file
// exists, else "explorer".
QString BrowserProgram(const QString& programFilesFolder,
                       const std::function<bool(const QString&)>& fileExists);

// Starts the browser with the address as its one argument (never through a
// shell) and waits for it to end; false when it could not be started or the
// address is not an http, https or mailto address.
bool OpenInBrowserAndWait(const QString& address, const QString& programFilesFolder);

// At the end of a full-screen show: systems before version code 5 (and any
// system without one, as here) open the address through the desktop and go
// on at once; later ones wait for the browser.
void OpenExitAddress(Desktop& desktop, const QString& exitUrl, int osVersionCode,
                     const QString& programFilesFolder = {});

}  // namespace saver
