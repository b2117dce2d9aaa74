/*
 * Reads and writes values in one settings store, and ties check boxes and windows to it so that
 * their state is written back. Window places pass through the same KeptValue and KeepValue as
 * other values, under a prefix of their own. Each keeper is owned by its window and also listed in
 * Keepers(), through which KeepShownWindowPlaces reaches windows that are still visible.
 */
#include "ui/widgets/keptsettings.h"

#include <QCheckBox>
#include <QEvent>
#include <QPointer>
#include <QSettings>
#include <QWidget>
#include <utility>
#include <vector>

namespace {

QString PlaceKey(const QString& key) { return "windows/" + key; }

// Keeps a window's size and place each time it is hidden.
class PlaceKeeper : public QObject {
 public:
  PlaceKeeper(QWidget* window, QString key) : QObject(window), window_(window), key_(std::move(key)) {
    window->installEventFilter(this);
  }

  void Keep() const { KeepValue(PlaceKey(key_), window_->saveGeometry()); }
  bool Shown() const { return window_->isVisible(); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Hide) Keep();
    // False lets the window handle its own hide event as usual.
    return false;
  }

 private:
  QWidget* window_;
  QString key_;
};

// A QPointer turns null when a window's destruction deletes its keeper, so the list never holds a
// dangling pointer.
std::vector<QPointer<PlaceKeeper>>& Keepers() {
  static std::vector<QPointer<PlaceKeeper>> keepers;
  return keepers;
}

}  // namespace

QSettings& KeptSettings() {
  static QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "tunevault", "tunevault");
  return settings;
}

QVariant KeptValue(const QString& key, const QVariant& otherwise) { return KeptSettings().value(key, otherwise); }

void KeepValue(const QString& key, const QVariant& value) {
  KeptSettings().setValue(key, value);
  // Writes the change out now, not at a later pass of the event loop.
  KeptSettings().sync();
}

void KeepCheckMark(QCheckBox* box, const QString& key) {
  const QVariant kept = KeptValue(key);
  if (kept.isValid()) box->setChecked(kept.toBool());
  // Connected after setChecked, so giving the box its kept value does not write it back.
  QObject::connect(box, &QCheckBox::toggled, box, [key](bool checked) { KeepValue(key, checked); });
}

bool KeepWindowPlace(QWidget* window, const QString& key) {
  const QByteArray kept = KeptValue(PlaceKey(key)).toByteArray();
  // restoreGeometry puts a place kept on a screen that is gone back onto
  // one that is there; the window is kept on its screen when shown too.
  const bool restored = !kept.isEmpty() && window->restoreGeometry(kept);
  std::erase_if(Keepers(), [](const QPointer<PlaceKeeper>& keeper) { return keeper.isNull(); });
  Keepers().emplace_back(new PlaceKeeper(window, key));
  return restored;
}

void KeepShownWindowPlaces() {
  for (const QPointer<PlaceKeeper>& keeper : Keepers())
    if (keeper != nullptr && keeper->Shown()) keeper->Keep();
}
