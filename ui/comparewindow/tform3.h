// TForm3: the compare window, which sets the user's own song list beside a
// friend's and removes the songs both hold.
//
// The own list is on the left (StringGrid1), the friend's on the right
// (StringGrid2). Each side has an open, a clear and a save button; "Compare
// lists" leaves each side with what the other lacks. The lists as they were
// opened are kept: a further compare, or ticking or unticking "Loose match"
// after a compare, compares them again, so nothing has to be opened twice;
// Clear empties its side, and Save writes what the side shows. Each grid
// shows one of
// the window's two song tables; its counter is the row just below its last
// entry (N + 1 for N entries, 0 before anything was opened or cleared), so
// the entries are always rows 1 to counter - 1, and its width is the number
// on the width line of the file last opened into it, which that side's save
// pads with. The grids read the entries in place from the lists they were
// opened from. Closing the window only hides it; everything stays for the
// run.
//
// Below the designed controls, in a strip of its own, the "Loose match" box
// (off at start) makes "Compare lists" also pair songs spelled differently,
// and a label shows what the last compare found: what is left on each side
// and how many songs paired, how many of them loosely. Opening or clearing a
// side takes the counts away, since they then no longer hold; the label
// then says how many lines of each side's plain lists were skipped as no
// songs, if any were (after a compare, its tooltip does). After a loose
// compare, "Show pairs" at the right end of the label opens a window that
// sets each own song beside the friend's song it paired with loosely. When
// the lists know their songs' audio properties (exports of a tags scan),
// the label also says how many paired songs have a better copy on one side
// ("3 better copies"), and how many could not be judged for want of them,
// and "Better copies" beside "Show pairs" opens a sortable window of those
// songs, each with both copies and why one is better (compare/bettercopies.h).
//
// A side may hold several lists as one (the lists of several disks): all
// the files chosen at once in its open dialog, or dropped on it at once,
// open together. Each entry then shows its list's name in a third column,
// "Location"; compare and save work on all of them, a plain list saved with
// each line's list as its tag (compare/sidelisttext.h). "Doubles" in a grid's
// context menu shows what that side holds more than once; "Group…" there
// (and Ctrl+G) sets both sides' lists side by side with any others
// (ui/groupwindow/groupwindow.h); "Open the
// catalogue" there opens every disk of the catalogue into that side, and,
// on the own side, "Copy to folder..." copies its songs from the disks
// plugged in (ui/comparewindow/copytofolder.h).
//
// The controls are the window's own. Each carries its name as its object
// name (the designed names: Button1 to Button7, StringGrid1 and
// StringGrid2; and LooseMatchBox, CountsLabel, PairsButton, BetterButton
// and the views PairsView, BetterView, DoublesView and GroupView), so that
// what drives the window from outside finds them as a user finds them on
// screen; what each side holds is read through OwnSide() and FriendSide().
#pragma once

#include <QWidget>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <memory>

#include "catalogue/catalogueside.h"
#include "listfile/backgroundsave.h"
#include "compare/comparetable.h"
#include "compare/texttable.h"

class FileDialog;
class GroupWindow;
class PairsWindow;
class QCheckBox;
class QLabel;
class QPushButton;
class SongGrid;

class TForm3 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm3(QWidget* parent = nullptr);
  ~TForm3() override;

  // What one side holds: its table as its grid shows it (the entries, and
  // their lists) and its designed values, the grid's counter and the width
  // its Save pads with.
  struct SideState {
    const tunevault::CompareTable& table;
    int32_t count;
    int32_t width;
  };
  SideState OwnSide() const { return {ownTable_, OwnCount, OwnWidth}; }
  SideState FriendSide() const { return {friendTable_, FriendCount, FriendWidth}; }

  // Opens the song list at `path` (the file system's bytes) into the own or
  // the friend's grid as if it had been chosen in that side's open dialog:
  // the same messages, nothing changed when it cannot be read, and the dialog
  // offers its name the next time. A list given on the command line or
  // dropped on a grid comes in this way.
  void OpenOwnList(const std::string& path);
  void OpenFriendList(const std::string& path);
  // Opens several lists into one side as one, as if they had all been
  // chosen at once in its open dialog. Nothing changes when any of them
  // cannot be read.
  void OpenOwnLists(const std::vector<std::string>& paths);
  void OpenFriendLists(const std::vector<std::string>& paths);

  // Opens the whole catalogue (catalogue/catalogue.h) into the own or the
  // friend's side, a list for each disk, so Location shows each song's
  // disk. A catalogue that cannot be read shows its message and leaves the
  // side as it was. `path` is the catalogue file.
  void OpenCatalogue(bool own, const std::string& path);
  // The catalogue the own side was opened from; null when it holds lists.
  const tunevault::CatalogueSide* OwnCatalogue() const { return ownCatalogue_.get(); }
  // "Copy to folder...": copies the songs the own side holds now (what the
  // friend lacks, after a compare) from the disks plugged in into a folder
  // the user chooses, as tunevault-cli give does, with progress and Cancel.
  void CopyToFolderClick();
  // In the Doubles view over the catalogue: the folder of the copy in row
  // `row` (from 0), and the copy moved to the trash, asked first, the
  // catalogue following (ui/comparewindow/cataloguedoubles.h).
  void OpenDoubleFolder(size_t row);
  void TrashDouble(size_t row);

  // The loose pairs of the last compare, and what a side holds twice, in
  // their windows.
  void ShowPairs();
  void ShowBetterCopies();
  void ShowOwnDoubles();
  void ShowFriendDoubles();
  // Both sides' lists as opened (a catalogue's disks) as two people of a
  // group, in the Group window.
  void ShowGroup();

  // Save of a side of at least this many entries is written beside the
  // window, which meanwhile goes on answering; a smaller one within the
  // click. Tests lower it. Closing the program waits for every save.
  int saveBesideRows = 50000;
  // True while a save written beside the window runs.
  bool Saving() const { return !saves_.empty(); }

 signals:
  // A Save has written its file or failed, and the window has said so.
  void saveFinished();

 public slots:
  void FormCreate();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void Button7Click();

 private:
  // One side of the window: its grid, its table and its values.
  struct Side {
    SongGrid* grid;
    tunevault::CompareTable& table;
    int32_t& count;
    int32_t& width;
    tunevault::SideLists& opened;  // the lists as opened, which a compare starts from
    std::string& skipped;  // what the label says of the lines skipped
    std::initializer_list<int> designedWidths;  // of the grid's two columns
  };
  static constexpr std::initializer_list<int> kOwnWidths = {142, 118};
  static constexpr std::initializer_list<int> kFriendWidths = {129, 130};
  Side Own() { return {StringGrid1, ownTable_, OwnCount, OwnWidth, ownOpened_, ownSkipped_, kOwnWidths}; }
  Side Friend() {
    return {StringGrid2, friendTable_, FriendCount, FriendWidth, friendOpened_, friendSkipped_, kFriendWidths};
  }

  void CreateControls();
  void CreateGrids();
  // A grid's context menu: Doubles, the catalogue, Copy to folder, Group.
  void ShowGridMenu(SongGrid* grid, const QPoint& at);
  void CreateCountsStrip();
  void CreateViews();
  // The Doubles view's menu over the catalogue, for the copy in `row`.
  void ShowDoubleMenu(size_t row, const QPoint& globalAt);
  void LayOut();
  void Open(const Side& side, FileDialog* dialog);
  void OpenGiven(const Side& side, FileDialog* dialog, const std::vector<std::string>& paths);
  void OpenPaths(const Side& side, const std::vector<std::string>& paths);
  // Shows `lists` on the side in place of what it held.
  void ShowLists(const Side& side, tunevault::SideLists lists);
  void ShowDoubles(const Side& side, const QString& whose);
  void ForgetCompare();
  // What the last compare found, on the counts line and beside it.
  void ShowCompared(const QString& counts, bool loose, bool better);
  void Save(const Side& side, FileDialog* dialog);
  void Clear(const Side& side);
  // What both sides' lists skipped, on the label, in place of any counts.
  void ShowSkipped();
  QString Skipped() const;
  void SaveEnded();

  // Controls, by their designed names, which are also their object names;
  // those the design never had are named for what they are.
  QPushButton* Button1;  // "Open your own File"
  QPushButton* Button2;  // "Open your friends file"
  QPushButton* Button3;  // "Compare lists"
  QPushButton* Button4;  // "Clear", own list
  QPushButton* Button5;  // "Clear", friend's list
  QPushButton* Button6;  // "Save", own list
  QPushButton* Button7;  // "Save", friend's list
  SongGrid* StringGrid1;
  SongGrid* StringGrid2;
  QCheckBox* LooseMatchBox;   // "Loose match"
  QLabel* CountsLabel;        // the counts of the last compare
  QPushButton* PairsButton;   // "Show pairs", after a loose compare
  QPushButton* BetterButton;  // "Better copies", after a compare that found some
  PairsWindow* BetterView;    // the better copies of the last compare
  PairsWindow* PairsView;     // the loose pairs of the last compare
  PairsWindow* DoublesView;   // what one side holds more than once
  GroupWindow* GroupView;     // both sides' lists, and more, side by side
  FileDialog* OpenDialog1;
  FileDialog* OpenDialog2;
  FileDialog* Save1;
  FileDialog* Save2;

  // The two song tables (artist, song), which the grids show, and the
  // per-grid values.
  tunevault::CompareTable ownTable_;
  tunevault::CompareTable friendTable_;
  int32_t OwnCount = 0;
  int32_t FriendCount = 0;
  int32_t OwnWidth = 0;
  int32_t FriendWidth = 0;

  tunevault::SideLists ownOpened_;
  tunevault::SideLists friendOpened_;
  struct SaveBeside {
    std::string path;
    std::unique_ptr<tunevault::BackgroundSave> writing;
  };
  std::vector<SaveBeside> saves_;
  std::string ownSkipped_;
  std::string friendSkipped_;
  // True from a compare until a side is opened or cleared: ticking or
  // unticking "Loose match" then compares again.
  bool compared_ = false;
  std::shared_ptr<const tunevault::CatalogueSide> ownCatalogue_;
  std::string cataloguePath_;
  std::vector<size_t> doublesPositions_;  // the catalogue position of each row of the Doubles view

  // What the last loose compare paired, as the texts were then.
  tunevault::TextTable pairs_{{}};
  tunevault::TextTable better_{{}};
  QString betterSummary_;
  QString pairsSummary_;
};

// The program's one compare window, made at start-up (ui/app/forms.h).
extern TForm3* Form3;
