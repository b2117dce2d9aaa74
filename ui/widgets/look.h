// The look every window shares: the navy background, the fonts and the
// program icon.
//
// The windows were designed for "Bookman Old Style" and "MS Sans Serif",
// which Linux systems rarely have. InstallFontSubstitutes maps both names to
// the nearest installed faces through Qt's font substitution, so the code
// asks for the designed names and keeps the designed pixel sizes.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <initializer_list>

class QPushButton;
class QWidget;

inline const QColor kNavy(0, 0, 128);

void InstallFontSubstitutes();
// A font of the given family at the given character height in pixels.
QFont BookmanFont(int pixelHeight);
QFont SansFont(int pixelHeight);
QIcon ProgramIcon();

// Gives a window the navy background.
void PaintNavy(QWidget* window);
// White text on the navy background, for labels and check boxes. A control
// that takes the focus gets ShowFocusOnNavy as well.
void PaintWhiteOnNavy(QWidget* control);
// Draws the keyboard focus mark of a control on the navy background (a check
// box) in white, where the style's own mark would be navy on navy.
void ShowFocusOnNavy(QWidget* control);

// The title-bar buttons of the program's fixed-size windows.
enum class TitleButtons {
  CloseAndMinimise,  // system menu, close box and minimise, no maximise
  CloseOnly,         // system menu and close box
  None,              // a bare title bar: the window's own button puts it away
};

// Makes `window` a fixed-size top-level window: its caption, a client area
// of `client` pixels, its outer (frame) position, and the title-bar buttons.
// Each time the window is shown it is kept on its screen (KeepOnScreen).
void SetUpFixedWindow(QWidget* window, const QString& title, QSize client, QPoint outerPosition,
                      TitleButtons buttons);
// The same for a window the user can resize and maximise: it opens with a
// client area of `client` pixels, which is also the least it can have, and
// its title bar has the close box, minimise and maximise.
void SetUpGrowingWindow(QWidget* window, const QString& title, QSize client, QPoint outerPosition);

// Where a window whose frame is `frame` stands so that it lies within
// `available`: where it is when it fits, otherwise moved just enough to fit,
// and when it is larger than the area, with its top left corner at the
// area's, so the title bar stays reachable.
QPoint FittedPosition(const QRect& frame, const QRect& available);
// Moves a shown top-level window to its FittedPosition on the available area
// (without the panels) of the screen that holds its top left corner.
void KeepOnScreen(QWidget* window);

// A push button that is never the window's default (Enter) button.
QPushButton* MakeButton(QWidget* parent, const QString& text, const QRect& geometry, const QFont& font);

// Sets the keyboard order of `widgets`, first to last.
void SetTabOrder(std::initializer_list<QWidget*> widgets);
