// TForm5: the extra-options window, where the user types the location tag
// (up to 10 characters, such as the name of the disk that holds the songs)
// that Save List appends to every saved line.
//
// The tag is the text of Edit1, taken exactly as typed. The tag flag is the
// text of the invisible Edit2, always "true" or "false"; the tag is in force
// exactly when the flag reads "true". Ok sets the flag from whether the box
// holds text, Cancel empties the box and sets "false", and the close box
// leaves both as they are. Each way back shows the main window again.
// Enter presses Ok (Cancel when that button has the focus), Escape Cancel.
//
// Below the designed controls, in a strip of its own, the "Names from tags"
// box (off at start) makes the main window's searches take each song's artist
// and name from the file's tags where they hold both, and the "All audio
// files" box below it (off at start) makes them list every audio file (FLAC,
// AAC, Ogg and the rest, scan/audiofiles.h) beside the MP3 files. Each takes
// effect as it is ticked and is kept for the next run (ui/widgets/
// keptsettings.h); Ok, Cancel and the close box leave them alone, since they
// answer for the location tag.
#pragma once

#include <QWidget>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TForm5 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm5(QWidget* parent = nullptr);

  // The tag as Save List uses it: Edit1's text as bytes when the flag reads
  // exactly "true", otherwise the empty text.
  std::string TagInForce() const;
  // Whether searches take the names from the files' tags.
  bool NamesFromTags() const;
  // Whether searches list every audio file, not only MP3 files.
  bool AllAudioFiles() const;

 public slots:
  void FormCreate();
  void Button1Click();
  void Button2Click();
  void FormClose();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 signals:
  // The window has hidden itself after Ok, Cancel or its close box; the
  // main window shows itself again on it.
  void closedToMainWindow();

 private:
  void BackToMainWindow();

  // Controls, by their designed names, and the two boxes below them; each
  // name is also the control's object name.
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label7;
  QLabel* Label8;
  QLineEdit* Edit1;
  QPushButton* Button1;
  QPushButton* Button2;
  QLineEdit* Edit2;
  QCheckBox* NamesFromTagsBox;  // "Names from tags"
  QCheckBox* AllAudioFilesBox;  // "All audio files"
};

// The program's one extra-options window, made at start-up (ui/app/forms.h).
extern TForm5* Form5;
