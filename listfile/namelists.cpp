#include "listfile/namelists.h"

#include <string>

#include "base/linecursor.h"
#include "base/utf8chars.h"
#include "scan/audiofiles.h"
#include "scan/folderscan.h"
#include "scan/songname.h"

namespace tunevault {
namespace {

constexpr std::string_view kJoin = " - ";
constexpr std::string_view kPlaylistMark = "#EXTM3U";
constexpr std::string_view kTitleMark = "#EXTINF:";
// What separates artist and song on a plain line: " - ", and the en dash
// and the em dash between spaces.
constexpr std::string_view kSeparators[] = {kJoin, " \xE2\x80\x93 ", " \xE2\x80\x94 "};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

bool HoldsSeparator(std::string_view path) { return path.find_first_of("/\\") != std::string_view::npos; }

// Calls fn(line) for every line that is not empty once trimmed, until fn
// returns false; returns whether every call returned true.
template <class Fn>
bool EveryLine(std::string_view text, const Fn& fn) {
  LineCursor lines(text);
  for (std::string_view line; lines.Next(line);) {
    line = Trimmed(line);
    if (!line.empty() && !fn(line)) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Where the first separator of artist and song on a plain line begins, and
// its length in bytes; npos when there is none.
size_t FirstSeparator(std::string_view line, size_t& length) {
  size_t first = std::string_view::npos;
  for (const std::string_view separator : kSeparators) {
    const size_t at = line.find(separator);
    if (at < first) {
      first = at;
      length = separator.size();
    }
  }
  return first;
}

bool IsSongLine(std::string_view line) {
  size_t length = 0;
  return FirstSeparator(line, length) != std::string_view::npos || IsMp3Name(line);
}

// The file name of a playlist line, into `name`.
void FileName(std::string_view line, std::string& name) {
  const bool address = line.find("://") != std::string_view::npos;
  const size_t slash = line.find_last_of("/\\");
  const std::string_view tail = slash == std::string_view::npos ? line : line.substr(slash + 1);
  name.clear();
  for (size_t i = 0; i < tail.size(); ++i) {
    const int byte =
        address && tail[i] == '%' && i + 2 < tail.size() && HexDigit(tail[i + 1]) >= 0 && HexDigit(tail[i + 2]) >= 0
            ? HexDigit(tail[i + 1]) * 16 + HexDigit(tail[i + 2])
            : -1;
    // An escape for a byte that ends a line or the file stays as it is: no
    // entry holds one.
    if (byte >= 0 && byte != '\r' && byte != '\n' && byte != '\x1a') {
      name.push_back(static_cast<char>(byte));
      i += 2;
    } else {
      name.push_back(tail[i]);
    }
  }
}

// The entry a saved list of an artist and a song gives: the artist with
// its trailing spaces as one space, the song without the space after
// " - " and without trailing spaces.
void AddEntry(std::string_view kept, std::string_view song, EntryListBuilder& entries, std::string& artist) {
  if (!song.empty() && song.front() == ' ') song.remove_prefix(1);
  while (!song.empty() && song.back() == ' ') song.remove_suffix(1);
  while (!kept.empty() && kept.back() == ' ') kept.remove_suffix(1);
  artist.assign(kept);
  artist.push_back(' ');
  entries.Add(artist, song);
  entries.NoteArtistChars(CharCount(artist));
}

// The entry a saved list of the file name `name` gives, whose extension
// takes its last `extensionBytes` bytes.
void AddName(std::string_view name, EntryListBuilder& entries, std::string& artist, size_t extensionBytes = 4) {
  const SongName split = SplitSongName(name, extensionBytes);
  AddEntry(split.artist, split.song, entries, artist);
}

// The title of a playlist's "#EXTINF:" line: what follows the length and
// its comma, as it stands; empty when the line gives none.
std::string_view TitleOf(std::string_view line) {
  const size_t comma = line.find(',');
  return comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
}

// The entry of a playlist title, "artist - song" as a search's names read:
// split at its first separator, as a plain list's line is. False, adding
// nothing, for a title without one, which may be the song alone.
bool AddTitle(std::string_view title, EntryListBuilder& entries, std::string& artist) {
  size_t length = 0;
  const size_t at = FirstSeparator(title, length);
  if (at == std::string_view::npos) return false;
  AddEntry(title.substr(0, at + 1), title.substr(at + length - 1), entries, artist);
  return true;
}

}  // namespace

bool ReadPlaylist(std::string_view text, EntryListBuilder& entries) {
  std::string_view first;
  LineCursor(text).Next(first);
  if (!Trimmed(first).starts_with(kPlaylistMark)) {
    size_t paths = 0;
    const bool allPaths = EveryLine(text, [&paths](std::string_view line) {
      ++paths;
      return line.front() != '#' && HoldsSeparator(line) && IsAudioName(line);
    });
    if (!allPaths || paths == 0) return false;
  }
  std::string name, artist;
  std::string_view title;  // of the "#EXTINF:" line before the path
  LineCursor lines(text);
  for (std::string_view whole; lines.Next(whole);) {
    const std::string_view line = Trimmed(whole);
    if (line.empty()) continue;
    if (line.starts_with(kTitleMark)) {
      // The title as written, blanks at its end included.
      title = TitleOf(whole.substr(static_cast<size_t>(line.data() - whole.data())));
      continue;
    }
    if (line.front() == '#') continue;
    FileName(line, name);
    if (const size_t extension = AudioExtensionBytes(name); extension != 0) {
      if (!AddTitle(title, entries, artist)) AddName(name, entries, artist, extension);
    }
    title = {};
  }
  return true;
}

bool ReadPlainList(std::string_view text, EntryListBuilder& entries, size_t& skipped) {
  size_t songs = 0, others = 0;
  EveryLine(text, [&](std::string_view line) {
    ++(IsSongLine(line) ? songs : others);
    return true;
  });
  if (songs == 0 || others > songs) return false;
  std::string name, artist;
  EveryLine(text, [&](std::string_view line) {
    if (!IsSongLine(line)) return true;
    // A name given without ".mp3" is split as the file name it stands for,
    // at its first separator written as " - ".
    size_t length = 0;
    const size_t at = FirstSeparator(line, length);
    if (at == std::string_view::npos || length == kJoin.size()) {
      name.assign(line);
    } else {
      name.assign(line.substr(0, at)).append(kJoin).append(line.substr(at + length));
    }
    if (!IsMp3Name(name)) name.append(".mp3");
    AddName(name, entries, artist);
    return true;
  });
  skipped = others;
  return true;
}

}  // namespace tunevault
