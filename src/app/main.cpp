// The bare player. Reads the package appended to its own file.
#include <QApplication>
#include <QMessageBox>

#include "package/package_reader.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Screen Saver");
  saver::Package package;
  const auto status = saver::ReadPackageFile(QCoreApplication::applicationFilePath().toStdString(),
                                             package, true);
  if (status != saver::ReadStatus::Ok) {
    QMessageBox::critical(nullptr, QApplication::applicationName(),
                          QString::fromLatin1(saver::kReadDataFailureText.data(),
                                              qsizetype(saver::kReadDataFailureText.size())));
    return 1;
  }
  return 0;
}
