/*
 * Turns the designed look into Qt settings: font families and pixel sizes, palette colours, window
 * frames, buttons and tab order. The font helpers ask for the designed family names, and the
 * substitutions installed here lead Qt to another face when those are missing. The other helpers
 * change the widget they are handed, so a window calls them while it is being built.
 */
#include "app/look.h"

#include <QPalette>
#include <QPushButton>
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
  // Made at the first call, not at program load; later calls return copies that share its data.
  static const QIcon icon(":/tunevault/tunevault.xpm");
  return icon;
}

void PaintNavy(QWidget* window) {
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, kNavy);
  window->setPalette(palette);
  // A child widget without this would let its parent's background show through.
  window->setAutoFillBackground(true);
}

void PaintWhiteOnNavy(QWidget* control) {
  QPalette palette = control->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  palette.setColor(QPalette::Window, kNavy);
  control->setPalette(palette);
}

void SetUpFixedWindow(QWidget* window, const QString& title, QSize client, QPoint outerPosition,
                      TitleButtons buttons) {
  window->setWindowTitle(title);
  // CustomizeWindowHint drops the default title bar buttons, so only those added below are asked
  // for.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
  if (buttons != TitleButtons::None) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (buttons == TitleButtons::CloseAndMinimise) flags |= Qt::WindowMinimizeButtonHint;
  // setWindowFlags() hides a window that is already showing, so this belongs before show().
  window->setWindowFlags(flags);
  window->setFixedSize(client);
  window->move(outerPosition);  // move() places the frame, as designed
}

QPushButton* MakeButton(QWidget* parent, const QString& text, const QRect& geometry, const QFont& font) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(geometry);
  button->setFont(font);
  // In a dialog, push buttons are auto-default unless told otherwise, and Enter would then press
  // one.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

void SetTabOrder(std::initializer_list<QWidget*> widgets) {
  QWidget* const* items = widgets.begin();
  // Links neighbours from first to last: {a, b, c} gives a-b, then b-c. Fewer than two widgets
  // link nothing.
  for (size_t i = 1; i < widgets.size(); ++i) QWidget::setTabOrder(items[i - 1], items[i]);
}
