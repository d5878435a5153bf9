// The stand-in platform of the tests: records what the show asks of it.
#include "platform/fake_platform.h"

#include <QWidget>

#include <algorithm>
#include <filesystem>

namespace saver {

bool FakeDesktop::ParentInto(QWidget* window, unsigned long long id) {
  parentedInto = id;
  window->setGeometry(0, 0, parentSize.width(), parentSize.height());
  return true;
}

bool FakeMediaPlayer::Open() {
  // As the system's: an open replaces the file without an end report.
  if (isOpen) closeLog_->push_back(id);
  isOpen = playing = notifying_ = false;
  const bool refused = std::find(unplayable_->begin(), unplayable_->end(), FileName) !=
                       unplayable_->end();
  isOpen = !refused && std::filesystem::exists(FileName);
  // Loads at once: the report comes before Open returns.
  if (isOpen) ReportOpen(true);
  return isOpen;
}

bool FakeMediaPlayer::Play() {
  if (!isOpen) return false;
  played.push_back(FileName);
  playing = true;
  notifying_ = Notify;
  return true;
}

void FakeMediaPlayer::Close() {
  ++closes;
  if (isOpen) closeLog_->push_back(id);
  const bool report = playing && notifying_ && Notify;
  isOpen = playing = notifying_ = false;
  if (report) Deliver(TMPNotifyValue::nvAborted);
}

void FakeMediaPlayer::Finish(TMPNotifyValue value) {
  if (!playing) return;
  playing = false;
  if (!notifying_) return;
  notifying_ = false;
  Deliver(value);
}

}  // namespace saver
