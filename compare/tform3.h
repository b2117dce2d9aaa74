// TForm3: the compare window, which sets the user's own song list beside a
// friend's and removes the songs both hold.
#pragma once

#include <QWidget>

class TForm3 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm3(QWidget* parent = nullptr);

 public slots:
  void FormCreate();
};
