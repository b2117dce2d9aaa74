// TForm2: the About window. Shows the program's name and version, who wrote
// it, a contact address and where new versions are; OK hides it, and so does
// Escape. The author, contact and download address are settings of the build.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

class TForm2 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

 public slots:
  void Button1Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Controls, by their designed names, which are also their object names.
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLineEdit* Edit1;
  QPushButton* Button1;
};

// The program's one About window, made at start-up (ui/app/forms.h).
extern TForm2* Form2;
