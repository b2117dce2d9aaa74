// ReadAudioTags on real audio files of every format it reads, made by ffmpeg
// with random metadata and tagged again with TagLib, against what TagLib's
// own full readers find in them.
#include "tags/audiotags.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggfile.h>
#include <taglib/opusfile.h>
#include <taglib/tag.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "scan/search.h"
#include "scan/songtagreader.h"
#include "tags/songtags.h"
#include "tests/filebytes.h"
#include "tests/scan/fixturetree.h"
#include "tests/scan/sequentialsearch.h"
#include "tests/tags/audiofixtures.h"

namespace {

using Names = std::optional<std::pair<std::string, std::string>>;

// The names, the same whether the file's audio properties are read with
// them or not.
Names Read(const std::string& path) {
  std::string artist = "untouched", title = "untouched";
  std::string withArtist = "untouched", withTitle = "untouched";
  tunevault::AudioProperties properties;
  const bool named = tunevault::ReadAudioTags(AT_FDCWD, path.c_str(), withArtist, withTitle, nullptr, &properties);
  EXPECT_EQ(named, tunevault::ReadAudioTags(AT_FDCWD, path.c_str(), artist, title));
  EXPECT_EQ(withArtist, artist);
  EXPECT_EQ(withTitle, title);
  if (!named) {
    EXPECT_EQ(artist, "untouched");
    EXPECT_EQ(title, "untouched");
    return std::nullopt;
  }
  return std::pair{artist, title};
}

Names Both(const std::string& artist, const std::string& title) { return std::pair{artist, title}; }

// The first of these tags whose artist and title, stripped, are both there.
Names FirstNamed(std::initializer_list<const TagLib::Tag*> tags) {
  for (const TagLib::Tag* tag : tags) {
    if (tag == nullptr) continue;
    const TagLib::String artist = tag->artist().stripWhiteSpace();
    const TagLib::String title = tag->title().stripWhiteSpace();
    if (!artist.isEmpty() && !title.isEmpty()) return Both(artist.to8Bit(true), title.to8Bit(true));
  }
  return std::nullopt;
}

std::string Extension(const std::string& path) { return path.substr(path.rfind('.') + 1); }

// What TagLib's full reader of the format finds: through FileRef where it
// gives the file's one tag, or in each of the file's tags in turn.
Names TagLibsNames(const std::string& path) {
  const std::string ext = Extension(path);
  const char* name = path.c_str();
  if (ext == "mp3" || ext == "aac") {
    TagLib::MPEG::File file(name, false);
    return FirstNamed({file.ID3v2Tag(), file.APETag(), file.ID3v1Tag()});
  }
  if (ext == "flac") {
    TagLib::FLAC::File file(name, false);
    return FirstNamed({file.hasXiphComment() ? file.xiphComment() : nullptr, file.ID3v2Tag(), file.ID3v1Tag()});
  }
  if (ext == "wv") {
    TagLib::WavPack::File file(name, false);
    return FirstNamed({file.APETag(), file.ID3v1Tag()});
  }
  if (ext == "ape") {
    TagLib::APE::File file(name, false);
    return FirstNamed({file.APETag(), file.ID3v1Tag()});
  }
  if (ext == "mpc") {
    TagLib::MPC::File file(name, false);
    return FirstNamed({file.APETag(), file.ID3v1Tag()});
  }
  if (ext == "wav") {
    TagLib::RIFF::WAV::File file(name, false);
    return FirstNamed({file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, file.hasInfoTag() ? file.InfoTag() : nullptr});
  }
  const TagLib::FileRef file(name, false);
  return FirstNamed({file.isNull() ? nullptr : file.tag()});
}

// How ffmpeg makes each format, and how its files are tagged again.
struct Format {
  const char* ext;
  std::vector<std::string> ffmpeg;  // empty: ffmpeg cannot write it
  bool cover;                       // ffmpeg embeds covers in it
};

const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {"mp3", {"-c:a", "libmp3lame", "-id3v2_version", "3"}, true},
      {"aac", {"-c:a", "aac", "-f", "adts", "-write_id3v2", "1"}, false},
      {"flac", {"-c:a", "flac"}, true},
      {"m4a", {"-c:a", "aac"}, true},
      {"ogg", {"-c:a", "libvorbis"}, false},
      {"oga", {"-c:a", "flac", "-f", "ogg"}, false},
      {"opus", {"-c:a", "libopus"}, false},
      {"wma", {"-c:a", "wmav2"}, false},
      {"wv", {"-c:a", "wavpack"}, false},
      {"wav", {"-c:a", "pcm_s16le"}, false},
      {"aiff", {"-c:a", "pcm_s16be", "-write_id3v2", "1"}, true},
      {"ape", {}, false},
      {"mpc", {}, false},
  };
  return formats;
}

// Files of the two formats ffmpeg cannot write: the stream's mark and some
// bytes, which TagLib tags as it tags real ones.
void MakeUnencoded(const std::string& path, const std::string& ext) {
  WriteWholeFile(path, (ext == "ape" ? std::string("MAC \x96\x0f", 6) : std::string("MPCK")) + std::string(3000, '\x11'));
}

// Tags the file again with TagLib: artist and title (left out when empty),
// now and then a second value of each, and a cover where TagLib writes one.
void Retag(const std::string& path, const std::string& artist, const std::string& title, std::mt19937& random) {
  const std::string ext = Extension(path);
  const TagLib::String a(artist, TagLib::String::UTF8), t(title, TagLib::String::UTF8);
  const bool twice = random() % 4 == 0, cover = random() % 3 == 0;
  const TagLib::ByteVector picture(static_cast<unsigned int>(20000 + random() % 200000), 'p');
  auto xiph = [&](TagLib::Ogg::XiphComment* comment) {
    comment->setArtist(a);
    comment->setTitle(t);
    if (twice) comment->addField("ARTIST", "Second Artist", false);
    if (cover) {
      auto* art = new TagLib::FLAC::Picture;
      art->setData(picture);
      art->setMimeType("image/png");
      comment->addPicture(art);
    }
  };
  if (ext == "ogg" || ext == "opus" || ext == "oga") {
    TagLib::FileRef file(path.c_str(), false);
    xiph(dynamic_cast<TagLib::Ogg::XiphComment*>(file.tag()));
    ASSERT_TRUE(file.save());
  } else if (ext == "flac") {
    TagLib::FLAC::File file(path.c_str(), false);
    xiph(file.xiphComment(true));
    if (cover) {
      auto* art = new TagLib::FLAC::Picture;
      art->setData(picture);
      file.addPicture(art);
    }
    ASSERT_TRUE(file.save());
  } else if (ext == "m4a") {
    TagLib::MP4::File file(path.c_str(), false);
    TagLib::StringList artists(a);
    if (twice) artists.append("Second Artist");
    file.tag()->setItem("\251ART", TagLib::MP4::Item(artists));
    file.tag()->setTitle(t);
    if (cover) {
      TagLib::MP4::CoverArtList covers;
      covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::PNG, picture));
      file.tag()->setItem("covr", TagLib::MP4::Item(covers));
    }
    ASSERT_TRUE(file.save());
  } else if (ext == "wv" || ext == "ape" || ext == "mpc") {
    TagLib::FileRef file(path.c_str(), false);
    TagLib::APE::Tag* tag = ext == "wv"    ? dynamic_cast<TagLib::WavPack::File*>(file.file())->APETag(true)
                            : ext == "ape" ? dynamic_cast<TagLib::APE::File*>(file.file())->APETag(true)
                                           : dynamic_cast<TagLib::MPC::File*>(file.file())->APETag(true);
    if (cover) tag->setData("Cover Art (Front)", picture);
    tag->setArtist(a);
    tag->setTitle(t);
    if (twice) tag->addValue("ARTIST", "Second Artist", false);
    ASSERT_TRUE(file.save());
  } else if (ext == "aac") {
    TagLib::MPEG::File file(path.c_str(), false);
    file.ID3v2Tag(true)->setArtist(a);
    file.ID3v2Tag(true)->setTitle(t);
    ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone));
  } else {
    TagLib::FileRef file(path.c_str(), false);
    file.tag()->setArtist(a);
    file.tag()->setTitle(t);
    ASSERT_TRUE(file.save());
  }
}

class AudioTagsTest : public ::testing::Test {
 protected:
  // Each format's first file, with names, which every test copies.
  static void SetUpTestSuite() {
    if (!audiofixtures::HaveFfmpeg()) return;
    tree_ = new FixtureTree;
    tree_->Folder("audio");
    std::mt19937 random(20271225);
    for (const Format& format : Formats()) {
      const std::string path = tree_->Path("audio/" + std::string(format.ext) + "-ffmpeg0." + format.ext);
      MakeFile(format, path, "Artist " + audiofixtures::RandomText(random),
               "Title " + audiofixtures::RandomText(random), false);
      bases_[format.ext] = path;
    }
  }

  static void MakeFile(const Format& format, const std::string& path, const std::string& artist,
                       const std::string& title, bool cover, bool noTitle = false) {
    if (format.ffmpeg.empty()) {
      MakeUnencoded(path, format.ext);
      std::mt19937 quiet(0);
      Retag(path, artist, noTitle ? "" : title, quiet);
    } else {
      audiofixtures::Encode(path, format.ffmpeg, artist.c_str(), noTitle ? nullptr : title.c_str(),
                            cover && format.cover ? cover_ : "");
    }
  }

  // Random files of every format: as ffmpeg writes them (long names and a
  // cover; an empty artist and no title), then tagged again by TagLib with
  // random names, second values and covers.
  static std::vector<std::string> RandomFiles() {
    std::vector<std::string> files;
    cover_ = tree_->Path("cover.png");
    audiofixtures::MakeCover(cover_);
    std::mt19937 random(20271226);
    for (const Format& format : Formats()) {
      files.push_back(bases_[format.ext]);
      for (int run = 1; run < 3; ++run) {
        const std::string path = tree_->Path("audio/" + std::string(format.ext) + "-ffmpeg" + std::to_string(run) + "." + format.ext);
        const std::string artist = audiofixtures::RandomText(random), title = audiofixtures::RandomText(random);
        if (run == 1)
          MakeFile(format, path, std::string(3000, 'a') + " " + artist, title + " " + std::string(5000, 't'), true);
        else
          MakeFile(format, path, "", title, false, true);
        files.push_back(path);
      }
      // TagLib does not read back the FLAC streams in Ogg it tags, so the
      // .oga files it tags hold Vorbis.
      const std::string base = bases_[std::string(format.ext) == "oga" ? "ogg" : format.ext];
      for (int copy = 0; copy < 12; ++copy) {
        const std::string path = tree_->Path("audio/" + std::string(format.ext) + "-taglib" + std::to_string(copy) + "." + format.ext);
        WriteWholeFile(path, ReadWholeFile(base));
        Retag(path, audiofixtures::RandomText(random), audiofixtures::RandomText(random), random);
        files.push_back(path);
      }
    }
    return files;
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  void SetUp() override {
    if (!audiofixtures::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  }

  static inline FixtureTree* tree_ = nullptr;
  static inline std::string cover_;
  static inline std::map<std::string, std::string> bases_;
};

TEST_F(AudioTagsTest, FindsWhatTagLibsFullReaderFinds) {
  std::map<std::string, int> named;
  for (const std::string& path : RandomFiles()) {
    SCOPED_TRACE(path);
    const Names expected = TagLibsNames(path);
    EXPECT_EQ(Read(path), expected);
    if (expected) ++named[Extension(path)];
  }
  // Every format gave names in most of its files (a fifth of the random
  // texts are empty).
  for (const Format& format : Formats()) EXPECT_GE(named[format.ext], 7) << format.ext;
}

// A file that is not of the format its extension names keeps the name cut
// from its file name, as an MP3 file that holds no MPEG audio does, however
// good the tags it holds.
TEST_F(AudioTagsTest, FilesOfAnotherFormatGiveNoNames) {
  const std::map<std::string, std::string> sameReader = {{"ogg", "oga"}, {"oga", "opus"}, {"opus", "ogg"}};
  for (const auto& [from, base] : bases_) {
    ASSERT_TRUE(TagLibsNames(base)) << base;  // names there to be found
    for (const Format& format : Formats()) {
      const std::string to = format.ext;
      const bool ogg = (from == "ogg" || from == "oga" || from == "opus") && (to == "ogg" || to == "oga" || to == "opus");
      if (to == from || ogg) continue;
      const std::string path = tree_->Path("audio/renamed-" + from + "." + to);
      WriteWholeFile(path, ReadWholeFile(base));
      EXPECT_EQ(Read(path), std::nullopt) << from << " named ." << to;
    }
  }
  // Nor does a text file, an empty one, or a truncated one.
  for (const Format& format : Formats()) {
    const std::string ext = format.ext;
    WriteWholeFile(tree_->Path("audio/text." + ext), std::string(5000, 'x'));
    EXPECT_EQ(Read(tree_->Path("audio/text." + ext)), std::nullopt) << ext;
    WriteWholeFile(tree_->Path("audio/empty." + ext), "");
    EXPECT_EQ(Read(tree_->Path("audio/empty." + ext)), std::nullopt) << ext;
    WriteWholeFile(tree_->Path("audio/cut." + ext), ReadWholeFile(bases_[ext]).substr(0, 40));
    Read(tree_->Path("audio/cut." + ext));  // whatever is left, read safely
  }
}

// Ogg streams of any codec give their names under any of the Ogg extensions.
TEST_F(AudioTagsTest, OggCodecsUnderEveryOggExtension) {
  for (const char* from : {"ogg", "oga", "opus"}) {
    const Names names = TagLibsNames(bases_[from]);
    ASSERT_TRUE(names) << from;
    for (const char* to : {"ogg", "oga", "opus"}) {
      const std::string path = tree_->Path(std::string("audio/codec-") + from + "." + to);
      WriteWholeFile(path, ReadWholeFile(bases_[from]));
      EXPECT_EQ(Read(path), names) << from << " named ." << to;
    }
  }
}

// The extension counts in any letter case, and .aif is AIFF too; a name
// with no extension the reader knows is not opened, so `bytes` stays as it
// was; with one, `bytes` is the file's size.
TEST_F(AudioTagsTest, ExtensionsAndSizes) {
  const std::string flac = bases_["flac"];
  const Names names = TagLibsNames(flac);
  ASSERT_TRUE(names);
  for (const char* ext : {"FLAC", "Flac", "fLaC"}) {
    const std::string path = tree_->Path(std::string("audio/Upper.") + ext);
    WriteWholeFile(path, ReadWholeFile(flac));
    EXPECT_EQ(Read(path), names) << ext;
  }
  // An AIFF file may be named .aif as well.
  const std::string aif = tree_->Path("audio/Short.aif");
  WriteWholeFile(aif, ReadWholeFile(bases_["aiff"]));
  ASSERT_TRUE(TagLibsNames(bases_["aiff"]));
  EXPECT_EQ(Read(aif), TagLibsNames(bases_["aiff"]));
  for (const char* name : {"audio/song.txt", "audio/song", "audio/song.flac.bak", "audio/.flac.d/song"}) {
    const std::string path = tree_->Path(name);
    if (std::string(name).find(".d/") != std::string::npos) {
      tree_->Folder("audio/.flac.d");
    }
    WriteWholeFile(path, ReadWholeFile(flac));
    std::string artist, title;
    int64_t bytes = 12345;
    EXPECT_FALSE(tunevault::ReadAudioTags(AT_FDCWD, path.c_str(), artist, title, &bytes)) << name;
    EXPECT_EQ(bytes, 12345) << name;
  }
  std::string artist, title;
  int64_t bytes = 0;
  EXPECT_TRUE(tunevault::ReadAudioTags(AT_FDCWD, flac.c_str(), artist, title, &bytes));
  EXPECT_EQ(bytes, static_cast<int64_t>(ReadWholeFile(flac).size()));
  bytes = 0;
  tree_->Folder("audio/folder.flac");
  EXPECT_FALSE(tunevault::ReadAudioTags(AT_FDCWD, tree_->Path("audio/folder.flac").c_str(), artist, title, &bytes));
  EXPECT_EQ(bytes, -1);
  for (const char* ext : {"mp3", "aac", "flac", "m4a", "ogg", "oga", "opus", "wma", "wv", "ape", "mpc", "aif", "aiff",
                          "wav", "WAV", "Mp3"})
    EXPECT_TRUE(tunevault::ReadsAudioTagsOf(ext)) << ext;
  for (const char* ext : {"", "mp", "mp33", "txt", "m4b", "flac "}) EXPECT_FALSE(tunevault::ReadsAudioTagsOf(ext)) << ext;
}

// Where a file holds several tags, the first that names both gives both, in
// the order the format's reader gives its tags.
TEST_F(AudioTagsTest, TheFirstTagThatNamesBothGivesBoth) {
  struct Case {
    const char* name;
    Names names;
  };
  auto copy = [&](const char* ext, const std::string& name) {
    const std::string path = tree_->Path("audio/" + name);
    WriteWholeFile(path, ReadWholeFile(bases_[ext]));
    return path;
  };
  {
    // FLAC: a comment with the artist alone, then ID3v1 with both.
    TagLib::FLAC::File file(copy("flac", "order-v1.flac").c_str(), false);
    file.xiphComment(true)->setArtist("Comment Artist");
    file.xiphComment(true)->setTitle("");
    file.ID3v1Tag(true)->setArtist("V1 Artist");
    file.ID3v1Tag(true)->setTitle("V1 Title");
    ASSERT_TRUE(file.save());
  }
  {
    // WAV: ID3v2 before the INFO list; the INFO list alone.
    TagLib::RIFF::WAV::File file(copy("wav", "order-both.wav").c_str(), false);
    file.ID3v2Tag()->setArtist("Id3 Artist");
    file.ID3v2Tag()->setTitle("Id3 Title");
    file.InfoTag()->setArtist("Info Artist");
    file.InfoTag()->setTitle("Info Title");
    ASSERT_TRUE(file.save(TagLib::RIFF::WAV::File::AllTags));
  }
  {
    TagLib::RIFF::WAV::File file(copy("wav", "order-info.wav").c_str(), false);
    file.InfoTag()->setArtist("Info Artist");
    file.InfoTag()->setTitle("Info Title");
    ASSERT_TRUE(file.save(TagLib::RIFF::WAV::File::Info));
  }
  {
    // WavPack: APE before ID3v1, and ID3v1 when APE lacks the title.
    TagLib::WavPack::File file(copy("wv", "order-ape.wv").c_str(), false);
    file.APETag(true)->setArtist("Ape Artist");
    file.APETag(true)->setTitle("Ape Title");
    file.ID3v1Tag(true)->setArtist("V1 Artist");
    file.ID3v1Tag(true)->setTitle("V1 Title");
    ASSERT_TRUE(file.save());
  }
  {
    TagLib::WavPack::File file(copy("wv", "order-apev1.wv").c_str(), false);
    file.APETag(true)->setArtist("Ape Artist");
    file.APETag(true)->setTitle("");
    file.ID3v1Tag(true)->setArtist("V1 Artist");
    file.ID3v1Tag(true)->setTitle("V1 Title");
    ASSERT_TRUE(file.save());
  }
  // An MP4 file whose moov comes first (as for streaming) reads as one
  // whose moov follows the audio.
  ASSERT_TRUE(audiofixtures::Run({"ffmpeg", "-v", "error", "-y", "-i", bases_["m4a"], "-c", "copy", "-movflags",
                                  "+faststart", tree_->Path("audio/faststart.m4a")}));
  const Case cases[] = {
      {"order-v1.flac", Both("V1 Artist", "V1 Title")},
      {"order-both.wav", Both("Id3 Artist", "Id3 Title")},
      {"order-info.wav", Both("Info Artist", "Info Title")},
      {"order-ape.wv", Both("Ape Artist", "Ape Title")},
      {"order-apev1.wv", Both("V1 Artist", "V1 Title")},
      {"faststart.m4a", TagLibsNames(bases_["m4a"])},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.names);
    EXPECT_EQ(Read(tree_->Path(std::string("audio/") + c.name)), c.names);
  }
}

// A search of every audio file takes each file's names from its tags, by
// its format; a file without them, and every file of a search of MP3 files
// alone, keeps the name split.
TEST_F(AudioTagsTest, SearchOfEveryAudioFileNamesEachFormat) {
  FixtureTree tree;
  tree.Folder("m");
  std::vector<std::string> expected;
  for (const Format& format : Formats()) {
    const std::string name = std::string("Band - Tune ") + format.ext + "." + format.ext;
    WriteWholeFile(tree.Path("m/" + name), ReadWholeFile(bases_[format.ext]));
    const Names names = TagLibsNames(bases_[format.ext]);
    ASSERT_TRUE(names) << format.ext;
    expected.push_back(names->first + " | " + names->second);
  }
  tree.File("m/Band - Untagged.flac", 40);
  expected.push_back("Band | Untagged");
  std::sort(expected.begin(), expected.end());
  for (bool parallel : {true, false}) {
    for (const tunevault::SongFiles files : {tunevault::SongFiles::kAllAudio, tunevault::SongFiles::kMp3}) {
      tunevault::SongTable table(3);
      tunevault::MainTableState state;
      std::string current = tree.Path("m");
      std::vector<std::string> queue;
      tunevault::SearchOptions options;
      options.files = files;
      options.songNames = tunevault::SongTagReader(files);
      const tunevault::SearchResult result = parallel
                                                 ? tunevault::SearchFolders(current, queue, table, state, options)
                                                 : tunevault::SequentialSearch(current, queue, table, state, options);
      ASSERT_EQ(result, tunevault::SearchResult::kFound);
      std::vector<std::string> rows;
      for (int row = 1; row <= state.songCount; ++row) rows.push_back(table.CellText(0, row) + "|" + table.CellText(1, row));
      std::sort(rows.begin(), rows.end());
      if (files == tunevault::SongFiles::kAllAudio) {
        EXPECT_EQ(rows, expected) << parallel;
      } else {
        const Names mp3 = TagLibsNames(bases_["mp3"]);
        EXPECT_EQ(rows, std::vector<std::string>{mp3->first + " | " + mp3->second}) << parallel;
      }
    }
  }
}

}  // namespace
