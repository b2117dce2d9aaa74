// AnchoredLayout: how a window's controls follow the window when the user
// makes it larger than its designed size.
//
// Each control is laid out at the designed size; the layout remembers that
// geometry. When the window grows by dw x dh pixels, each edge of a control
// moves by its share of the growth: 0 keeps it where it was designed, 1
// moves it with the window's right or bottom edge, 1/2 with the middle (two
// grids that share the new room equally). A control whose left and right
// (or top and bottom) edges move alike keeps the size it has, so labels
// that size themselves to their text keep doing so. At the designed size
// every control stands exactly where it was designed. The designed size is
// the least the window can have.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

class AnchoredLayout : public QObject {
 public:
  // Shares of the growth each edge moves by.
  struct Edges {
    double left, top, right, bottom;
  };
  static constexpr Edges kTopLeft{0, 0, 0, 0};
  static constexpr Edges kBottomLeft{0, 1, 0, 1};
  static constexpr Edges kBottomRight{1, 1, 1, 1};
  static constexpr Edges kGrow{0, 0, 1, 1};  // fills the new room
  static constexpr Edges kGrowDown{0, 0, 0, 1};
  static constexpr Edges kBottomWide{0, 1, 1, 1};  // along the bottom, as wide as the window
  static constexpr Edges kTopWide{0, 0, 1, 0};     // along the top, as wide as the window

  // Lays out `window`'s controls for a window designed at `designed`.
  AnchoredLayout(QWidget* window, QSize designed);

  // Adds a control standing at its designed geometry now.
  void Add(QWidget* control, Edges edges);
  // How far the window has grown past its designed size.
  QSize Growth() const;
  // Puts every control where the window's present size wants it.
  void Apply();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Item {
    QWidget* control;
    QRect designed;
    Edges edges;
  };
  QWidget* window_;
  QSize designed_;
  std::vector<Item> items_;
};
