// ElidedLabel: a one-line label for texts that may be wider than its room,
// such as counts and file names along the bottom of a window.
//
// A text that fits is painted exactly as a QLabel paints it. A text that
// does not fit shows its start, ending in "…", whatever the label's
// alignment: a right-aligned QLabel would cut the text's start off instead,
// and with it the words that say what the line is about. text() stays the
// whole text, and when the label has no tooltip of its own, resting the
// pointer on a shortened text shows it whole.
#pragma once

#include <QLabel>

class ElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;

  // The text as it is painted: the whole text, or its start and "…".
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
};
