/*
 * Repositions a window's controls on resize: the event filter calls Apply, which works from the
 * designed rectangles instead of the last positions, so rounding does not build up.
 */
#include "ui/widgets/anchoredlayout.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

AnchoredLayout::AnchoredLayout(QWidget* window, QSize designed)
    : QObject(window), window_(window), designed_(designed) {
  window->installEventFilter(this);
}

// Reads the geometry at the moment of the call, so add controls before the window grows. The
// pointer is kept and used by later Apply calls.
void AnchoredLayout::Add(QWidget* control, Edges edges) { items_.push_back({control, control->geometry(), edges}); }

QSize AnchoredLayout::Growth() const {
  return {std::max(0, window_->width() - designed_.width()), std::max(0, window_->height() - designed_.height())};
}

void AnchoredLayout::Apply() {
  const QSize growth = Growth();
  // Rounds down to whole pixels: a share of 1/2 of 101 gives 50, and edges with equal shares keep
  // their distance.
  auto share = [](double part, int by) { return static_cast<int>(std::floor(part * by)); };
  for (const Item& item : items_) {
    const Edges& e = item.edges;
    const QRect& d = item.designed;
    const int left = d.left() + share(e.left, growth.width());
    const int top = d.top() + share(e.top, growth.height());
    // Edges that move alike keep the size the control has now.
    const int width = e.left == e.right ? item.control->width()
                                        : d.width() + share(e.right, growth.width()) - share(e.left, growth.width());
    const int height = e.top == e.bottom
                           ? item.control->height()
                           : d.height() + share(e.bottom, growth.height()) - share(e.top, growth.height());
    item.control->setGeometry(left, top, width, height);
  }
}

bool AnchoredLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize) Apply();
  // The event goes on to the window's own handling.
  return false;
}
