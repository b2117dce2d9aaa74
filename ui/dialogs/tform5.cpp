/*
 * Builds the window where a location tag is typed and two search choices are ticked, and answers
 * for all three by reading its controls at the moment of the call. No second copy is kept: Edit1
 * holds the tag, the hidden Edit2 says whether it counts, and the check boxes hold the choices.
 * Buttons, keys and close box all end in BackToMainWindow, after any change to the tag, so a
 * listener on closedToMainWindow finds the final state.
 */
#include "ui/dialogs/tform5.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "listfile/locationtag.h"
#include "ui/widgets/keptsettings.h"
#include "ui/widgets/look.h"
#include "ui/widgets/textbytes.h"

namespace {

// The designed client area is 182 x 163; "Names from tags" and "All audio
// files" stand in a strip below it, one above the other, so that no designed
// control moves.
constexpr int kDesignedHeight = 163;
constexpr int kBoxRowHeight = 21;
// Two rows of 21 and 3 spare pixels make 45, so the window is 163 + 45 = 208 high; the boxes start
// at 166 and 187.
constexpr int kStripHeight = 2 * kBoxRowHeight + 3;

QLabel* MakeLabel(QWidget* parent, const char* text, int x, int y, int width) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, width, 18);
  label->setTextFormat(Qt::PlainText);
  label->setFont(BookmanFont(13));
  return label;
}

}  // namespace

TForm5::TForm5(QWidget* parent) : QWidget(parent) {
  SetUpFixedWindow(this, "Extra options", {182, kDesignedHeight + kStripHeight}, {318, 184}, TitleButtons::CloseOnly);
  setFont(SansFont(11));

  Label1 = MakeLabel(this, "Special option", 8, 8, 92);
  Label2 = MakeLabel(this, "for all of you who", 8, 24, 109);
  Label3 = MakeLabel(this, "want to add from", 8, 40, 108);
  Label4 = MakeLabel(this, "where the songs are", 8, 56, 134);
  Label5 = MakeLabel(this, "Exempel: ", 8, 72, 63);
  Label7 = MakeLabel(this, "666    Diablo    Cd1", 8, 88, 122);
  Label8 = MakeLabel(this, "Text to add:", 8, 112, 75);

  Edit1 = new QLineEdit(this);
  Edit1->setGeometry(88, 112, 89, 21);
  Edit1->setMaxLength(tunevault::kMaxTagCharacters);

  // Enter and Escape are taken by keyPressEvent: the buttons keep their look.
  Button1 = MakeButton(this, "Ok", {16, 136, 57, 25}, SansFont(11));
  Button2 = MakeButton(this, "Cancel", {104, 136, 57, 25}, SansFont(11));

  Edit2 = new QLineEdit(this);
  Edit2->setGeometry(128, 16, 41, 21);
  // Hidden explicitly, so that showing the window does not bring it up with the other children.
  Edit2->hide();

  NamesFromTagsBox = new QCheckBox("Names from tags", this);
  NamesFromTagsBox->setGeometry(8, kDesignedHeight + 3, 166, 18);
  NamesFromTagsBox->setFont(BookmanFont(13));
  NamesFromTagsBox->setToolTip("Search: take each song's artist and name from the file's tags where they hold both");

  AllAudioFilesBox = new QCheckBox("All audio files", this);
  AllAudioFilesBox->setGeometry(8, kDesignedHeight + 3 + kBoxRowHeight, 166, 18);
  AllAudioFilesBox->setFont(BookmanFont(13));
  AllAudioFilesBox->setToolTip("Search: list FLAC, AAC, Ogg, Opus, WMA, WAV and the other audio files beside the MP3 files");

  SetTabOrder({Button1, Button2, Edit1, NamesFromTagsBox, AllAudioFilesBox});
  const std::pair<QObject*, const char*> names[] = {
      {Label1, "Label1"}, {Label2, "Label2"},   {Label3, "Label3"},   {Label4, "Label4"},
      {Label5, "Label5"}, {Label7, "Label7"},   {Label8, "Label8"},   {Edit1, "Edit1"},
      {Edit2, "Edit2"},   {Button1, "Button1"}, {Button2, "Button2"}, {NamesFromTagsBox, "NamesFromTagsBox"},
      {AllAudioFilesBox, "AllAudioFilesBox"}};
  for (const auto& [control, name] : names) control->setObjectName(name);

  connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm5::Button2Click);
  // Writes to Edit1 and Edit2, so it must come after both are made; it gives the flag its first
  // value.
  FormCreate();
  // The two search boxes, and where the window stood, as the last run left
  // them.
  KeepCheckMark(NamesFromTagsBox, "search/namesFromTags");
  KeepCheckMark(AllAudioFilesBox, "search/allAudioFiles");
  KeepWindowPlace(this, "extraOptions");
}

// The text is read afresh, not as it stood at Ok: if "Cd1" was accepted, then changed to "Cd2" and
// the window left by its close box, the flag still reads "true" and the answer is "Cd2".
std::string TForm5::TagInForce() const {
  if (Edit2->text() != QLatin1String("true")) return {};
  return StoredText(Edit1->text());
}

bool TForm5::NamesFromTags() const { return NamesFromTagsBox->isChecked(); }

bool TForm5::AllAudioFiles() const { return AllAudioFilesBox->isChecked(); }

void TForm5::FormCreate() {
  Edit2->setText("false");
  Edit1->clear();
}

void TForm5::Button1Click() {
  // Nothing is trimmed, so a single space counts as a tag.
  Edit2->setText(Edit1->text().isEmpty() ? "false" : "true");
  BackToMainWindow();
}

void TForm5::Button2Click() {
  // This also drops a tag accepted earlier; the text from before the window opened does not come
  // back.
  Edit1->clear();
  Edit2->setText("false");
  BackToMainWindow();
}

void TForm5::FormClose() { BackToMainWindow(); }

void TForm5::closeEvent(QCloseEvent* event) {
  // The close box only hides the window; the tag and the flag stay.
  event->ignore();
  FormClose();
}

void TForm5::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // The keypad's Enter arrives with KeypadModifier set; masking it out lets that key press the
  // button too, while Shift or Ctrl with Enter goes to the base class.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    (focusWidget() == Button2 ? Button2 : Button1)->click();
    return;
  }
  if (mods == Qt::NoModifier && key == Qt::Key_Escape) {
    Button2->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TForm5::BackToMainWindow() {
  // Hidden first, so that a directly connected slot shows the main window after this one has gone.
  hide();
  emit closedToMainWindow();
}
