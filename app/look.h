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

class QWidget;

inline const QColor kNavy(0, 0, 128);

void InstallFontSubstitutes();
// A font of the given family at the given character height in pixels.
QFont BookmanFont(int pixelHeight);
QFont SansFont(int pixelHeight);
QIcon ProgramIcon();

// Gives a window the navy background.
void PaintNavy(QWidget* window);
// White text on the navy background, for labels and check boxes.
void PaintWhiteOnNavy(QWidget* control);
