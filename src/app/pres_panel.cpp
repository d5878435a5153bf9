#include "app/pres_panel.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QToolButton>

#include "app/input_decision.h"

namespace saver {
namespace {

constexpr int kButtonWidth = 35;
constexpr int kButtonHeight = 33;
constexpr int kButtonGap = 2;

QPainterPath Triangle(QPointF a, QPointF b, QPointF c) {
  QPainterPath p;
  p.moveTo(a);
  p.lineTo(b);
  p.lineTo(c);
  p.closeSubpath();
  return p;
}

}  // namespace

QPixmap TPresPanel::PresImage(int index) {
  QPixmap pm(kImageSize, kImageSize);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(32, 48, 96));
  switch (index) {
    case 0:  // play: a triangle pointing right
      p.drawPath(Triangle({8, 5}, {23, 14}, {8, 23}));
      break;
    case 1:  // pause: two bars
      p.drawRect(QRectF(7, 5, 5, 18));
      p.drawRect(QRectF(16, 5, 5, 18));
      break;
    case 2:  // back: a bar and a triangle pointing left
      p.drawRect(QRectF(5, 6, 3, 16));
      p.drawPath(Triangle({22, 6}, {9, 14}, {22, 22}));
      break;
    case 3:  // next: a triangle pointing right and a bar
      p.drawPath(Triangle({6, 6}, {19, 14}, {6, 22}));
      p.drawRect(QRectF(20, 6, 3, 16));
      break;
    default: {  // close: a cross
      QPen pen(QColor(160, 24, 24), 4, Qt::SolidLine, Qt::RoundCap);
      p.setPen(pen);
      p.drawLine(QPointF(7, 7), QPointF(21, 21));
      p.drawLine(QPointF(21, 7), QPointF(7, 21));
      break;
    }
  }
  return pm;
}

TPresPanel::TPresPanel(QWidget* parent, bool manualTimers)
    : QFrame(parent), PresPanelHideTimer(manualTimers, kPresPanelHideMs) {
  setFixedSize(kWidth, kHeight);
  // A raised inner bevel and no outer one.
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
  // Its own face colour: the window's is the show's background.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(212, 208, 200));
  pal.setColor(QPalette::Button, QColor(212, 208, 200));
  setPalette(pal);
  setAutoFillBackground(true);
  setMouseTracking(true);
  // A window of its own, so that raising it also lifts it above a Flash
  // host's window inside the show's window.
  setAttribute(Qt::WA_NativeWindow);
  struct Def {
    QAction** action;
    const char* caption;
    const char* hint;
    bool enabled;
  };
  const Def defs[] = {{&ActPlay, "&Play", "Play", false},
                      {&ActPause, "P&ause", "Pause", true},
                      {&ActBack, "&Back", "Back", true},
                      {&ActNext, "&Next", "Next", true},
                      {&ActClose, "&Close", "Close", true}};
  const int left = (kWidth - (5 * kButtonWidth + 4 * kButtonGap)) / 2;
  for (int i = 0; i < 5; ++i) {
    QAction* a = new QAction(QIcon(PresImage(i)), tr(defs[i].caption), this);
    a->setToolTip(defs[i].hint);
    a->setStatusTip(defs[i].hint);
    a->setEnabled(defs[i].enabled);
    *defs[i].action = a;
    auto* b = new QToolButton(this);
    b->setDefaultAction(a);
    b->setIconSize(QSize(kImageSize, kImageSize));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    // Keys stay with the show: only Esc means anything there.
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(left + i * (kButtonWidth + kButtonGap), (kHeight - kButtonHeight) / 2,
                   kButtonWidth, kButtonHeight);
  }
  PresPanelHideTimer.OnTimer = [this] { PresPanelHideTimerTimer(); };
  hide();
}

void TPresPanel::Place(QSize screen) {
  move((screen.width() - kWidth) / 2, screen.height() - kHeight - kBottomGap);
}

void TPresPanel::ShowBar() {
  show();
  raise();
  PresPanelHideTimer.SetInterval(kPresPanelHideMs);
  PresPanelHideTimer.SetEnabled(true);
}

void TPresPanel::PresPanelHideTimerTimer() {
  PresPanelHideTimer.SetEnabled(false);
  // While the cursor rests on the bar it stays, until a later move.
  if (CursorPos && geometry().contains(CursorPos())) return;
  hide();
  if (SetCursorVisible) SetCursorVisible(false);
}

}  // namespace saver
