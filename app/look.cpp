#include "app/look.h"

#include <QPalette>
#include <QWidget>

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
}
