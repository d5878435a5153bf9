#include "app/flash_install.h"

#include <QCoreApplication>

#include "app/ss_window.h"
#include "package/package_reader.h"

namespace saver {

bool InstallFlashControl(const QString& file, bool /*showErrors*/, MessageBoxes& /*messages*/) {
  const QString path = file.isEmpty() ? QCoreApplication::applicationFilePath() : file;
  PackageReader reader;
  PackageHeader h;
  if (!reader.Open(path.toStdString()) || !reader.ReadHeader(h) || h.flashControlSize <= 0)
    return false;
  // The package's control file is code nobody has checked: it is neither
  // written out nor loaded, so no registration runs and there is no
  // registration error to report.
  return false;
}

std::unique_ptr<TSSWindow> CreateMainWindow(const Platform& platform, const QString& programFile,
                                            const QStringList& arguments,
                                            const std::function<void()>& onClosed) {
  auto create = [&] {
    auto w = std::make_unique<TSSWindow>(platform, programFile, arguments);
    w->OnClosed = onClosed;
    w->FormCreate();
    return w;
  };
  std::unique_ptr<TSSWindow> w = create();
  if (!w->FlashControlMissing()) return w->Terminated() ? nullptr : std::move(w);
  w.reset();
  InstallFlashControl(programFile, true, *platform.messages);
  w = create();
  if (w->FlashControlMissing()) {
    w.reset();
    platform.messages->Show(nullptr, "Screen Saver", kFlashNotFoundText,
                            MessageBoxes::Icon::Warning);
    return nullptr;
  }
  return w->Terminated() ? nullptr : std::move(w);
}

}  // namespace saver
