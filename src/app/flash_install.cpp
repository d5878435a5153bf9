#include "app/flash_install.h"

#include <QCoreApplication>
#include <QProcess>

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

uint32_t RunAndWait(const QString& program, const QStringList& arguments, int /*showState*/,
                    MessageBoxes& messages, QWidget* owner) {
  QProcess p;
  p.setProgram(program);
  p.setArguments(arguments);
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start();
  if (!p.waitForStarted(-1)) {
    messages.Show(owner, QCoreApplication::applicationName(), p.errorString(),
                  MessageBoxes::Icon::Error);
    return 0xFFFFFFFFu;
  }
  p.waitForFinished(-1);
  if (p.exitStatus() != QProcess::NormalExit) return 0xFFFFFFFFu;
  return uint32_t(p.exitCode());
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
