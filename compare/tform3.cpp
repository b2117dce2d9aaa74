#include "compare/tform3.h"

#include "app/look.h"

TForm3::TForm3(QWidget* parent) : QWidget(parent) {
  setWindowTitle("Compare lists");
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(571, 362);
  move(203, 122);
  PaintNavy(this);
  setFont(BookmanFont(11));
  FormCreate();
}

void TForm3::FormCreate() {}
