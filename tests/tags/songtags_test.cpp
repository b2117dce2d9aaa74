// Names from tags: ReadSongTags on MP3 files the test writes itself, and the
// search's rows with and without it.
#include "tags/songtags.h"

#include "tags/audiotags.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <taglib/attachedpictureframe.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "scan/search.h"
#include "tests/filebytes.h"
#include "tests/scan/fixturetree.h"
#include "tests/tags/taggedmp3.h"

namespace {

using taggedmp3::TagApe;
using taggedmp3::TagId3v1;
using taggedmp3::TagId3v2;
using taggedmp3::WriteMp3;
using Names = std::optional<std::pair<std::string, std::string>>;

Names Read(int dirfd, const std::string& name) {
  std::string artist = "untouched", title = "untouched";
  if (!tunevault::ReadSongTags(dirfd, name.c_str(), artist, title)) {
    EXPECT_EQ(artist, "untouched");
    EXPECT_EQ(title, "untouched");
    return std::nullopt;
  }
  return std::pair{artist, title};
}

Names Both(const char* artist, const char* title) { return std::pair<std::string, std::string>{artist, title}; }

// Every kind of file the search may meet, each with the names it should give.
struct Case {
  const char* file;
  Names names;
};

class SongTagsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new FixtureTree;
    const FixtureTree& t = *tree_;
    t.Folder("songs");
    auto mp3 = [&](const char* name) {
      WriteMp3(t.Path(std::string("songs/") + name));
      return t.Path(std::string("songs/") + name);
    };
    TagId3v2(mp3("v24-utf8.mp3"), "Bj\xC3\xB6rk", "J\xC3\xB3ga", TagLib::ID3v2::v4, TagLib::String::UTF8);
    TagId3v2(mp3("v24-utf16.mp3"), "\xE5\x9D\x82\xE6\x9C\xAC\xE9\xBE\x8D\xE4\xB8\x80", "Merry Christmas",
             TagLib::ID3v2::v4, TagLib::String::UTF16);
    TagId3v2(mp3("v23-utf16.mp3"), "Sigur R\xC3\xB3s", "Hopp\xC3\xADpolla", TagLib::ID3v2::v3, TagLib::String::UTF16);
    TagId3v2(mp3("v23-latin1.mp3"), "Beyonc\xC3\xA9", "Halo", TagLib::ID3v2::v3, TagLib::String::Latin1);
    TagId3v2(mp3("spaces.mp3"), "  Abba ", "\tSOS  ", TagLib::ID3v2::v4, TagLib::String::UTF8);
    TagId3v1(mp3("v1-only.mp3"), "Mot\xC3\xB6rhead", "Ace of Spades");
    TagApe(mp3("ape-only.mp3"), "Daft Punk", "One More Time");
    // APE holds the whole title; ID3v1 cuts it to 30 characters.
    const std::string longTitle = "A Title Far Longer Than Thirty Characters";
    const std::string both = mp3("ape-and-v1.mp3");
    TagApe(both, "Band", longTitle.c_str());
    TagId3v1(both, "Band", longTitle.c_str());
    // ID3v2 comes first, whatever the others say.
    const std::string all = mp3("v2-v1-ape.mp3");
    TagId3v1(all, "One", "From v1");
    TagApe(all, "One", "From APE");
    TagId3v2(all, "One", "From v2", TagLib::ID3v2::v4, TagLib::String::UTF8);
    TagId3v2(mp3("artist-only.mp3"), "Nirvana", nullptr, TagLib::ID3v2::v4, TagLib::String::UTF8);
    TagId3v2(mp3("title-only.mp3"), nullptr, "Lithium", TagLib::ID3v2::v3, TagLib::String::UTF16);
    // An ID3v2 tag without both names and a good ID3v1 tag behind it.
    const std::string partial = mp3("v2-artist-v1-both.mp3");
    TagId3v2(partial, "Queen", nullptr, TagLib::ID3v2::v4, TagLib::String::UTF8);
    TagId3v1(partial, "Queen", "One Vision");
    // Empty tags: an ID3v2 tag with blank frames and an ID3v1 tag of zeros.
    const std::string empty = mp3("empty-tags.mp3");
    TagId3v2(empty, "   ", "", TagLib::ID3v2::v4, TagLib::String::UTF8);
    WriteWholeFile(empty, ReadWholeFile(empty) + "TAG" + std::string(125, '\0'));
    mp3("no-tags.mp3");

    // Damaged: the artist frame's size runs past the tag; the same with an
    // ID3v1 tag behind it; a tag size that is no syncsafe number.
    std::string damaged = mp3("damaged-frame.mp3");
    TagId3v2(damaged, "Damaged", "Frame", TagLib::ID3v2::v4, TagLib::String::UTF8);
    std::string bytes = ReadWholeFile(damaged);
    const size_t frame = bytes.find("TPE1");
    bytes.replace(frame + 4, 4, "\x7F\x7F\x7F\x7F");
    WriteWholeFile(damaged, bytes);
    WriteWholeFile(t.Path("songs/damaged-frame-v1.mp3"), bytes);
    TagId3v1(t.Path("songs/damaged-frame-v1.mp3"), "Behind", "The Damage");
    bytes[6] = '\xFF';
    WriteWholeFile(t.Path("songs/damaged-size.mp3"), bytes);
    // A tag that claims more than the whole file holds.
    std::string cut = ReadWholeFile(t.Path("songs/v24-utf8.mp3"));
    WriteWholeFile(t.Path("songs/cut-short.mp3"), cut.substr(0, 40));

    // Not MP3 inside, each with good tags: text, an AAC stream (its frames'
    // layer bits are 0), a single frame with nothing after it, and nothing.
    WriteWholeFile(t.Path("songs/text.mp3"), std::string(4000, 'x'));
    TagId3v2(t.Path("songs/text.mp3"), "Text", "File", TagLib::ID3v2::v4, TagLib::String::UTF8);
    std::string aac;
    for (int i = 0; i < 8; ++i) aac += std::string("\xFF\xF1\x50\x80\x2E\x7F\xFC", 7) + std::string(360, '\x21');
    WriteWholeFile(t.Path("songs/aac.mp3"), aac);
    TagId3v2(t.Path("songs/aac.mp3"), "AAC", "Stream", TagLib::ID3v2::v4, TagLib::String::UTF8);
    TagId3v1(t.Path("songs/aac.mp3"), "AAC", "Stream");
    WriteWholeFile(t.Path("songs/zero.mp3"), "");
    // Audio after some junk is still audio; after too much, it is not.
    WriteMp3(t.Path("songs/junk-first.mp3"), 6, std::string(3000, '\0'));
    TagId3v2(t.Path("songs/junk-first.mp3"), "Junk", "First", TagLib::ID3v2::v4, TagLib::String::UTF8);
    WriteMp3(t.Path("songs/audio-too-late.mp3"), 6, std::string(70000, '\0'));
    TagId3v1(t.Path("songs/audio-too-late.mp3"), "Too", "Late");

    // Tags longer than the first page of the file: the names after a
    // picture, and behind a long frame whose size is written as a plain
    // number (as iTunes wrote ID3v2.4 sizes) and that ends past the first
    // page, where TagLib looks to learn which reading of the size is right.
    auto longTag = [&](const char* name, size_t albumAt, bool plainSize) {
      std::string tagBytes;
      for (unsigned int picture = 3000;;) {
        TagLib::ID3v2::Tag tag;
        auto* cover = new TagLib::ID3v2::AttachedPictureFrame;
        cover->setPicture(TagLib::ByteVector(picture, 'p'));
        tag.addFrame(cover);
        tag.setAlbum(std::string(300, 'a'));
        tag.setArtist("Long");
        tag.setTitle("Tag");
        const TagLib::ByteVector rendered = tag.render(TagLib::ID3v2::v4);
        tagBytes.assign(rendered.data(), rendered.size());
        const size_t at = tagBytes.find("TALB");
        if (at == albumAt) break;
        picture = static_cast<unsigned int>(picture + albumAt - at);
      }
      if (plainSize) {
        // 301 bytes (the encoding and 300 'a'), which read as synchsafe is
        // 173, and where that reading would end the frame, a zero byte as
        // where padding begins.
        tagBytes.replace(albumAt + 4, 4, std::string("\0\0\x01\x2D", 4));
        tagBytes[albumAt + 10 + 173] = '\0';
      }
      WriteWholeFile(t.Path(std::string("songs/") + name), tagBytes + taggedmp3::Frames(6));
    };
    longTag("picture-first.mp3", 20000, false);
    longTag("plain-size-across.mp3", 3850, true);

    t.Link("v23-utf16.mp3", "songs/link.mp3");
    t.Link("missing.mp3", "songs/dangling.mp3");
    t.Fifo("songs/fifo.mp3");
    t.Folder("songs/folder.mp3");
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }

  static inline FixtureTree* tree_ = nullptr;
  static inline const Case kCases[] = {
      {"v24-utf8.mp3", Both("Bj\xC3\xB6rk", "J\xC3\xB3ga")},
      {"v24-utf16.mp3", Both("\xE5\x9D\x82\xE6\x9C\xAC\xE9\xBE\x8D\xE4\xB8\x80", "Merry Christmas")},
      {"v23-utf16.mp3", Both("Sigur R\xC3\xB3s", "Hopp\xC3\xADpolla")},
      {"v23-latin1.mp3", Both("Beyonc\xC3\xA9", "Halo")},
      {"spaces.mp3", Both("Abba", "SOS")},
      {"v1-only.mp3", Both("Mot\xC3\xB6rhead", "Ace of Spades")},
      {"ape-only.mp3", Both("Daft Punk", "One More Time")},
      {"ape-and-v1.mp3", Both("Band", "A Title Far Longer Than Thirty Characters")},
      {"v2-v1-ape.mp3", Both("One", "From v2")},
      {"artist-only.mp3", std::nullopt},
      {"title-only.mp3", std::nullopt},
      {"v2-artist-v1-both.mp3", Both("Queen", "One Vision")},
      {"empty-tags.mp3", std::nullopt},
      {"no-tags.mp3", std::nullopt},
      {"damaged-frame.mp3", std::nullopt},
      {"damaged-frame-v1.mp3", Both("Behind", "The Damage")},
      {"damaged-size.mp3", std::nullopt},
      {"cut-short.mp3", std::nullopt},
      {"text.mp3", std::nullopt},
      {"aac.mp3", std::nullopt},
      {"zero.mp3", std::nullopt},
      {"junk-first.mp3", Both("Junk", "First")},
      {"audio-too-late.mp3", std::nullopt},
      {"picture-first.mp3", Both("Long", "Tag")},
      {"plain-size-across.mp3", Both("Long", "Tag")},
      {"link.mp3", Both("Sigur R\xC3\xB3s", "Hopp\xC3\xADpolla")},
      {"dangling.mp3", std::nullopt},
      {"fifo.mp3", std::nullopt},
      {"folder.mp3", std::nullopt},
      {"not-there.mp3", std::nullopt},
  };
};

TEST_F(SongTagsTest, NamesFromEveryKindOfFile) {
  const int dirfd = ::open(tree_->Path("songs").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dirfd, 0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Read(dirfd, c.file), c.names);
    // A path from the current folder gives the same.
    EXPECT_EQ(Read(AT_FDCWD, tree_->Path(std::string("songs/") + c.file)), c.names);
  }
  ::close(dirfd);
}

// The reader of every audio format reads an MP3 file as ReadSongTags does,
// with the same sizes.
TEST_F(SongTagsTest, TheAudioReaderReadsMp3FilesAlike) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string path = tree_->Path(std::string("songs/") + c.file);
    std::string artist = "untouched", title = "untouched", audioArtist = "untouched", audioTitle = "untouched";
    int64_t bytes = 7, audioBytes = 7;
    EXPECT_EQ(tunevault::ReadAudioTags(AT_FDCWD, path.c_str(), audioArtist, audioTitle, &audioBytes),
              tunevault::ReadSongTags(AT_FDCWD, path.c_str(), artist, title, &bytes));
    EXPECT_EQ(audioArtist, artist);
    EXPECT_EQ(audioTitle, title);
    EXPECT_EQ(audioBytes, bytes);
  }
}

TEST_F(SongTagsTest, FilesAreOnlyRead) {
  const std::string path = tree_->Path("songs/v2-v1-ape.mp3");
  const std::string before = ReadWholeFile(path);
  struct stat was{};
  ASSERT_EQ(::stat(path.c_str(), &was), 0);
  ::chmod(path.c_str(), 0444);
  EXPECT_EQ(Read(AT_FDCWD, path), Both("One", "From v2"));
  ::chmod(path.c_str(), 0644);
  struct stat is{};
  ASSERT_EQ(::stat(path.c_str(), &is), 0);
  EXPECT_EQ(ReadWholeFile(path), before);
  EXPECT_EQ(is.st_mtim.tv_sec, was.st_mtim.tv_sec);
  EXPECT_EQ(is.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
}

// Bytes changed at random in and around the tag never crash the reader (the
// sanitizer build checks its memory use); what it then gives is whatever
// the damaged tag still says.
TEST_F(SongTagsTest, RandomDamageIsSurvived) {
  const std::string good = ReadWholeFile(tree_->Path("songs/v2-v1-ape.mp3"));
  const std::string path = tree_->Path("songs/random.mp3");
  std::mt19937 random(20270110);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = good;
    const int changes = std::uniform_int_distribution<int>(1, 8)(random);
    for (int i = 0; i < changes; ++i) {
      const size_t at = std::uniform_int_distribution<size_t>(0, 200)(random);
      bytes[at] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
    }
    WriteWholeFile(path, bytes);
    std::string artist, title;
    if (tunevault::ReadSongTags(AT_FDCWD, path.c_str(), artist, title)) {
      EXPECT_FALSE(artist.empty()) << "round " << round;
      EXPECT_FALSE(title.empty()) << "round " << round;
    }
  }
}

// The names TagLib's own MP3 reader finds in a file's ID3v2 tag, stripped and
// both not empty, as ReadSongTags takes them.
Names TagLibsId3v2Names(const std::string& path) {
  TagLib::MPEG::File file(path.c_str(), false);
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
  if (tag == nullptr) return std::nullopt;
  const TagLib::String artist = tag->artist().stripWhiteSpace();
  const TagLib::String title = tag->title().stripWhiteSpace();
  if (artist.isEmpty() || title.isEmpty()) return std::nullopt;
  return std::pair{artist.to8Bit(true), title.to8Bit(true)};
}

// The reader walks an ID3v2 tag's frames itself and has TagLib make only the
// text frames, reading past its first bytes only where the names may lie
// further. Whatever the tag holds (pictures before or after the names, names
// twice or missing, long frames whose sizes some taggers wrote as plain
// numbers, damaged headers and sizes), it finds what TagLib's own reader
// finds.
TEST_F(SongTagsTest, FindsTheNamesTagLibsReaderFinds) {
  const std::string path = tree_->Path("songs/walk.mp3");
  std::mt19937 random(20270111);
  auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
  auto number = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
  int named = 0, beyondStart = 0;
  for (int round = 0; round < 400; ++round) {
    const bool v4 = chance(50);
    TagLib::ID3v2::Tag tag;
    std::vector<TagLib::ID3v2::Frame*> frames;
    auto text = [&](const char* id, const std::string& value) {
      const int encoding = number(0, 2);
      auto* frame = new TagLib::ID3v2::TextIdentificationFrame(
          id, encoding == 0 ? TagLib::String::Latin1 : encoding == 1 ? TagLib::String::UTF16 : TagLib::String::UTF8);
      frame->setText(TagLib::String(value, TagLib::String::UTF8));
      frames.push_back(frame);
    };
    // Names as taggers leave them: mostly plain, now and then with white
    // space around them (a vertical tab is none to TagLib), with a letter
    // beyond ASCII, of white space alone, or of several texts.
    auto name = [&](const std::string& plain) {
      const int kind = number(0, 9);
      if (kind == 0) return std::string(" \t\v") + plain + "\r\n\f ";
      if (kind == 1) return plain + " caf\xC3\xA9";
      if (kind == 2) return std::string(chance(50) ? " \t " : "");
      if (kind == 3) return plain + std::string(1, '\0') + std::string(number(0, 1), '\0') + "two";
      return plain;
    };
    if (chance(90)) text("TPE1", name("Artist " + std::to_string(round)));
    if (chance(90)) text("TIT2", name("Title " + std::to_string(round)));
    if (chance(20)) text("TPE1", "Second artist");
    if (chance(20)) text("TIT2", "Second title");
    text("TALB", std::string(static_cast<size_t>(number(1, 300)), 'a'));
    for (int pictures = number(0, 2); pictures > 0; --pictures) {
      auto* cover = new TagLib::ID3v2::AttachedPictureFrame;
      cover->setPicture(TagLib::ByteVector(static_cast<unsigned int>(number(10, 40000)), 'p'));
      frames.push_back(cover);
    }
    std::shuffle(frames.begin(), frames.end(), random);
    for (TagLib::ID3v2::Frame* frame : frames) tag.addFrame(frame);
    const TagLib::ByteVector rendered = tag.render(v4 ? TagLib::ID3v2::v4 : TagLib::ID3v2::v3);
    std::string bytes(rendered.data(), rendered.size());

    // The frames' places, and in an ID3v2.4 tag a long frame's size now and
    // then as a plain number, as iTunes wrote them.
    std::vector<size_t> starts;
    for (size_t at = 10; at + 10 <= bytes.size() && bytes[at] != '\0';) {
      starts.push_back(at);
      const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
      const uint32_t size = v4 ? byte(4) << 21 | byte(5) << 14 | byte(6) << 7 | byte(7)
                               : byte(4) << 24 | byte(5) << 16 | byte(6) << 8 | byte(7);
      if (v4 && size > 127 && chance(30))
        for (int i = 0; i < 4; ++i) bytes[at + 4 + static_cast<size_t>(i)] = static_cast<char>(size >> (24 - 8 * i));
      at += 10 + size;
    }
    if (chance(40)) {
      for (int changes = number(1, 3); changes > 0; --changes) {
        const size_t frame = starts[static_cast<size_t>(number(0, static_cast<int>(starts.size()) - 1))];
        bytes[frame + static_cast<size_t>(number(0, 11))] = static_cast<char>(number(0, 255));
      }
    }
    WriteWholeFile(path, bytes + taggedmp3::Frames(6));

    SCOPED_TRACE("round " + std::to_string(round));
    const Names names = TagLibsId3v2Names(path);
    EXPECT_EQ(Read(AT_FDCWD, path), names);
    if (names) ++named;
    if (names && bytes.size() > 4096) ++beyondStart;
  }
  // The rounds hold both kinds: names found, and tags longer than the part
  // of the file read first.
  EXPECT_GT(named, 100);
  EXPECT_GT(beyondStart, 50);
}

// The search calls the reader on several threads at once.
TEST_F(SongTagsTest, ReadsOnSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (const Case& c : kCases) {
          std::string artist, title;
          const bool read = tunevault::ReadSongTags(AT_FDCWD, tree_->Path(std::string("songs/") + c.file).c_str(),
                                                    artist, title);
          if (read != c.names.has_value() || (read && std::pair{artist, title} != *c.names)) ++wrong[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

// With the reader, each file whose tags name both becomes artist + " " and
// " " + title; every other file keeps its name split, and the sizes, the
// order and the counters are those of the search without it.
TEST_F(SongTagsTest, SearchTakesTheNamesFromTheTags) {
  FixtureTree tree;
  const std::string folder = tree.Folder("music");
  WriteMp3(tree.Path("music/track01.mp3"));
  TagId3v2(tree.Path("music/track01.mp3"), "The Beatles", "Help!", TagLib::ID3v2::v3, TagLib::String::UTF16);
  WriteMp3(tree.Path("music/01 - Help!.mp3"));
  TagId3v1(tree.Path("music/01 - Help!.mp3"), "Beatles", "Help!");
  WriteMp3(tree.Path("music/Abba - SOS.mp3"));
  TagId3v2(tree.Path("music/Abba - SOS.mp3"), "Abba", nullptr, TagLib::ID3v2::v4, TagLib::String::UTF8);
  tree.File("music/Band - Song.mp3", 5243);  // sparse: no audio

  auto search = [&](bool tags) {
    tunevault::SongTable table(3);
    tunevault::MainTableState state;
    std::string current = folder;
    std::vector<std::string> queue;
    tunevault::SearchOptions options;
    if (tags) options.songNames = tunevault::ReadSongTags;
    EXPECT_EQ(tunevault::SearchFolders(current, queue, table, state, options), tunevault::SearchResult::kFound);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> sizes;
    for (int row = 1; row <= state.songCount; ++row) {
      rows.push_back({table.CellText(0, row), table.CellText(1, row)});
      sizes.push_back(table.CellText(2, row));
    }
    std::sort(rows.begin(), rows.end());
    std::sort(sizes.begin(), sizes.end());
    return std::tuple{rows, sizes, state.songCount, state.totalBytes};
  };
  using Row = std::vector<std::string>;
  const auto [named, namedSizes, namedCount, namedBytes] = search(false);
  const auto [tagged, taggedSizes, taggedCount, taggedBytes] = search(true);
  EXPECT_EQ(tagged, (std::vector<Row>{{"Abba ", " SOS"}, {"Band ", " Song"}, {"Beatles ", " Help!"},
                                      {"The Beatles ", " Help!"}}));
  EXPECT_EQ(named, (std::vector<Row>{{"01 ", " Help!"}, {"Abba ", " SOS"}, {"Band ", " Song"}, {"track01.mp3", ""}}));
  EXPECT_EQ(taggedSizes, namedSizes);
  EXPECT_EQ(taggedCount, 4);
  EXPECT_EQ(taggedCount, namedCount);
  EXPECT_EQ(taggedBytes, namedBytes);
}

// A title frame whose bytes give no character of UTF-8 (here a frame of an
// unknown text encoding, as a fuzzer found it) is no title: the file keeps
// the names of its file name rather than coming back named with an empty
// title.
TEST(DamagedTagsTest, ATitleOfNoUtf8IsNoTitle) {
  const std::string input = ReadWholeFile(TUNEVAULT_FUZZ_CORPUS "/tags-title-of-no-utf8.bin");
  ASSERT_GT(input.size(), 1u);
  FixtureTree tree;
  const std::string path = tree.Path("x - y.mp3");
  WriteWholeFile(path, input.substr(1));  // the fuzzer's first byte chose the extension
  std::string artist = "kept", title = "kept";
  EXPECT_FALSE(tunevault::ReadSongTags(AT_FDCWD, path.c_str(), artist, title));
  EXPECT_FALSE(tunevault::ReadAudioTags(AT_FDCWD, path.c_str(), artist, title));
  EXPECT_EQ(artist, "kept");
  EXPECT_EQ(title, "kept");
}

}  // namespace
