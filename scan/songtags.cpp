#include "scan/songtags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegheader.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tfile.h>
#include <taglib/tfilestream.h>

namespace tunevault {

namespace {

// How far past its ID3v2 tags a file's first audio frame may begin. Some
// taggers leave unaccounted padding there; audio that begins later than
// this is taken for no audio, which also keeps a file that is not an MP3
// from being read to its end in search of a frame.
constexpr long kMaxGapBeforeAudio = 64 * 1024;
// ID3v2 tags in a row at the start of a file that are skipped over.
constexpr int kMaxLeadingTags = 4;

// TagLib reports damaged tags on standard error; a search meets many such
// files and says nothing about them.
class Silent final : public TagLib::DebugListener {
 public:
  void printMessage(const TagLib::String&) override {}
};

void SilenceTagLib() {
  static const bool silenced = [] {
    static Silent silent;
    TagLib::setDebugListener(&silent);
    return true;
  }();
  (void)silenced;
}

// Lets TagLib's frame header check read the stream before the MP3 file is
// parsed, which would search a file without audio to its end.
class Probe final : public TagLib::File {
 public:
  explicit Probe(TagLib::IOStream* stream) : TagLib::File(stream) {}
  TagLib::Tag* tag() const override { return nullptr; }
  TagLib::AudioProperties* audioProperties() const override { return nullptr; }
  bool save() override { return false; }
};

// True when a valid MPEG audio frame, followed by a matching one, begins
// within kMaxGapBeforeAudio bytes after the ID3v2 tags at the file's start.
bool HoldsMpegAudio(TagLib::IOStream& stream) {
  Probe probe(&stream);
  long audio = 0;
  for (int i = 0; i < kMaxLeadingTags; ++i) {
    probe.seek(audio);
    const TagLib::ByteVector data = probe.readBlock(TagLib::ID3v2::Header::size());
    if (!data.startsWith(TagLib::ID3v2::Header::fileIdentifier())) break;
    const TagLib::ID3v2::Header header(data);
    if (header.tagSize() == 0) break;
    audio += static_cast<long>(header.completeTagSize());
  }
  // Read in small blocks: in almost every MP3 the first frame is right there.
  constexpr long kBlock = 4096;
  for (long at = audio; at < audio + kMaxGapBeforeAudio; at += kBlock) {
    probe.seek(at);
    const TagLib::ByteVector block = probe.readBlock(kBlock + 1);  // one more: a sync across the end
    for (unsigned int i = 0; i + 1 < block.size(); ++i) {
      if (static_cast<unsigned char>(block[i]) != 0xFF || (static_cast<unsigned char>(block[i + 1]) & 0xE0) != 0xE0)
        continue;
      if (TagLib::MPEG::Header(&probe, at + static_cast<long>(i), true).isValid()) return true;
    }
    if (block.size() <= static_cast<unsigned int>(kBlock)) break;  // the end of the file
  }
  return false;
}

bool TakeNames(const TagLib::Tag* tag, std::string& artist, std::string& title) {
  if (tag == nullptr) return false;
  const TagLib::String tagArtist = tag->artist().stripWhiteSpace();
  const TagLib::String tagTitle = tag->title().stripWhiteSpace();
  if (tagArtist.isEmpty() || tagTitle.isEmpty()) return false;
  artist = tagArtist.to8Bit(true);
  title = tagTitle.to8Bit(true);
  return true;
}

}  // namespace

bool ReadSongTags(int dirfd, const char* name, std::string& artist, std::string& title) {
  SilenceTagLib();
  // O_NONBLOCK: a name that turned into a FIFO since it was listed must not
  // hang the search; it is turned away below.
  const int fd = ::openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  TagLib::FileStream stream(fd, true);  // owns the descriptor once open
  if (!stream.isOpen()) {
    ::close(fd);
    return false;
  }
  if (!HoldsMpegAudio(stream)) return false;

  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
  if (!file.isValid()) return false;
  return (file.hasID3v2Tag() && TakeNames(file.ID3v2Tag(), artist, title)) ||
         (file.hasAPETag() && TakeNames(file.APETag(), artist, title)) ||
         (file.hasID3v1Tag() && TakeNames(file.ID3v1Tag(), artist, title));
}

}  // namespace tunevault
