// The child show as a QProcess. The child asks the kernel for SIGTERM when
// its parent dies, so even a killed watcher leaves no show running.
#include <QProcess>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/show_process.h"

namespace saver {
namespace {

class ChildShow : public ShowProcess {
 public:
  ~ChildShow() override { End(5000); }

  bool Start(const QString& program, const QStringList& arguments, const QStringList& environment,
             std::function<void()> ended) override {
    if (Running()) return false;
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : environment) {
      const qsizetype eq = entry.indexOf('=');
      if (eq > 0) env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    process_->setInputChannelMode(QProcess::ForwardedInputChannel);
    const pid_t parent = getpid();
    process_->setChildProcessModifier([parent] {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(1);  // the parent died before the request
    });
    QObject::connect(process_.get(), &QProcess::finished, [ended] { ended(); });
    process_->start(program, arguments);
    return process_->waitForStarted(10000);
  }

  bool Running() const override { return process_ && process_->state() != QProcess::NotRunning; }

  void End(int ms) override {
    if (!Running()) return;
    process_->terminate();
    if (!process_->waitForFinished(ms)) {
      process_->kill();
      process_->waitForFinished(2000);
    }
  }

 private:
  std::unique_ptr<QProcess> process_;
};

}  // namespace

std::unique_ptr<ShowProcess> MakeShowProcess() { return std::make_unique<ChildShow>(); }

}  // namespace saver
