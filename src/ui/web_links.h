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

// At the end of a full-screen show: systems before version code 5 (and any
// system without one, as here) open the address through the desktop and go
// on at once; later ones wait for the browser.
void OpenExitAddress(Desktop& desktop, const QString& exitUrl, int osVersionCode,
                     const QString& programFilesFolder = {});

}  // namespace saver
