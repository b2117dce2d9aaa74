// GroupSongs: who of a group of people holds which song, across all their
// lists at once.
//
// Each person holds one or more lists (the disks of one collection), taken
// together as one side (compare/sidelists.h). Two entries are the same song
// when their joined texts (artist, " - ", song) have the same bytes, as an
// exact compare pairs them; with Matching::kLoose, when their loose keys
// (text/loosekey.h) are equal, as a loose compare pairs them, so every
// spelling of a song is one song. An entry whose loose key is empty
// (nothing but white space) is then the same only as entries of the same
// joined text. What the people hold is a set: a song a person holds twice,
// on two disks or in two spellings, is held once.
//
// The songs stand in the order of their first entries: the first person's
// songs in the order of that person's lists, then the songs the second
// person holds and the first does not, and so on. Each song is shown by its
// first entry's texts and says which people hold it (its holdings, in the
// people's order, each with that person's first entry of the song).
//
// The entries are hashed on several threads and the songs found in parts
// of the hashes on several threads, so a group of many large lists costs
// little more than reading them. A loose group first finds the texts as
// they stand (an artist and a song of the same bytes) and makes one loose
// key for each such text, not for each entry: entries of the same texts
// have the same key. The group holds views into the people's lists: they
// must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compare/comparelists.h"
#include "compare/sidelists.h"
#include "listfile/entrylist.h"

namespace tunevault {

struct GroupPerson {
  std::string name;
  SideLists lists;
};

struct SongGroup {
  struct Holding {
    uint32_t person = 0;
    uint32_t list = 0;      // which of the person's lists holds the entry
    size_t position = 0;    // the entry's position in the person's side
    bool operator==(const Holding&) const = default;
  };

  std::vector<EntryView> songs;        // each song's first entry
  std::vector<size_t> holdingEnds;     // one past each song's last holding
  std::vector<Holding> holdings;       // the songs' holdings, song after song
  std::vector<size_t> heldBy;          // how many songs each person holds

  size_t size() const { return songs.size(); }
  size_t HoldingsBegin(size_t song) const { return song == 0 ? 0 : holdingEnds[song - 1]; }
  size_t Holders(size_t song) const { return holdingEnds[song] - HoldingsBegin(song); }
  bool HeldBy(size_t song, uint32_t person) const;
};

SongGroup GroupSongs(const std::vector<GroupPerson>& people, Matching matching);

// The songs that `person` does not hold, in the group's order.
std::vector<size_t> SongsLackedBy(const SongGroup& group, uint32_t person);

// "N songs, P people: A held by all, B by one only".
std::string GroupSummary(const SongGroup& group, size_t people);
// "N songs NAME lacks, held by the others".
std::string LackedSummary(size_t lacked, const std::string& name);

// The people's names made distinct, for fields and columns named by them:
// a name that an earlier person already goes by gets " (2)", " (3)", ...;
// an empty name is "list".
std::vector<std::string> DistinctNames(const std::vector<std::string>& names);

}  // namespace tunevault
