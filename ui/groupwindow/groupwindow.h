// GroupWindow: a group of people's lists side by side (compare/grouptable.h):
// one row a song with its artist, its song, how many of the people hold it,
// and a column a person that shows, where the person holds it, the size of
// the person's copy where the person's list tells it, else a check mark.
//
// The compare window opens it with its two sides as two people, each side's
// lists as they were opened (so that a compare already made takes nothing
// away): a side opened from the catalogue is one person whose lists are its
// disks. "Add lists…" adds more people, each file chosen one person. A
// person's name is the list's location tag or file name (a disk's label),
// the names of a person's several lists joined by "+". "Loose match" joins
// spellings as a loose compare pairs them. A click on a column's title
// sorts by it (holders most first, a person's largest copies first), again
// the other way round; the grid's find field (Ctrl+F) narrows the rows as
// every grid's does. "Save…" writes what tunevault-cli group writes: tsv,
// csv, json or a web page, as the file's name says. Closing it, or Escape,
// only hides it.
//
// The controls are the window's own, each with an object name that says
// what it is (groupGrid, addButton, looseBox, saveButton, summaryLabel).
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "compare/grouptable.h"

class FileDialog;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class SongGrid;

class GroupWindow : public QWidget {
  Q_OBJECT

 public:
  explicit GroupWindow(QWidget* parent = nullptr);
  ~GroupWindow() override;

  // Opens every person's lists (each an entry of `people`, its files) in
  // place of whoever the window held, with loose match as given, and
  // shows the window. A list that cannot be read is named in a message;
  // the window then keeps what it held.
  bool OpenPeople(const std::vector<std::vector<std::string>>& people, bool loose);
  // Shows lists already opened the same way, each entry of `lists` one
  // person's; lists that hold no song and come from no file (those of a
  // side never opened or cleared) are no person.
  void ShowPeople(const std::vector<tunevault::SideLists>& lists, bool loose);
  // Adds each list as a person of its own.
  bool AddPeople(const std::vector<std::string>& lists);

  const tunevault::GroupTable& Table() const { return *table_; }

  void AddClick();
  void SaveClick();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls();
  // Groups the people again and shows them.
  void Regroup(std::vector<tunevault::GroupPerson> people);
  void ShowSummary();

  std::unique_ptr<tunevault::GroupTable> table_;
  SongGrid* grid_ = nullptr;
  QPushButton* addButton_ = nullptr;
  QCheckBox* looseBox_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QLabel* summaryLabel_ = nullptr;
  FileDialog* openDialog_ = nullptr;
  FileDialog* saveDialog_ = nullptr;
  bool placed_ = false;
};
