// A group of people's lists: who holds which song, exactly and loosely,
// the songs in the order of their first entries, a person's several lists
// as one, what one person lacks, the records, and a large random group
// against a plain reading of the rule.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "compare/group.h"
#include "compare/grouprecords.h"
#include "compare/grouptable.h"
#include "listfile/songexport.h"
#include "tests/compare/songentries.h"
#include "text/loosekey.h"

namespace tunevault {
namespace {

using Entries = std::vector<SongEntry>;

GroupPerson Person(std::string name, std::vector<Entries> lists) {
  std::vector<NamedList> named;
  for (size_t l = 0; l < lists.size(); ++l) named.push_back({name + "#" + std::to_string(l), EntryList(lists[l])});
  return {std::move(name), SideLists(std::move(named))};
}

// Each song as "artist/song:holder,holder".
std::vector<std::string> Shown(const SongGroup& group, const std::vector<GroupPerson>& people) {
  std::vector<std::string> out;
  for (size_t s = 0; s < group.size(); ++s) {
    std::string line = std::string(group.songs[s].artist) + "/" + std::string(group.songs[s].song) + ":";
    for (size_t h = group.HoldingsBegin(s); h < group.holdingEnds[s]; ++h) {
      if (h > group.HoldingsBegin(s)) line += ",";
      line += people[group.holdings[h].person].name;
    }
    out.push_back(line);
  }
  return out;
}

TEST(GroupSongs, SetsOfSongsInTheOrderOfTheirFirstEntries) {
  const std::vector<GroupPerson> people = {
      Person("ann", {{{"The Beatles ", "Help!"}, {"Queen ", "Bohemian Rhapsody"}}}),
      Person("bob", {{{"Abba ", "SOS"}, {"The Beatles ", "Help!"}}, {{"The Beatles ", "Help!"}}}),
      Person("cid", {{{"Queen ", "Bohemian Rhapsody"}, {"Abba ", "SOS"}, {"Abba ", "SOS"}}}),
  };
  const SongGroup group = GroupSongs(people, Matching::kExact);
  EXPECT_EQ(Shown(group, people), (std::vector<std::string>{"The Beatles /Help!:ann,bob",
                                                            "Queen /Bohemian Rhapsody:ann,cid", "Abba /SOS:bob,cid"}));
  // Held twice by bob (two lists) and cid (one list): counted once each.
  EXPECT_EQ(group.heldBy, (std::vector<size_t>{2, 2, 2}));
  // Each holding names the person's first entry of the song.
  const SongGroup::Holding bobHelp = group.holdings[group.HoldingsBegin(0) + 1];
  EXPECT_EQ(bobHelp, (SongGroup::Holding{1, 0, 1}));
  const SongGroup::Holding cidAbba = group.holdings[group.HoldingsBegin(2) + 1];
  EXPECT_EQ(cidAbba, (SongGroup::Holding{2, 0, 1}));
  EXPECT_EQ(SongsLackedBy(group, 0), (std::vector<size_t>{2}));
  EXPECT_EQ(GroupSummary(group, 3), "3 songs, 3 people: 0 held by all, 0 by one only");
}

TEST(GroupSongs, LooseMatchJoinsSpellingsAndJoinedTextsPairExactly) {
  struct Case {
    const char* name;
    SongEntry a, b;
    bool exact, loose;
  };
  const Case cases[] = {
      {"alike", {"Abba ", "SOS"}, {"Abba ", "SOS"}, true, true},
      {"case and accents", {"Björk ", "Jóga"}, {"BJORK ", "joga"}, false, true},
      {"leading The", {"The Beatles ", "Help!"}, {"Beatles ", "Help!"}, false, true},
      {"track number", {"Madonna ", "Hung Up"}, {"Madonna ", "01. Hung Up"}, false, true},
      {"joined text", {"A - B", "C"}, {"A", "B - C"}, true, true},
      // One joined text, but only the second song begins with "The".
      {"joined text split before The", {"A - The B", "C"}, {"A", "The B - C"}, true, false},
      {"other songs", {"Nirvana ", "Lithium"}, {"Nirvana ", "Lithium (Live)"}, false, false},
      {"blank keys by their texts", {" ", " "}, {"  ", ""}, false, false},
      {"blank keys alike", {" ", " "}, {" ", " "}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<GroupPerson> people = {Person("a", {{c.a}}), Person("b", {{c.b}})};
    EXPECT_EQ(GroupSongs(people, Matching::kExact).size(), c.exact ? 1u : 2u);
    EXPECT_EQ(GroupSongs(people, Matching::kLoose).size(), c.loose ? 1u : 2u);
  }
}

TEST(GroupSongs, EmptyPeopleAndNoPeople) {
  EXPECT_EQ(GroupSongs({}, Matching::kLoose).size(), 0u);
  const std::vector<GroupPerson> people = {Person("a", {{}}), Person("b", {{{"X ", "Y"}}})};
  const SongGroup group = GroupSongs(people, Matching::kExact);
  EXPECT_EQ(Shown(group, people), (std::vector<std::string>{"X /Y:b"}));
  EXPECT_EQ(group.heldBy, (std::vector<size_t>{0, 1}));
}

// Many people, lists longer than a block, texts from a few words so that
// songs repeat across people, within a list and in other spellings: the
// group must be what a plain reading of the rule gives.
TEST(GroupSongs, LargeRandomGroupAsThePlainRuleSays) {
  std::mt19937 random(5);
  const std::vector<std::string> artists = {"Abba ", "ABBA ", "The Beatles ", "Beatles ", "Björk ", "BJORK ",
                                            " ", "AC/DC ", "ACDC "};
  std::vector<std::string> songs;
  for (int i = 0; i < 400; ++i) songs.push_back((i % 3 == 0 ? "Song " : "song ") + std::to_string(i / 2));
  songs.push_back("");
  for (const Matching matching : {Matching::kExact, Matching::kLoose}) {
    std::vector<GroupPerson> people;
    for (int p = 0; p < 7; ++p) {
      std::vector<Entries> lists;
      for (int l = 0; l < 1 + p % 3; ++l)
        lists.push_back(testing::RandomEntries(random, artists, songs, p == 3 ? 0 : 1500 + 3000 * (p % 2)));
      people.push_back(Person("p" + std::to_string(p), lists));
    }
    // The plain rule: an entry's song is its key; songs in order of first
    // entries, each with its holders in order, each holder's first entry.
    std::map<std::string, size_t> songOf;
    std::vector<std::string> expected;
    std::vector<int> lastHolder;
    std::map<std::pair<size_t, size_t>, size_t> firstEntry;  // (song, person) -> position
    for (size_t p = 0; p < people.size(); ++p) {
      for (size_t i = 0; i < people[p].lists.size(); ++i) {
        const EntryView entry = people[p].lists[i];
        const std::string joined = std::string(entry.artist) + " - " + std::string(entry.song);
        std::string key = matching == Matching::kLoose ? LooseKey(entry.artist, entry.song) : "";
        key = key.empty() ? "=" + joined : "~" + key;
        auto [at, added] = songOf.try_emplace(key, expected.size());
        if (added) {
          expected.push_back(std::string(entry.artist) + "/" + std::string(entry.song) + ":");
          lastHolder.push_back(-1);
        }
        if (lastHolder[at->second] != static_cast<int>(p)) {
          if (lastHolder[at->second] >= 0) expected[at->second] += ",";
          expected[at->second] += people[p].name;
          lastHolder[at->second] = static_cast<int>(p);
          firstEntry[{at->second, p}] = i;
        }
      }
    }
    const SongGroup group = GroupSongs(people, matching);
    ASSERT_EQ(Shown(group, people), expected);
    for (size_t s = 0; s < group.size(); ++s) {
      for (size_t h = group.HoldingsBegin(s); h < group.holdingEnds[s]; ++h) {
        const SongGroup::Holding holding = group.holdings[h];
        EXPECT_EQ(holding.position, (firstEntry[{s, holding.person}]));
        EXPECT_EQ(people[holding.person].lists.ListAt(holding.position), holding.list);
      }
    }
    size_t lacked = 0;
    for (const std::string& line : expected) lacked += line.find(":p0") == std::string::npos;
    EXPECT_EQ(SongsLackedBy(group, 0).size(), lacked);
  }
}

std::string Records(const SongGroup& group, const std::vector<GroupPerson>& people, ExportFormat format,
                    std::optional<uint32_t> lacking = std::nullopt) {
  const GroupRecordTable table = GroupRecords(group, people, lacking);
  return TableExportText(format, table.columns, table.rows);
}

TEST(GroupRecords, FieldsPerPersonAndWhatOneLacks) {
  const std::vector<GroupPerson> people = {
      Person("Disk 1", {{{"The Beatles ", "Help!"}, {"Queen ", "Bohemian Rhapsody"}}}),
      Person("bob.txt", {{{"Abba ", "SOS"}, {"The Beatles ", "Help!"}}}),
      Person("Disk 1", {{{"Abba ", "S\tO\"S"}, {"Abba ", "SOS"}}}),
  };
  const SongGroup group = GroupSongs(people, Matching::kExact);
  EXPECT_EQ(Records(group, people, ExportFormat::kTsv),
            "artist\tsong\tholders\tDisk 1\tbob.txt\tDisk 1 (2)\n"
            "The Beatles\tHelp!\t2\tyes\tyes\t\n"
            "Queen\tBohemian Rhapsody\t1\tyes\t\t\n"
            "Abba\tSOS\t2\t\tyes\tyes\n"
            "Abba\tS\\tO\"S\t1\t\t\tyes\n");
  EXPECT_EQ(Records(group, people, ExportFormat::kCsv, 0),
            "artist,song,holders,from,bob.txt,Disk 1 (2)\n"
            "Abba,SOS,2,\"bob.txt, Disk 1 (2)\",yes,yes\n"
            "Abba,\"S\tO\"\"S\",1,Disk 1 (2),,yes\n");
  EXPECT_EQ(Records(group, people, ExportFormat::kJson, 1),
            "[\n"
            "{\"artist\": \"Queen\", \"song\": \"Bohemian Rhapsody\", \"holders\": 1, \"from\": \"Disk 1\", "
            "\"Disk 1\": true, \"Disk 1 (2)\": null},\n"
            "{\"artist\": \"Abba\", \"song\": \"S\\tO\\\"S\", \"holders\": 1, \"from\": \"Disk 1 (2)\", "
            "\"Disk 1\": null, \"Disk 1 (2)\": true}\n"
            "]\n");
  const SongGroup none = GroupSongs({}, Matching::kExact);
  EXPECT_EQ(Records(none, {}, ExportFormat::kJson), "[]\n");
}

// A list that tells sizes (an export of a search read back) gives each
// person's first entry's size; one that tells none, or an entry without a
// size, keeps the mark. The grid shows the sizes as every grid does and
// sorts a person's column by them.
TEST(GroupRecords, APersonsFieldHoldsTheSizeTheirListTells) {
  const auto sized = [](std::string name, Entries entries, std::vector<int64_t> bytes) {
    auto facts = std::make_shared<EntryFacts>();
    facts->bytes = std::move(bytes);
    facts->hasBytes = true;
    NamedList list{std::move(name), EntryList(entries)};
    list.facts = std::move(facts);
    return list;
  };
  std::vector<GroupPerson> people(2);
  people[0].name = "ann";
  people[0].lists = SideLists({NamedList{"disk", EntryList({{"Abba ", "SOS"}})},
                               sized("export", {{"Queen ", "Bohemian Rhapsody"}, {"Abba ", "SOS"}, {"Yes ", "Owner"}},
                                     {5242880, 3000, -1})});
  people[1].name = "bob";
  people[1].lists = SideLists({sized("bob", {{"Yes ", "Owner"}, {"Queen ", "Bohemian Rhapsody"}}, {1000, 2000})});
  const SongGroup group = GroupSongs(people, Matching::kExact);
  // Ann's SOS is first on the list that tells no size.
  EXPECT_EQ(Records(group, people, ExportFormat::kTsv),
            "artist\tsong\tholders\tann\tbob\n"
            "Abba\tSOS\t1\tyes\t\n"
            "Queen\tBohemian Rhapsody\t2\t5242880\t2000\n"
            "Yes\tOwner\t2\tyes\t1000\n");
  EXPECT_EQ(Records(group, people, ExportFormat::kJson, 1),
            "[\n{\"artist\": \"Abba\", \"song\": \"SOS\", \"holders\": 1, \"from\": \"ann\", \"ann\": true}\n]\n");

  GroupTable table;
  table.SetPeople(people, Matching::kExact);
  const auto column = [&](int col) {
    std::vector<std::string> cells;
    for (int row = 1; row + 1 < table.RowCount(); ++row) cells.emplace_back(table.Cell(col, row));
    return cells;
  };
  const std::string mark(GroupTable::kHeld);
  EXPECT_EQ(column(3), (std::vector<std::string>{mark, "5.00 Mb", mark}));
  EXPECT_EQ(column(4), (std::vector<std::string>{"", "0.00 Mb", "0.00 Mb"}));
  // The largest first, then the marks, then those who lack it.
  table.SortBy(4);
  EXPECT_EQ(column(0), (std::vector<std::string>{"Queen", "Yes", "Abba"}));
  table.SortBy(3);
  EXPECT_EQ(column(0), (std::vector<std::string>{"Queen", "Abba", "Yes"}));
  table.SortBy(3);  // the other way round, equal rows in the group's order
  EXPECT_EQ(column(0), (std::vector<std::string>{"Abba", "Yes", "Queen"}));
}

TEST(GroupRecords, DistinctNames) {
  EXPECT_EQ(DistinctNames({"a", "b", "a", "", "a (2)", "a"}),
            (std::vector<std::string>{"a", "b", "a (2)", "list", "a (2) (2)", "a (3)"}));
}

}  // namespace
}  // namespace tunevault
