// Tags that claim or unpack to far more than any artist or title: the
// reader does not read them, keeps the names of the file's other tags, and
// stays within a small memory bound while it reads, whatever a file holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/xiphcomment.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tags/audiotags.h"
#include "tags/songtags.h"
#include "tests/filebytes.h"
#include "tests/scan/fixturetree.h"
#include "tests/tags/taggedmp3.h"

#if defined(__SANITIZE_ADDRESS__)
#define TAGS_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAGS_TEST_ASAN 1
#endif
#endif

namespace {

using Names = std::optional<std::pair<std::string, std::string>>;

Names Both(const std::string& artist, const std::string& title) { return std::pair{artist, title}; }

constexpr size_t kBomb = 200u * 1024 * 1024;  // what the compressed frames inflate to

// --- Bytes of tags, written by hand as a damaged or hostile tagger would ---

std::string BigEndian(uint32_t n, int bytes = 4) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((n >> (8 * i)) & 0xFF);
  return s;
}
std::string LittleEndian(uint32_t n) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((n >> (8 * i)) & 0xFF);
  return s;
}
std::string Synchsafe(uint32_t n) {
  return std::string{static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
                     static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}

// A zlib stream of a Latin-1 text frame's data: the encoding byte, then
// `bytes` bytes of 'A' (a few hundred KB for 200 MB).
std::string DeflatedText(size_t bytes) {
  z_stream z{};
  if (deflateInit(&z, 9) != Z_OK) throw std::runtime_error("deflateInit");
  std::string chunk(1 << 20, 'A');
  std::string out;
  char buffer[1 << 16];
  size_t left = bytes + 1;
  bool first = true;
  while (true) {
    std::string in = chunk.substr(0, std::min(left, chunk.size()));
    if (first) in[0] = '\0';  // Latin-1
    first = false;
    left -= in.size();
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
    if (left == 0) break;
  }
  deflateEnd(&z);
  return out;
}

std::string Latin1(const std::string& text) { return std::string(1, '\0') + text; }

// ID3v2.3 and ID3v2.4 frames and tags.
std::string Frame23(const std::string& id, const std::string& data, uint16_t flags = 0) {
  return id + BigEndian(static_cast<uint32_t>(data.size())) + BigEndian(flags, 2) + data;
}
std::string Frame24(const std::string& id, const std::string& data, uint16_t flags = 0) {
  return id + Synchsafe(static_cast<uint32_t>(data.size())) + BigEndian(flags, 2) + data;
}
std::string Tag(int version, const std::string& frames) {
  return std::string("ID3") + static_cast<char>(version) + std::string(2, '\0') +
         Synchsafe(static_cast<uint32_t>(frames.size() + 100)) + frames + std::string(100, '\0');
}

std::string Id3v1(const char* artist, const char* title) {
  TagLib::ID3v1::Tag tag;
  tag.setArtist(artist);
  tag.setTitle(title);
  const TagLib::ByteVector bytes = tag.render();
  return std::string(bytes.data(), bytes.size());
}

// An APE tag (version 2, with header... footer only) of these items.
std::string ApeItem(const std::string& key, const std::string& value) {
  return LittleEndian(static_cast<uint32_t>(value.size())) + LittleEndian(0) + key + '\0' + value;
}
std::string ApeTag(const std::string& items, uint32_t count) {
  return items + "APETAGEX" + LittleEndian(2000) + LittleEndian(static_cast<uint32_t>(items.size() + 32)) +
         LittleEndian(count) + LittleEndian(0) + std::string(8, '\0');
}

// A Vorbis comment of these fields ("KEY=value", or raw bytes as given).
std::string Comment(std::initializer_list<std::string> fields, uint32_t count = 0) {
  std::string bytes = LittleEndian(6) + "vendor" + LittleEndian(count != 0 ? count : static_cast<uint32_t>(fields.size()));
  for (const std::string& field : fields) bytes += LittleEndian(static_cast<uint32_t>(field.size())) + field;
  return bytes;
}
// A raw field whose length says `length` whatever follows.
std::string Lying(uint32_t length, const std::string& start) { return LittleEndian(length) + start; }

std::string Flac(const std::string& comment, const std::string& tail = "") {
  std::string streamInfo(34, '\0');
  return std::string("fLaC") + '\0' + BigEndian(34, 3) + streamInfo + '\x84' +
         BigEndian(static_cast<uint32_t>(comment.size()), 3) + comment + std::string(4000, '\x55') + tail;
}

// An Ogg Vorbis stream's first two packets, on as many pages as they take.
std::string OggPages(const std::string& packet, int sequence, bool continued = false) {
  std::string out;
  size_t at = 0;
  bool first = true;
  do {
    std::string table, body;
    while (table.size() < 255 && at <= packet.size()) {
      const size_t take = std::min<size_t>(255, packet.size() - at);
      table += static_cast<char>(take);
      body += packet.substr(at, take);
      at += take;
      if (take < 255) {
        at = packet.size() + 1;  // the packet ended
        break;
      }
    }
    out += std::string("OggS") + '\0' + static_cast<char>(continued || !first ? 1 : (sequence == 0 ? 2 : 0)) +
           std::string(8, '\0') + LittleEndian(1234) + LittleEndian(static_cast<uint32_t>(sequence)) +
           std::string(4, '\0') + static_cast<char>(table.size()) + table + body;
    first = false;
    ++sequence;
  } while (at <= packet.size());
  return out;
}
std::string Ogg(const std::string& comment) {
  const std::string identification = std::string("\x01vorbis", 7) + std::string(23, '\x01');
  return OggPages(identification, 0) + OggPages(std::string("\x03vorbis", 7) + comment + '\x01', 1) +
         OggPages(std::string(3000, '\x05'), 9);
}

// MP4 atoms: ftyp, the audio, then moov/udta/meta/ilst with these items.
std::string Atom(const std::string& name, const std::string& body) {
  return BigEndian(static_cast<uint32_t>(body.size() + 8)) + name + body;
}
std::string Mp4Text(const std::string& name, const std::string& text) {
  return Atom(name, Atom("data", BigEndian(1) + BigEndian(0) + text));
}
std::string Mp4(const std::string& items) {
  return Atom("ftyp", "M4A " + BigEndian(0) + "M4A mp42isom") + Atom("mdat", std::string(5000, '\x33')) +
         Atom("moov", Atom("udta", Atom("meta", BigEndian(0) + Atom("hdlr", std::string(25, '\0')) +
                                                    Atom("ilst", items))));
}

// A WAV file with an INFO list of these chunks.
std::string Wav(const std::string& info) {
  const std::string fmt = Atom("fmt ", std::string(16, '\0'));  // any chunk, sized as in WAV
  std::string chunks = std::string("fmt ") + LittleEndian(16) + std::string(16, '\0') + "LIST" +
                       LittleEndian(static_cast<uint32_t>(info.size() + 4)) + "INFO" + info + "data" +
                       LittleEndian(2000) + std::string(2000, '\0');
  (void)fmt;
  return "RIFF" + LittleEndian(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}
std::string InfoChunk(const std::string& id, const std::string& text) {
  std::string chunk = id + LittleEndian(static_cast<uint32_t>(text.size() + 1)) + text + '\0';
  if (chunk.size() % 2 != 0) chunk += '\0';
  return chunk;
}

// --- Reading in a child process with a bounded address space ---

// The names ReadAudioTags gives for `path`, read in a child process whose
// address space may grow by at most 48 MB (not checked under the address
// sanitizer, which reserves its shadow memory up front). A child that runs
// out of memory fails the test.
Names ReadWithinBound(const std::string& path) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
#ifndef TAGS_TEST_ASAN
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (48u << 20);
    const struct rlimit bound = {limit, limit};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &bound) != 0) ::_exit(3);
#endif
    // Whatever happens, the child ends here and never returns to the test.
    try {
      std::string artist, title;
      const bool named = tunevault::ReadAudioTags(AT_FDCWD, path.c_str(), artist, title);
      const std::string out = named ? "1" + artist + '\n' + title : "0";
      if (::write(fds[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) ::_exit(4);
    } catch (...) {
      ::_exit(5);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(got));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader did not finish within the bound";
  if (out.empty() || out[0] != '1') return std::nullopt;
  const size_t newline = out.find('\n');
  return Both(out.substr(1, newline - 1), out.substr(newline + 1));
}

class TagBombsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new FixtureTree;
    const std::string bomb = DeflatedText(kBomb);
    const std::string audio = taggedmp3::Frames(6);
    const std::string v1 = Id3v1("Safe Artist", "Safe Title");
    const std::string title23 = Frame23("TIT2", Latin1("Bomb Title"));
    auto write = [&](const std::string& name, const std::string& bytes) { WriteWholeFile(tree_->Path(name), bytes); };

    // Compressed ID3v2 artist frames: the inflated size declared small but
    // 200 MB in truth; declared 200 MB; the same in ID3v2.4 (a data length
    // indicator and compression); and one that inflates to a real name.
    write("lying-size.mp3", Tag(3, Frame23("TPE1", BigEndian(20) + bomb, 0x0080) + title23) + audio + v1);
    write("true-size.mp3", Tag(3, Frame23("TPE1", BigEndian(kBomb + 1) + bomb, 0x0080) + title23) + audio + v1);
    write("v24.mp3", Tag(4, Frame24("TPE1", Synchsafe(20) + bomb, 0x0009) + Frame24("TIT2", Latin1("Bomb Title"))) +
                         audio + v1);
    // An artist whose compressed frame is the first of the tag (where it
    // is 200 MB), the title after it, and no other tag: no names.
    write("lying-alone.mp3", Tag(3, Frame23("TPE1", BigEndian(20) + bomb, 0x0080) + title23) + audio);
    {
      z_stream z{};
      std::string packed(256, '\0');
      uLongf size = packed.size();
      const std::string text = Latin1("Packed Artist");
      compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
               text.size());
      packed.resize(size);
      (void)z;
      write("packed.mp3", Tag(3, Frame23("TPE1", BigEndian(static_cast<uint32_t>(text.size())) + packed, 0x0080) +
                                     Frame23("TIT2", Latin1("Packed Title"))) +
                              audio + v1);
    }
    // A 100 KB artist frame; the names after a 6 MB picture.
    write("big-frame.mp3", Tag(4, Frame24("TPE1", Latin1(std::string(100000, 'b'))) +
                                      Frame24("TIT2", Latin1("Big Title"))) +
                               audio + v1);
    write("far-names.mp3", Tag(3, Frame23("APIC", std::string(1, '\0') + "image/png" + std::string(2, '\0') +
                                                      std::string(6u << 20, 'p')) +
                                      Frame23("TPE1", Latin1("Far Artist")) + Frame23("TIT2", Latin1("Far Title"))) +
                               audio + v1);
    // APE tags: 100,000 items with the names last; a 100 KB artist; and a
    // few hundred items, which are walked.
    std::string many;
    for (int i = 0; i < 100000; ++i) many += ApeItem("Item" + std::to_string(i), "x");
    const std::string names = ApeItem("Artist", "Ape Artist") + ApeItem("Title", "Ape Title");
    write("ape-many.mp3", audio + ApeTag(many + names, 100002) + v1);
    write("ape-big.mp3", audio + ApeTag(ApeItem("Artist", std::string(100000, 'b')) + ApeItem("Title", "T"), 2) + v1);
    std::string some;
    for (int i = 0; i < 300; ++i) some += ApeItem("Item" + std::to_string(i), "x");
    write("ape-some.mp3", audio + ApeTag(some + names, 302) + v1);

    // Vorbis comments: a field that declares 4 GB; a 1 MB artist.
    write("lying-field.flac", Flac(Comment({"TITLE=Flac Title", Lying(0xFFFFFFF0u, "ARTIST=x")}), v1));
    write("big-field.flac", Flac(Comment({"ARTIST=" + std::string(1u << 20, 'b'), "TITLE=Flac Title"}), v1));
    write("flac-ok.flac", Flac(Comment({"ARTIST=Flac Artist", "TITLE=Flac Title"})));
    write("lying-field.ogg", Ogg(Comment({Lying(0xFFFFFFF0u, "ARTIST=x"), "TITLE=Ogg Title"})));
    write("lying-count.ogg", Ogg(Comment({"ARTIST=Ogg Artist", "TITLE=Ogg Title"}, 0xFFFFFFF0u)));
    // A 3 MB cover in the comment before the names spans fifty pages,
    // which are skipped by their headers.
    write("cover-first.ogg", Ogg(Comment({"METADATA_BLOCK_PICTURE=" + std::string(3u << 20, 'Q'), "ARTIST=Ogg Artist",
                                          "TITLE=Ogg Title"})));
    // MP4: a 200 KB artist item; WAV: a 100 KB artist in the INFO list.
    write("big-item.m4a", Mp4(Mp4Text("\251ART", std::string(200000, 'b')) + Mp4Text("\251nam", "Mp4 Title")));
    write("mp4-ok.m4a", Mp4(Mp4Text("\251ART", "Mp4 Artist") + Mp4Text("\251nam", "Mp4 Title")));
    write("big-info.wav", Wav(InfoChunk("IART", std::string(100000, 'b')) + InfoChunk("INAM", "Wav Title")));
    write("wav-ok.wav", Wav(InfoChunk("IART", "Wav Artist") + InfoChunk("INAM", "Wav Title")));
    // An INFO list that ends four bytes into an item's header: the rest of
    // that header, and the artist after it, lie outside the list.
    const std::string cutInfo = "INFO" + InfoChunk("INAM", "Wav Title") + "IART";
    const std::string cutChunks = std::string("fmt ") + LittleEndian(16) + std::string(16, '\0') + "LIST" +
                                  LittleEndian(static_cast<uint32_t>(cutInfo.size())) + cutInfo;
    write("info-cut.wav", "RIFF" + LittleEndian(static_cast<uint32_t>(cutChunks.size() + 4)) + "WAVE" + cutChunks +
                              LittleEndian(11) + "Outside It" + std::string(1, '\0'));
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }

  static inline FixtureTree* tree_ = nullptr;
};

TEST_F(TagBombsTest, HugeTagsAreNotReadAndTheOtherTagsGiveTheNames) {
  const struct {
    const char* file;
    Names names;
  } cases[] = {
      {"lying-size.mp3", Both("Safe Artist", "Safe Title")},
      {"true-size.mp3", Both("Safe Artist", "Safe Title")},
      {"v24.mp3", Both("Safe Artist", "Safe Title")},
      {"lying-alone.mp3", std::nullopt},
      {"packed.mp3", Both("Packed Artist", "Packed Title")},
      {"big-frame.mp3", Both("Safe Artist", "Safe Title")},
      {"far-names.mp3", Both("Safe Artist", "Safe Title")},
      {"ape-many.mp3", Both("Safe Artist", "Safe Title")},
      {"ape-big.mp3", Both("Safe Artist", "Safe Title")},
      {"ape-some.mp3", Both("Ape Artist", "Ape Title")},
      {"lying-field.flac", Both("Safe Artist", "Safe Title")},
      {"big-field.flac", Both("Safe Artist", "Safe Title")},
      {"flac-ok.flac", Both("Flac Artist", "Flac Title")},
      {"lying-field.ogg", std::nullopt},
      {"lying-count.ogg", Both("Ogg Artist", "Ogg Title")},
      {"cover-first.ogg", Both("Ogg Artist", "Ogg Title")},
      {"big-item.m4a", std::nullopt},
      {"mp4-ok.m4a", Both("Mp4 Artist", "Mp4 Title")},
      {"big-info.wav", std::nullopt},
      {"wav-ok.wav", Both("Wav Artist", "Wav Title")},
      {"info-cut.wav", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ReadWithinBound(tree_->Path(c.file)), c.names);
  }
}

// Comments written by hand as taggers write them, odd ones included, read
// as TagLib's own FLAC reader reads them.
TEST_F(TagBombsTest, CommentsAreReadAsTagLibReadsThem) {
  const std::vector<std::vector<std::string>> comments = {
      {"ARTIST=Band", "TITLE=Song"},
      {"artist=lower", "Title=Mixed"},
      {"ARTIST=One", "ARTIST=Two", "TITLE=Song", "ARTIST=Three"},
      {"ARTIST=", "ARTIST=After Empty", "TITLE=Song"},
      {"ARTIST=", "TITLE=Song"},
      {"ARTIST=a=b=c", "TITLE==leading"},
      {"ARTIST=\xFF\xFE" "bad utf-8", "TITLE=Song"},
      {"ARTISTS=Not It", "TITLE=Song", "ARTIST=It"},
      {"=ARTIST", "ARTIST", "TITLE=Song", "ARTIST= padded "},
      {"ALBUM=x", "TITLE=Song", "ENCODER=y", "ARTIST=Last"},
      {"TITLE=T\xC3\xADtulo", "ARTIST=\xE5\x9D\x82\xE6\x9C\xAC"},
  };
  int round = 0;
  for (const std::vector<std::string>& fields : comments) {
    std::string bytes = LittleEndian(6) + "vendor" + LittleEndian(static_cast<uint32_t>(fields.size()));
    for (const std::string& field : fields) bytes += LittleEndian(static_cast<uint32_t>(field.size())) + field;
    const std::string path = tree_->Path("comment" + std::to_string(round++) + ".flac");
    WriteWholeFile(path, Flac(bytes));
    TagLib::FLAC::File file(path.c_str(), false);
    ASSERT_TRUE(file.isValid());
    const TagLib::String a = file.xiphComment()->artist().stripWhiteSpace();
    const TagLib::String t = file.xiphComment()->title().stripWhiteSpace();
    const Names expected = a.isEmpty() || t.isEmpty() ? Names() : Both(a.to8Bit(true), t.to8Bit(true));
    std::string artist, title;
    const Names read = tunevault::ReadAudioTags(AT_FDCWD, path.c_str(), artist, title) ? Both(artist, title) : Names();
    EXPECT_EQ(read, expected) << fields.front();
  }
}

// The MP3 reader the search has always called keeps to the same bounds.
TEST_F(TagBombsTest, TheMp3ReaderKeepsToTheBounds) {
  std::string artist, title;
  EXPECT_TRUE(tunevault::ReadSongTags(AT_FDCWD, tree_->Path("lying-size.mp3").c_str(), artist, title));
  EXPECT_EQ(artist, "Safe Artist");
  EXPECT_TRUE(tunevault::ReadSongTags(AT_FDCWD, tree_->Path("ape-many.mp3").c_str(), artist, title));
  EXPECT_EQ(title, "Safe Title");
}

}  // namespace
