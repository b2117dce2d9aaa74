#include "ui/widgets/look.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>

void InstallFontSubstitutes() {
  // Nearest faces first: URW Bookman is a metric twin of ITC Bookman, which
  // the designed face derives from; TeX Gyre Bonum is based on it.
  QFont::insertSubstitutions("Bookman Old Style",
                             {"URW Bookman", "URW Bookman L", "TeX Gyre Bonum", "Bookman", "DejaVu Serif"});
  QFont::insertSubstitutions("MS Sans Serif",
                             {"DejaVu Sans", "Liberation Sans", "Nimbus Sans", "Nimbus Sans L", "FreeSans"});
}

static QFont FontOf(const char* family, int pixelHeight) {
  QFont font(family);
  font.setPixelSize(pixelHeight);
  font.setWeight(QFont::Normal);
  return font;
}

QFont BookmanFont(int pixelHeight) { return FontOf("Bookman Old Style", pixelHeight); }
QFont SansFont(int pixelHeight) { return FontOf("MS Sans Serif", pixelHeight); }

QIcon ProgramIcon() {
  static const QIcon icon(":/tunevault/tunevault.xpm");
  return icon;
}

void PaintNavy(QWidget* window) {
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, kNavy);
  window->setPalette(palette);
  window->setAutoFillBackground(true);
}

void PaintWhiteOnNavy(QWidget* control) {
  QPalette palette = control->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  palette.setColor(QPalette::Window, kNavy);
  control->setPalette(palette);
  if (control->focusPolicy() != Qt::NoFocus) ShowFocusOnNavy(control);
}

namespace {

// The program's style, except that the focus mark is a white dotted frame.
class FocusOnNavyStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element != PE_FrameFocusRect) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    // Shown once the keyboard has moved the focus, as on every other control.
    if (!(option->state & State_KeyboardFocusChange)) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
  }
};

// Puts a window back on its screen each time it is shown, once the window
// system has placed it, and again when the window manager first frames it:
// a window manager tells the size of its frame only after the window is
// shown. After that, the window is left where the user or the window manager
// puts it: a resize or a maximise is never followed by a move, which would
// make the maximised place the size the window restores to.
class ScreenKeeper : public QObject {
 public:
  explicit ScreenKeeper(QWidget* window) : QObject(window), window_(window) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::Show) {
      // Not framed yet when the frame adds nothing to the client area.
      awaitingFrame_ = FrameMargins().isNull();
      KeepLater();
    } else if (awaitingFrame_ && (type == QEvent::Move || type == QEvent::Resize) && window_->isVisible() &&
               !FrameMargins().isNull()) {
      awaitingFrame_ = false;
      KeepLater();
    }
    return false;
  }

 private:
  // How much the frame adds to the client area.
  QSize FrameMargins() const { return window_->frameGeometry().size() - window_->geometry().size(); }

  void KeepLater() {
    auto keep = [this] {
      if (window_->isVisible() && window_->windowState() == Qt::WindowNoState) KeepOnScreen(window_);
    };
    QMetaObject::invokeMethod(this, keep, Qt::QueuedConnection);
  }

  QWidget* window_;
  bool awaitingFrame_ = false;
};

}  // namespace

void ShowFocusOnNavy(QWidget* control) {
  // One style for every such control, made on the program's own style and
  // owned by the application, which outlives the windows.
  static QPointer<QStyle> style;
  if (style.isNull()) {
    style = new FocusOnNavyStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(qApp);
  }
  control->setStyle(style);
}

QPoint FittedPosition(const QRect& frame, const QRect& available) {
  // Right and bottom first, then left and top, so that a window larger than
  // the area keeps its title bar on the screen.
  auto fit = [](int start, int length, int areaStart, int areaLength) {
    start = std::min(start, areaStart + areaLength - length);
    return std::max(start, areaStart);
  };
  return {fit(frame.x(), frame.width(), available.x(), available.width()),
          fit(frame.y(), frame.height(), available.y(), available.height())};
}

void KeepOnScreen(QWidget* window) {
  const QRect frame = window->frameGeometry();
  QScreen* screen = QGuiApplication::screenAt(frame.topLeft());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QPoint fitted = FittedPosition(frame, screen->availableGeometry());
  if (fitted != frame.topLeft()) window->move(fitted);  // move() places the frame
}

void SetUpFixedWindow(QWidget* window, const QString& title, QSize client, QPoint outerPosition,
                      TitleButtons buttons) {
  window->setWindowTitle(title);
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
  if (buttons != TitleButtons::None) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (buttons == TitleButtons::CloseAndMinimise) flags |= Qt::WindowMinimizeButtonHint;
  window->setWindowFlags(flags);
  window->setFixedSize(client);
  window->move(outerPosition);  // move() places the frame, as designed
  window->installEventFilter(new ScreenKeeper(window));
}

void SetUpGrowingWindow(QWidget* window, const QString& title, QSize client, QPoint outerPosition) {
  window->setWindowTitle(title);
  window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  window->setMinimumSize(client);
  window->resize(client);
  window->move(outerPosition);  // move() places the frame, as designed
  window->installEventFilter(new ScreenKeeper(window));
}

QPushButton* MakeButton(QWidget* parent, const QString& text, const QRect& geometry, const QFont& font) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(geometry);
  button->setFont(font);
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

void SetTabOrder(std::initializer_list<QWidget*> widgets) {
  QWidget* const* items = widgets.begin();
  for (size_t i = 1; i < widgets.size(); ++i) QWidget::setTabOrder(items[i - 1], items[i]);
}
