/*
 * Copies songs in two stages: PlanGive sorts positions into copies, songs already there and songs
 * out of reach, writing nothing, and CopySongs then works through the copies with CopyOne. Below
 * CopyOne the steps pass back 0 or an errno value, with ECANCELED for a stop and EEXIST for a name
 * that is taken; CopyOne turns these into a stop, a skip or an error that ends the run.
 * KeptPositions gets the positions from a compare, while GivePlaylist and UnpluggedText put a
 * finished plan into text.
 */
#include "catalogue/givesongs.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "base/ioerror.h"
#include "base/userfolders.h"
#include "catalogue/diskplace.h"

namespace tunevault {
namespace {

// Descriptors closed when they go.
struct Descriptor {
  // -1 stands for nothing open. A copy of this struct would close the same descriptor a second
  // time, so it is handed on by reference.
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// "/stick/Gold/01.mp3" gives "/stick/Gold" here and "01.mp3" from NameOf; a path without a slash
// comes back whole from both.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Copies what `from` holds into `to`, stopping between pieces when asked.
int CopyBytes(int from, int to, const std::atomic<bool>* stop, int64_t& copied,
              const std::function<void(int64_t)>& moved) {
  std::vector<char> buffer(size_t{1} << 20);
  for (;;) {
    // Looked at before each piece, so after a stop is asked for at most the piece in hand, up to 1
    // MiB, is still written.
    if (stop != nullptr && stop->load()) return ECANCELED;
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take fewer bytes than it was given, so the rest of the piece is offered again
    // from where it ended.
    for (ssize_t at = 0; at < got;) {
      const ssize_t put = ::write(to, buffer.data() + at, static_cast<size_t>(got - at));
      if (put < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      at += put;
    }
    copied += got;
    moved(got);
  }
}

// Gives the flushed file `fd` (an unnamed file when `temporary` is empty)
// the name `to`, never over a file that is there. EEXIST when one is.
int NameWithoutReplacing(int fd, const std::string& temporary, const std::string& to) {
  if (temporary.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The entry in /proc is a symbolic link; AT_SYMLINK_FOLLOW makes linkat name the open file
    // behind it and not the link. linkat fails with EEXIST when the name is taken.
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
  }
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors lead on to the other ways; the rest, EEXIST among them, are the answer.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without that kind of rename: a hard link refuses a name
  // that is there; where there are none, the name is looked at first.
  if (::link(temporary.c_str(), to.c_str()) == 0) return ::unlink(temporary.c_str()) == 0 ? 0 : errno;
  if (errno == EEXIST) return EEXIST;
  struct stat info{};
  if (::lstat(to.c_str(), &info) == 0) return EEXIST;
  return ::rename(temporary.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::vector<size_t> KeptPositions(const SideLists& side, const SideLists& left) {
  // Positions count through the lists one after another, and first is where list l begins. With
  // lists of 3 and 2 entries, the second entry of the second list is position 3 + 1 = 4. So first
  // must grow by the size of the list in side, not by what is left of it.
  std::vector<size_t> positions;
  size_t first = 0;
  for (size_t l = 0; l < side.ListCount() && l < left.ListCount(); ++l) {
    const std::vector<bool> kept = KeptFlags(side.Lists()[l].entries, left.Lists()[l].entries);
    for (size_t i = 0; i < kept.size(); ++i)
      if (kept[i]) positions.push_back(first + i);
    first += side.Lists()[l].entries.size();
  }
  return positions;
}

size_t GivePlan::UnpluggedCount() const {
  size_t count = 0;
  for (const auto& [label, positions] : unplugged) count += positions.size();
  return count;
}

GivePlan PlanGive(const CatalogueSide& side, const std::vector<size_t>& positions, const std::string& folder,
                  const std::string& root) {
  GivePlan plan;
  plan.folder = folder;
  while (plan.folder.size() > 1 && plan.folder.back() == '/') plan.folder.pop_back();
  struct statvfs space{};
  // Used for rounding when the file system cannot be asked; plan.free then stays -1 and Fits lets
  // the copy start.
  int64_t block = 4096;
  if (::statvfs(plan.folder.c_str(), &space) == 0) {
    plan.free = static_cast<int64_t>(space.f_bavail) * static_cast<int64_t>(space.f_frsize);
    if (space.f_frsize > 0) block = static_cast<int64_t>(space.f_frsize);
  }
  // -1 is not asked yet, 0 not plugged in, 1 plugged in, so that IsPluggedIn is called once for a
  // disk and not for each of its songs.
  std::vector<int> plugged(side.Disks().size(), -1);
  std::set<std::string> taken;
  for (const size_t position : positions) {
    const size_t list = side.Side().ListAt(position);
    const DiskFacts& disk = side.Disks()[list];
    if (plugged[list] < 0) plugged[list] = IsPluggedIn(disk, root) ? 1 : 0;
    if (plugged[list] == 0) {
      auto at = std::find_if(plan.unplugged.begin(), plan.unplugged.end(),
                             [&](const auto& group) { return group.first == disk.label; });
      if (at == plan.unplugged.end()) at = plan.unplugged.insert(at, {disk.label, {}});
      at->second.push_back(position);
      continue;
    }
    const PackedSong song = side.SongAt(position);
    GiveCopy copy{position, SongPath(disk, song), plan.folder + "/" + std::string(song.path), song.identity.size};
    struct stat info{};
    // Of two songs with the same target, the first in positions may be copied and the later one
    // goes to already. lstat does not follow links, so even a link that leads nowhere counts as a
    // target that is there.
    if (!taken.insert(copy.to).second || ::lstat(copy.to.c_str(), &info) == 0) {
      plan.already.push_back(std::move(copy));
      continue;
    }
    plan.bytes += copy.bytes;
    // Rounds up to whole blocks: with blocks of 4096, a song of 5000 bytes needs (5000 + 4095) /
    // 4096 = 2 blocks, 8192 bytes. An empty file adds nothing.
    plan.needed += (copy.bytes + block - 1) / block * block;
    plan.copies.push_back(std::move(copy));
  }
  return plan;
}

namespace {

// Opens the file a copy is written to in `folder`: an unnamed file that
// gets its name only once whole; a hidden named one (its name in
// `temporary`) where the file system makes no unnamed files.
Status OpenCopyTarget(const std::string& folder, const std::string& to, Descriptor& target, std::string& temporary) {
  target.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (target.fd >= 0) return {};
  // Any failure to open an unnamed file leads here. The temporary lies in the target's own folder
  // because neither a rename nor a hard link can cross file systems.
  temporary = folder + "/." + NameOf(to) + ".tunevault-part";
  target.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (target.fd < 0) return {temporary + ": " + IoErrorText(errno)};
  return {};
}

// One song copied, and counted in `now` and `outcome`: a source that is no
// file, or a target already there, is passed over and noted. False where
// the copying ends here: stopped (outcome.stopped set) or failed (the error
// in `status`).
bool CopyOne(const GiveCopy& copy, const std::atomic<bool>* stop,
             const std::function<void(const GiveProgress&)>& progress, GiveProgress& now, GiveOutcome& outcome,
             Status& status) {
  Descriptor from{::open(copy.from.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat info{};
  // The open is tested first, so that errno is still its own when the reason is put together
  // below.
  if (from.fd < 0 || ::fstat(from.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    outcome.skipped.push_back(copy.from + ": " + (from.fd < 0 ? IoErrorText(errno) : std::string("not a file")));
    now.done++;
    return true;
  }
  const std::string folder = FolderOf(copy.to);
  if (const int error = MakeFolders(folder); error != 0) {
    status = {folder + ": " + IoErrorText(error)};
    return false;
  }
  std::string temporary;
  Descriptor to;
  if (status = OpenCopyTarget(folder, copy.to, to, temporary); !status.ok()) return false;
  int64_t copied = 0;
  int error = CopyBytes(from.fd, to.fd, stop, copied, [&](int64_t moved) {
    now.bytesDone += moved;
    if (progress) progress(now);
  });
  // Flushed before it is named, so that the final name does not stand for bytes that have yet to
  // reach the disk.
  if (error == 0 && ::fsync(to.fd) != 0) error = errno;
  if (error == 0) error = NameWithoutReplacing(to.fd, temporary, copy.to);
  // A named temporary has to be removed by hand; an unnamed file goes when its descriptor is
  // closed.
  if (error != 0 && !temporary.empty()) ::unlink(temporary.c_str());
  // status stays ok after a stop, so a caller of CopySongs has to look at outcome.stopped as well.
  if (error == ECANCELED) {
    outcome.stopped = true;
    return false;
  }
  // The target appeared after the plan was made. Its bytes were already added to now.bytesDone,
  // though outcome.bytes leaves them out.
  if (error == EEXIST) {
    outcome.skipped.push_back(copy.to + ": there already; it was left as it is");
    now.done++;
    return true;
  }
  if (error != 0) {
    status = {copy.to + ": " + IoErrorText(error)};
    return false;
  }
  outcome.copied++;
  outcome.bytes += copied;
  now.done++;
  return true;
}

}  // namespace

Status CopySongs(const GivePlan& plan, const std::atomic<bool>* stop,
                 const std::function<void(const GiveProgress&)>& progress, GiveOutcome& outcome) {
  if (!plan.Fits())
    return {plan.folder + ": " + std::to_string(plan.needed) + " bytes are needed and " + std::to_string(plan.free) +
            " are free; nothing was copied"};
  GiveProgress now;
  now.total = plan.copies.size();
  now.bytesTotal = plan.bytes;
  for (const GiveCopy& copy : plan.copies) {
    if (stop != nullptr && stop->load()) {
      outcome.stopped = true;
      return {};
    }
    now.current = copy.from;
    if (progress) progress(now);
    if (Status status; !CopyOne(copy, stop, progress, now, outcome, status)) return status;
  }
  // A last call with no current file marks the end; a stopped or failed copy returns without it.
  now.current = {};
  if (progress) progress(now);
  return {};
}

std::string GivePlaylist(const CatalogueSide& side, const GivePlan& plan) {
  std::vector<SongRecord> records;
  records.reserve(plan.copies.size());
  // plan must have been made from this same side, as its positions are looked up here again.
  for (const GiveCopy& copy : plan.copies) {
    const PackedSong song = side.SongAt(copy.position);
    SongRecord record = ListRecord(song.artist, song.song);
    record.bytes = copy.bytes;
    record.path = copy.from;
    records.push_back(record);
  }
  return ExportText(ExportFormat::kM3u, records, true);
}

std::string UnpluggedText(const GivePlan& plan) {
  const size_t count = plan.UnpluggedCount();
  if (count == 0) return {};
  std::string text = std::to_string(count) + (count == 1 ? " song" : " songs") + " on disks not plugged in:";
  for (size_t i = 0; i < plan.unplugged.size(); ++i)
    text += (i == 0 ? " " : ", ") + plan.unplugged[i].first + " (" + std::to_string(plan.unplugged[i].second.size()) + ")";
  return text;
}

}  // namespace tunevault
