// The about box: the screensaver's name, icon, text and web address.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <memory>

#include "package/package_format.h"

namespace saver {

class Desktop;
class TClickImage;

class TAboutWindow : public QDialog {
 public:
  // strings: the package's, read again on every showing (the Website button
  // may have changed the address since).
  TAboutWindow(const PackageStrings& strings, std::shared_ptr<Desktop> desktop,
               QWidget* parent = nullptr);

  void FormCreate();
  void FormShow();
  void LinkClick();
  void btnCloseClick();

  QLabel* imgIcon;
  QLabel* Title;
  QScrollArea* ScrollBox1;
  QLabel* Text;
  TClickImage* Link;
  QFrame* Bevel1;
  QPushButton* btnClose;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  const PackageStrings& strings_;
  std::shared_ptr<Desktop> desktop_;
};

}  // namespace saver
