/*
 * Paints a text too wide for the label with its end cut off and offers the whole text as a
 * tooltip; painting and tooltip both rely on ShownText, so they agree on whether it was shortened.
 */
#include "ui/widgets/elidedlabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace {

// The room the text is laid out in, as QLabel lays it out.
QRect TextRoom(const QLabel& label) {
  // The margin counts on both sides: a contents width of 100 with margin 4 leaves 92.
  const int margin = label.margin();
  return label.contentsRect().adjusted(margin, margin, -margin, -margin);
}

}  // namespace

QString ElidedLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, TextRoom(*this).width());
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
  const QString shown = ShownText();
  if (shown == text()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  // QLabel's painting is skipped on this path, so the frame must be drawn here.
  drawFrame(&painter);
  style()->drawItemText(&painter, TextRoom(*this), QStyle::visualAlignment(layoutDirection(), alignment()),
                        palette(), isEnabled(), shown, foregroundRole());
}

bool ElidedLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && ShownText() != text()) {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    return true;
  }
  return QLabel::event(event);
}
