// Starting a browser for an address and waiting for it to end.
#pragma once

#include <QString>

#include <functional>

namespace saver {

// The browser the exit address is opened with on systems that wait for it:
// the program-files folder's "Internet Explorer\iexplore.exe" when that file
// exists, else "explorer".
QString BrowserProgram(const QString& programFilesFolder,
                       const std::function<bool(const QString&)>& fileExists);

// Starts the browser with the address as its one argument (never through a
// shell) and waits for it to end; false when it could not be started or the
// address is not an http, https or mailto address.
bool OpenInBrowserAndWait(const QString& address, const QString& programFilesFolder);

}  // namespace saver
