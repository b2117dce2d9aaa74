// Times CompareLists on two lists of 100,000 entries that share half of
// them, and sets the time beside
//  - sorting both lists' joined lines and taking `comm -3` of them (the
//    shell's way of finding what two lists do not share), run on the same
//    lines in the same run, and
//  - the n x m marker procedure, on two lists of 10,000 entries;
// and, beside the exact compare one for one, the exact compare as sets (the
// rule of sides of several lists) and the loose compare of the same two
// lists, which is as sets: the loose pass makes a key for each of the
// 100,000 entries the exact pass leaves and for every friend entry.
//
// Usage: compare_bench [entries-per-side] [entries-for-the-n-x-m-run]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/benchtools.h"
#include "compare/comparelists.h"
#include "tests/compare/literal_compare.h"

namespace {

using tunevault::CompareLists;
using tunevault::CompareResult;
using tunevault::SongEntry;
using benchtools::BestSeconds;

struct Lists {
  std::vector<SongEntry> own;
  std::vector<SongEntry> friends;
};

// Entries shaped like a real collection: a few thousand artists, titles of
// a few words; `size` per side, half of them on both sides, in random order.
Lists MakeLists(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  const char* words[] = {"Love", "Night", "Blue", "Song", "Heart", "Rain", "Fire", "Dream", "Road", "Live"};
  auto entry = [&](size_t n) {
    std::string song = std::to_string(n);
    for (int w = 0; w < 3; ++w) song += std::string(" ") + words[random() % 10];
    return SongEntry{"Artist " + std::to_string(random() % 5000) + " ", song};
  };
  Lists lists;
  size_t n = 0;
  for (size_t i = 0; i < size / 2; ++i) {
    SongEntry shared = entry(n++);
    lists.own.push_back(shared);
    lists.friends.push_back(shared);
  }
  while (lists.own.size() < size) lists.own.push_back(entry(n++));
  while (lists.friends.size() < size) lists.friends.push_back(entry(n++));
  std::shuffle(lists.own.begin(), lists.own.end(), random);
  std::shuffle(lists.friends.begin(), lists.friends.end(), random);
  return lists;
}

void WriteJoined(const std::string& path, const std::vector<SongEntry>& entries) {
  std::ofstream out(path, std::ios::binary);
  for (const SongEntry& e : entries) out << e.artist << " - " << e.song << '\n';
}

size_t CountLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  size_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t size = argc > 1 ? std::stoul(argv[1]) : 100000;
  const size_t literalSize = argc > 2 ? std::stoul(argv[2]) : 10000;

  const Lists lists = MakeLists(size, 1);
  // Every run's result is kept until the end, so freeing one is not timed.
  const tunevault::EntryList own(lists.own), friends(lists.friends);
  std::vector<CompareResult> results;
  results.reserve(5);
  const double fast = BestSeconds([&] { results.push_back(CompareLists(own, friends)); }, 5);
  const size_t left = results.back().ownLeft.size() + results.back().friendLeft.size();
  std::vector<CompareResult> setResults;
  setResults.reserve(5);
  const double sets = BestSeconds([&] {
    setResults.push_back(CompareLists(own, friends, tunevault::Matching::kExact, tunevault::Pairing::kSets));
  }, 5);
  std::vector<CompareResult> looseResults;
  looseResults.reserve(3);
  const double loose = BestSeconds(
      [&] { looseResults.push_back(CompareLists(lists.own, lists.friends, tunevault::Matching::kLoose)); }, 3);

  char folder[] = "/tmp/compare_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = folder;
  WriteJoined(dir + "/own.txt", lists.own);
  WriteJoined(dir + "/friend.txt", lists.friends);
  const std::string shell = "cd " + dir +
                            " && export LC_ALL=C && sort own.txt -o own.sorted && sort friend.txt -o friend.sorted"
                            " && comm -3 own.sorted friend.sorted > left.txt";
  int status = 0;
  const double sortComm = BestSeconds([&] { status = std::system(shell.c_str()); }, 3);
  const size_t commLeft = CountLines(dir + "/left.txt");
  std::system(("rm -rf " + dir).c_str());
  if (status != 0) {
    std::fprintf(stderr, "sort/comm failed\n");
    return 1;
  }

  const Lists small = MakeLists(literalSize, 2);
  const tunevault::EntryList smallOwn(small.own), smallFriends(small.friends);
  std::vector<CompareResult> smallResults;
  smallResults.reserve(5);
  const double smallFast = BestSeconds([&] { smallResults.push_back(CompareLists(smallOwn, smallFriends)); }, 5);
  const CompareResult& smallResult = smallResults.back();
  tunevault::testing::LiteralResult literalResult;
  const double literal =
      BestSeconds([&] { literalResult = tunevault::testing::LiteralCompareLists(small.own, small.friends); }, 1);
  const bool same = smallResult.ownLeft == literalResult.ownLeft && smallResult.friendLeft == literalResult.friendLeft;

  std::printf("CompareLists, %zu vs %zu entries (half shared): %.2f ms, %zu left\n", size, size, fast * 1e3, left);
  std::printf("sort + sort + comm -3 on the same joined lines:  %.2f ms, %zu left\n", sortComm * 1e3, commLeft);
  std::printf("  ratio CompareLists / sort+comm: %.3f\n", fast / sortComm);
  std::printf("CompareLists as sets, the same lists:              %.2f ms, %zu left\n", sets * 1e3,
              setResults.back().ownLeft.size() + setResults.back().friendLeft.size());
  std::printf("  ratio sets / one for one: %.2f\n", sets / fast);
  std::printf("CompareLists with Loose match, the same lists:     %.2f ms, %zu taken loosely\n", loose * 1e3,
              looseResults.back().ownLoosely + looseResults.back().friendLoosely);
  std::printf("  ratio loose / exact: %.2f\n", loose / fast);
  std::printf("CompareLists, %zu vs %zu: %.3f ms; n x m marker procedure: %.1f ms (%s)\n", literalSize, literalSize,
              smallFast * 1e3, literal * 1e3, same ? "same result" : "RESULTS DIFFER");
  std::printf("  ratio CompareLists / n x m: %.5f (n x m is %.0f times slower)\n", smallFast / literal,
              literal / smallFast);
  return same && left == commLeft ? 0 : 1;
}
