// Small MP3 files that a test writes itself: a few valid MPEG-1 Layer III
// frames (128 kbit/s, 44.1 kHz, silence) and tags written with TagLib.
#pragma once

#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <stdexcept>
#include <string>

#include "tests/filebytes.h"

namespace taggedmp3 {

// One frame: its 4-byte header, then 413 bytes of silence, 417 bytes in all
// (144 x 128000 / 44100, no padding).
inline std::string Frames(int count) {
  std::string frame("\xFF\xFB\x90\x64", 4);
  frame.resize(417, '\0');
  std::string frames;
  for (int i = 0; i < count; ++i) frames += frame;
  return frames;
}

// Writes the frames alone, with `before` ahead of them.
inline void WriteMp3(const std::string& path, int frames = 6, const std::string& before = "") {
  WriteWholeFile(path, before + Frames(frames));
}

// Gives the file an ID3v2 tag of that version whose artist (TPE1) and title
// (TIT2) frames, each left out when null, are in that text encoding.
inline void TagId3v2(const std::string& path, const char* artist, const char* title, TagLib::ID3v2::Version version,
                     TagLib::String::Type encoding) {
  TagLib::MPEG::File file(path.c_str(), false);
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
  auto add = [&](const char* id, const char* text) {
    if (text == nullptr) return;
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, encoding);
    frame->setText(TagLib::String(text, TagLib::String::UTF8));
    tag->addFrame(frame);
  };
  add("TPE1", artist);
  add("TIT2", title);
  tag->setAlbum("An Album");  // one more frame, as taggers write
  if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version, TagLib::File::DoNotDuplicate))
    throw std::runtime_error("cannot tag " + path);
}

// Gives the file an ID3v1 or an APE tag with this artist and title.
inline void TagId3v1(const std::string& path, const char* artist, const char* title) {
  TagLib::MPEG::File file(path.c_str(), false);
  file.ID3v1Tag(true)->setArtist(TagLib::String(artist, TagLib::String::UTF8));
  file.ID3v1Tag(true)->setTitle(TagLib::String(title, TagLib::String::UTF8));
  if (!file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripNone, TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate))
    throw std::runtime_error("cannot tag " + path);
}
inline void TagApe(const std::string& path, const char* artist, const char* title) {
  TagLib::MPEG::File file(path.c_str(), false);
  file.APETag(true)->setArtist(TagLib::String(artist, TagLib::String::UTF8));
  file.APETag(true)->setTitle(TagLib::String(title, TagLib::String::UTF8));
  if (!file.save(TagLib::MPEG::File::APE, TagLib::File::StripNone, TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate))
    throw std::runtime_error("cannot tag " + path);
}

// Writes into `folder` (ending with '/') six files whose tags and names
// say different things: ID3v2.3 in UTF-16 on a file named for its track,
// ID3v1 on a name with a track number, an artist without a title, UTF-8
// tags on a lower-case name, tags on a file that is no audio, and a file
// without tags.
inline void WriteTagsAndNames(const std::string& folder) {
  const auto mp3 = [&folder](const std::string& name) {
    WriteMp3(folder + name);
    return folder + name;
  };
  TagId3v2(mp3("track01.mp3"), "The Beatles", "Help!", TagLib::ID3v2::v3, TagLib::String::UTF16);
  TagId3v1(mp3("01 - Help!.mp3"), "Beatles", "Help!");
  TagId3v2(mp3("Abba - SOS.mp3"), "Abba", nullptr, TagLib::ID3v2::v4, TagLib::String::UTF8);
  TagId3v2(mp3("bjork.mp3"), "Bj\xC3\xB6rk", "J\xC3\xB3ga", TagLib::ID3v2::v4, TagLib::String::UTF8);
  WriteWholeFile(folder + "text.mp3", "not audio");
  TagId3v2(folder + "text.mp3", "Text", "File", TagLib::ID3v2::v4, TagLib::String::UTF8);
  WriteWholeFile(folder + "Band - Song.mp3", std::string(5243, '\0'));
}

}  // namespace taggedmp3
