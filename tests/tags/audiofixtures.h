// Audio files that a test makes itself: real audio encoded by ffmpeg, with
// the metadata ffmpeg writes for each format, and random texts to tag them
// with. Tests that need ffmpeg skip when it is not installed.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace audiofixtures {

// Runs a program found on PATH with these arguments, its output thrown
// away; true when it ran and exited with 0.
inline bool Run(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a program found on PATH and gives what it wrote on its standard
// output; an empty text when it could not run or did not exit with 0.
inline std::string Capture(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::string output;
  if (spawned == 0) {
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipeFds[0]);
  if (spawned != 0) return {};
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return output;
}

inline bool HaveFfmpeg() {
  static const bool have = Run({"ffmpeg", "-version"});
  return have;
}

// A picture to embed as a cover: a PNG of noise, some tens of KB.
inline void MakeCover(const std::string& path) {
  if (!Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "nullsrc=s=160x160,geq=random(1)*255:128:128",
            "-frames:v", "1", path}))
    throw std::runtime_error("ffmpeg cannot make " + path);
}

// The ffmpeg source of `seconds` of white noise at `rate` Hz from a fixed
// seed: the same samples, so the same encoded bytes and page and frame
// layout, on every run. Noise from a random seed makes each run's files
// differ, and a layout that trips a reader (TagLib's backward search for the
// last Ogg page misses a mark across the ends of its 1 KB reads) then fails
// one run in a few dozen.
inline std::string NoiseSource(int seconds, uint32_t rate) {
  return "anoisesrc=d=" + std::to_string(seconds) + ":a=0.2:r=" + std::to_string(rate) + ":seed=20240101";
}

// Encodes a tenth of a second of a tone into `path` with the codec and
// muxer options `format`, with this artist and title (null: not given) and,
// when `cover` names a picture, that picture as the cover.
inline void Encode(const std::string& path, const std::vector<std::string>& format, const char* artist,
                   const char* title, const std::string& cover = "") {
  std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                      "sine=frequency=440:sample_rate=8000:duration=0.1"};
  if (!cover.empty()) command.insert(command.end(), {"-i", cover, "-map", "0:a", "-map", "1:v", "-c:v", "copy",
                                                     "-disposition:v", "attached_pic"});
  command.insert(command.end(), format.begin(), format.end());
  if (artist != nullptr) command.insert(command.end(), {"-metadata", std::string("artist=") + artist});
  if (title != nullptr) command.insert(command.end(), {"-metadata", std::string("title=") + title});
  command.push_back(path);
  if (!Run(command)) throw std::runtime_error("ffmpeg cannot make " + path);
}

// A random artist or title: now and then empty, white space at its ends, or
// thousands of bytes long; of every script, with the characters that mean
// something to some tag formats ('=', ',', ';', '/').
inline std::string RandomText(std::mt19937& random) {
  static const char* const kPieces[] = {
      "Bj\xC3\xB6rk", "Sigur R\xC3\xB3s", "\xE5\x9D\x82\xE6\x9C\xAC\xE9\xBE\x8D\xE4\xB8\x80", "\xD0\x94\xD0\xB5\xD0\xBB\xD1\x8C\xD1\x84\xD0\xB8\xD0\xBD",
      "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", "\xF0\x9F\x8E\xB8 Rock", "AC/DC", "Guns N' Roses", "a=b",
      "Semi;colon", "Comma, Band", "The Band", "Song 2", "\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9"};
  // Texts are built by appending only: g++ 12 at -O3 takes some
  // concatenations of temporary strings for overlapping copies.
  const auto pick = [&] { return kPieces[random() % (sizeof kPieces / sizeof kPieces[0])]; };
  switch (random() % 10) {
    case 0:
      return "";
    case 1: {
      std::string text;
      const size_t length = 1000 + random() % 7000;
      while (text.size() < length) text.append(pick()).append(" ");
      return text;
    }
    case 2:
      return std::string("  ").append(pick()).append(" \t");
    default: {
      std::string text = pick();
      for (int more = static_cast<int>(random() % 3); more > 0; --more) text.append(" ").append(pick());
      return text;
    }
  }
}

}  // namespace audiofixtures
