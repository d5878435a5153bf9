/*
 * Builds the about dialog once in code and refills it from the package strings at every showing.
 * The constructor lays out the fixed-size window and ends with FormCreate, which sets the icon and
 * the translated captions; showEvent then runs FormShow, which fills in title, text and address
 * and centers the window. The strings are held by reference, so their owner has to outlive the
 * dialog.
 */
#include "ui/about_window.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/platform.h"
#include "ui/exit_banner.h"
#include "ui/program_icon.h"
#include "ui/ui_text.h"

namespace saver {

TAboutWindow::TAboutWindow(const PackageStrings& strings, std::shared_ptr<Desktop> desktop,
                           QWidget* parent)
    : QDialog(parent), strings_(strings), desktop_(std::move(desktop)) {
  setObjectName("AboutWindow");
  setFont(DialogFont());
  setFixedSize(354, 211);
  imgIcon = new QLabel(this);
  imgIcon->setObjectName("imgIcon");
  imgIcon->setGeometry(16, 16, 32, 32);
  Title = new QLabel("Screen Saver", this);
  Title->setObjectName("Title");
  QFont bold = font();
  bold.setBold(true);
  bold.setPixelSize(16);
  Title->setFont(bold);
  Title->setGeometry(64, 16, 281, 22);
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setGeometry(64, 48, 281, 85);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1->setWidgetResizable(true);
  // Made without a parent because setWidget below hands the label to the scroll area, which then
  // owns it.
  Text = new QLabel("Version 1.0");
  Text->setObjectName("Text");
  Text->setWordWrap(true);
  Text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ScrollBox1->setWidget(Text);
  Link = new TClickImage(this);
  Link->setObjectName("Link");
  Link->setCursor(Qt::PointingHandCursor);
  Link->setStyleSheet("color: blue; text-decoration: underline;");
  Link->move(64, 136);
  // Bounds the adjustSize call in FormShow: however long the address, the label ends at 64 + 193 =
  // 257.
  Link->setMaximumWidth(193);
  Link->OnClick = [this] { LinkClick(); };
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setGeometry(8, 164, 337, 10);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  btnClose->setGeometry(264, 176, 82, 25);
  btnClose->setDefault(true);
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  FormCreate();
}

void TAboutWindow::FormCreate() {
  imgIcon->setPixmap(QPixmap::fromImage(ProgramIconImage(32)));
  setWindowTitle(Tr("About"));
  btnClose->setText(Tr("Close"));
}

void TAboutWindow::FormShow() {
  // An empty string leaves the constructor's text standing, "Screen Saver" here.
  if (!strings_.title().empty()) Title->setText(FromLatin1(strings_.title()));
  if (!strings_.aboutText().empty()) Text->setText(FromLatin1(strings_.aboutText()));
  if (!strings_.websiteUrl().empty()) {
    Link->setText(FromLatin1(strings_.websiteUrl()));
    Link->adjustSize();
    Link->show();
  } else {
    Link->hide();
  }
  // rect() starts at 0,0, so its center is half the window: on a 1920 x 1040 area, 959,519 less
  // 176,105 puts the corner at 783,414.
  if (QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

void TAboutWindow::showEvent(QShowEvent* e) {
  FormShow();
  QDialog::showEvent(e);
}

void TAboutWindow::LinkClick() { desktop_->OpenAddress(FromLatin1(strings_.websiteUrl())); }

void TAboutWindow::btnCloseClick() { close(); }

}  // namespace saver
