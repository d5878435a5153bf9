// A program the player runs as a child of its own (the idle watcher's show):
// ended with its parent, so a watcher that dies never leaves it behind.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace saver {

class ShowProcess {
 public:
  virtual ~ShowProcess() = default;
  // Starts `program` with `arguments` and, over this process's environment,
  // the "NAME=value" entries of `environment`; `ended` is called in the UI
  // thread once it has ended. False when it could not start.
  virtual bool Start(const QString& program, const QStringList& arguments,
                     const QStringList& environment, std::function<void()> ended) = 0;
  virtual bool Running() const = 0;
  // Asks it to end (SIGTERM) and waits up to `ms`; kills it after that.
  virtual void End(int ms) = 0;
};

std::unique_ptr<ShowProcess> MakeShowProcess();

}  // namespace saver
