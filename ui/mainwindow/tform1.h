// TForm1: the main window.
//
// Shows the main list (mainlist/mainlist.h) in its grid, with its counters
// under it, and holds the controls through which the user picks a folder,
// searches, sorts, saves and opens the other windows. Each handler is named
// after its control and event, and only connects a control to the list:
// the list does the work.
//
// Search runs beside the window: while it runs the Search button reads
// "Stop", the controls that could change the list or the current folder are
// disabled, and the counters under the table follow the search; the list
// itself changes once, when the search has ended. A press on the button
// that comes within kStopGrace of a search's end was meant for the "Stop"
// it read a moment before, and is let go.
//
// Save List of a big list is written beside the window too: meanwhile the
// same controls are disabled, and Search with them; About and Exit stay,
// and Exit waits for the list to be written before the program ends.
//
// "Sub-dirs", the folder last opened and the window's size and place are
// kept from one run to the next (ui/widgets/keptsettings.h).
//
// The window opens at its designed size, which is also its least; made
// larger, the grid and the folder list take the new room and every other
// control keeps its place to the corner it stands nearest. Ctrl+F puts the
// keyboard in the grid's find field; while a find leaves rows out, the count
// reads "K of N". Every handler works on the whole list whatever it shows.
//
// The controls are the window's own. Each carries its name as its object
// name (the designed names: drive1, dir1, CheckBox1, CheckBox2,
// searchButton, ClearButton, SaveButton, CompareButton, AboutButton,
// ExitButton, string1, Label2 to Label5, PopupMenu1, Name1, Size1,
// Songname1 and Inverstorder1; and searchFolderLabel, the folder a running
// search reads, why a search found nothing, or that the scan cache was
// found damaged), so that what drives the window from outside finds them as
// a user finds them on screen.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <memory>

#include "mainlist/mainlist.h"
#include "table/listcolumns.h"
#include "scan/nothingfound.h"
#include "scan/search.h"

class QCheckBox;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QTimer;
class AnchoredLayout;
class DriveList;
class FolderList;
class SongGrid;
class FileDialog;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The list the window shows and works on.
  const tunevault::MainList& List() const { return list_; }
  // Shows `list`, in table form, in place of the window's list, its rows as
  // they stand and its counters under them, as if searches had made it.
  // Does nothing while a search or a save runs.
  void ShowList(tunevault::MainList list);

  // Sets a label that grows and shrinks with its text. A total too long for
  // its place moves left so that it always shows whole.
  static void SetAutoSizeText(QLabel* label, const QString& text);

  // True from Search until the search has ended or been stopped.
  bool Searching() const { return list_.Searching(); }
  static constexpr std::chrono::milliseconds kStopGrace{300};
  // True while a press on Search would be taken for a late Stop.
  bool InStopGrace() const;
  // Called on the searching thread after each folder a search started by
  // Search has read; empty in the program. Tests set it to hold a search
  // where they choose.
  tunevault::SearchProgressFn searchProgressHook;

  // True from Save List's press until a list written beside the window has
  // been written or has failed and the window shows the outcome.
  bool Saving() const { return list_.Saving(); }
  // True from a sort's press until the sorted rows of a big list, sorted
  // beside the window, are shown.
  bool Sorting() const { return list_.Sorting(); }
  // A list of at least this many entries is sorted beside the window; a
  // smaller one within the click. Tests lower it.
  int sortBesideRows = 50000;
  // Save List of at least this many entries is written beside the window;
  // a smaller list is written within the click, in a few milliseconds.
  // Tests lower it.
  int saveBesideRows = 50000;

 signals:
  // A search started by Search has ended, found nothing or been stopped, and
  // the window shows its outcome.
  void searchFinished();
  // Save List has written its list or failed, and the window shows the
  // outcome. A cancelled dialog writes nothing and says nothing.
  void saveFinished();

 public slots:
  void FormCreate();
  void drive1Change();
  void dir1Change();
  void CheckBox1Click();
  void searchButtonClick();
  void ClearButtonClick();
  void mouse(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void Name1Click();
  void Size1Click();
  void Songname1Click();
  void Inverstorder1Click();
  // A key item of an optional column, chosen.
  void ColumnKeyClick();
  void SortSongs();
  void SaveButtonClick();
  void CheckBox2Click();
  void AboutButtonClick();
  void CompareButtonClick();
  void ExitButtonClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateControls();
  // Takes what the last run kept (ui/widgets/keptsettings.h).
  void KeepSettings();
  void FitSizeColumn();
  void LayOut();
  void CreateSortMenu();
  void ConnectHandlers();
  void KeepTotalInside();
  // Makes `chosen` the only checked key item and sorts, unless it was the
  // checked one already.
  void ChooseKey(QAction* chosen);
  // Shows the optional columns whose items are checked, at their widths;
  // a key item of a column hidden gives its key back to Artist.
  void ShowChosenColumns();
  // The order the sort menu's marks choose.
  tunevault::ListOrder MenuOrder() const;
  // What a press of Search searches with, from the window's controls.
  tunevault::ListSearch WindowSearch() const;
  void searchButtonPressed();
  void StopSearch();
  void SearchEnded();
  // After a search that found nothing: looks, beside the window, for what
  // Sub-dirs or All audio files would have found, and says so under the
  // grid until the next search, Clear list or another folder.
  void ExplainNothingFound();
  void ShowNothingFound(const tunevault::NothingFound& why, bool subdirs, bool allAudio);
  void ForgetNothingFound();
  // After a tags search that found the scan cache damaged (and set it
  // aside), says so under the grid until the same events as above.
  void ShowCacheWarning(const std::string& warning);
  // `text` in the strip under the grid, shortened to fit; `whole` its tip.
  void ShowNote(const QString& text, const QString& whole);
  void ShowSearchProgress();
  void ShowSearching(bool searching);
  // The count and the total of the list, under the grid.
  void ShowCounters();
  void ShowFileCount();
  // Disables, or enables again, every control that could change the list,
  // the current folder or what a search reads.
  void HoldControls(bool held);
  void SaveEnded();
  void SortEnded();

  // Controls, by their designed names.
  DriveList* drive1;
  FolderList* dir1;
  QCheckBox* CheckBox1;
  QCheckBox* CheckBox2;
  QPushButton* searchButton;
  QPushButton* ClearButton;
  QPushButton* SaveButton;
  QPushButton* CompareButton;
  QPushButton* AboutButton;
  QPushButton* ExitButton;
  SongGrid* string1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QMenu* PopupMenu1;
  QAction* Name1;
  QAction* Size1;
  QAction* Songname1;
  QAction* Inverstorder1;
  // Below the designed items: a key item for each optional column shown
  // (after Songname), and "Columns", whose items show and hide them.
  QMenu* columnsMenu;
  QAction* columnItems[tunevault::kListColumnCount];
  QAction* columnKeyItems[tunevault::kListColumnCount];
  FileDialog* SAVE1;
  // The folder a running search reads, under the table, or why the last
  // search found nothing; hidden otherwise.
  QLabel* searchFolderLabel;

  tunevault::MainList list_;
  // Exit was pressed while a list was being written: the program ends once
  // it is.
  bool quitAfterSave_ = false;
  bool quitAfterSort_ = false;
  bool sortAgain_ = false;  // the sort menu's marks changed while a sort ran
  // The file a save beside the window writes, for its message.
  std::string savingPath_;
  AnchoredLayout* layout_ = nullptr;
  // Since the last search ended or was stopped.
  QElapsedTimer sinceSearchEnded_;
  QTimer* searchProgressTimer_;
  // The counters' texts when the running search began, shown again when it
  // is stopped or finds nothing.
  QString countBefore_;
  QString totalBefore_;
  // What the last search was asked, for telling why it found nothing.
  bool searchedSubdirs_ = false;
  bool searchedAllAudio_ = false;
  // Set to end the look for why the last search found nothing.
  std::shared_ptr<std::atomic<bool>> explainStop_;
  QString cacheNote_;  // what the strip says of the last search's cache
};

// The program's main window, made at start-up (ui/app/forms.h).
extern TForm1* Form1;
