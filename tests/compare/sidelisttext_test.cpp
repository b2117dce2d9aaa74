// A side of several lists saved as one plain list: each line carries its
// list's tag, and the list opens again as those lists; a side of one list,
// and a side whose lists give no tags, is written as it always was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "compare/sidelisttext.h"
#include "compare/readsidelists.h"
#include "compare/sidelists.h"
#include "listfile/songlist.h"
#include "tests/compare/sidefixtures.h"
#include "tests/filebytes.h"

namespace tunevault {
namespace {

using Entries = std::vector<SongEntry>;

using testing::Listed;
// Lists read with a width line of 12.
SideLists Side(std::vector<std::pair<std::string, Entries>> lists, int32_t width = 12) {
  return testing::Side(std::move(lists), width);
}
using testing::TempFolder;

// Saved and read back, each entry keeps its list's tag.
TEST(SideListText, EachEntryOpensAgainWithItsOwnList) {
  struct Case {
    const char* name;
    SideLists side;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"tags of different lengths, texts of every kind",
       Side({{"Cd1", {{"Abba ", "SOS"}, {"Björk ", "Jóga"}, {"Empty ", ""}}},
             {"Disk 2", {{"Queen ", "Bohemian Rhapsody"}, {"Yes ", "Mix  Live"}}}}),
       {"Abba /SOS@Cd1", "Björk /Jóga@Cd1", "Empty /@Cd1", "Queen /Bohemian Rhapsody@Disk 2", "Yes /Mix  Live@Disk 2"}},
      {"tags of one length",
       Side({{"Disk1", {{"Abba ", "SOS"}}}, {"Disk2", {{"Abba ", "SOS"}, {"Doors ", "Riders"}}}}),
       {"Abba /SOS@Disk1", "Abba /SOS@Disk2", "Doors /Riders@Disk2"}},
      {"three lists, one of them empty",
       Side({{"a.txt", {{"Abba ", "SOS"}}}, {"b.txt", {}}, {"c.txt", {{"Yes ", "Owner"}}}}),
       {"Abba /SOS@a.txt", "Yes /Owner@c.txt"}},
      {"only one list's entries left: the file's one tag",
       Side({{"Cd1", {}}, {"Cd2", {{"Abba ", "SOS"}, {"Yes ", "Owner"}}}}), {"Abba /SOS@Cd2", "Yes /Owner@Cd2"}},
      {"names longer than a tag are cut to one",
       Side({{"collection of mine.txt", {{"Abba ", "SOS"}}}, {" Disk 2 ", {{"Yes ", "Owner"}}}}),
       {"Abba /SOS@collection", "Yes /Owner@Disk 2"}},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / "saved.txt";
    ASSERT_TRUE(WriteSideList(path, c.side, c.side.Width()).ok());
    EXPECT_EQ(ReadWholeFile(path), SideListText(c.side, c.side.Width()));
    SideLists read;
    std::string failed;
    ASSERT_TRUE(ReadSideLists({path}, read, failed).ok());
    EXPECT_EQ(Listed(read), c.expected);
  }
}

// The tag stands two spaces past the longest line, after the compare
// window's form of each line.
TEST(SideListText, TheTagsStandInOneColumnAfterTheCompareForm) {
  const SideLists side = Side({{"Cd1", {{"Abba ", "SOS"}}}, {"Disk 2", {{"Queen ", "Bohemian Rhapsody"}}}}, 6);
  const std::string plain = CompareListText(side.Union(), 6);
  const std::string tagged = SideListText(side, 6);
  const std::string footer = "\r\n\r\n" + plain.substr(plain.find("** List"));
  EXPECT_EQ(tagged, "Abba            SOS                Cd1\r\n"
                    "Queen           Bohemian Rhapsody  Disk 2\r\n" +
                        footer);
}

// A side of one list, and one whose lists give no tags or whose texts
// are too long for the columns, writes the compare window's form as it is.
TEST(SideListText, WithoutTagsTheBytesStayAsTheyWere) {
  const std::string tooLong(300, 's');
  const SideLists sides[] = {
      Side({{"Cd1", {{"Abba ", "SOS"}, {"Yes ", "Owner"}}}}),
      Side({{"Cd1", {}}}),
      Side({{"Cd1", {{"Abba ", "SOS"}}}, {"   ", {{"Yes ", "Owner"}}}}),
      Side({{"Cd1", {{"Abba ", "SOS"}}}, {"line\nbreak", {{"Yes ", "Owner"}}}}),
      Side({{"Cd1", {{"Abba ", "SOS"}}}, {"Cd2", {{"Yes ", tooLong}}}}),
  };
  TempFolder folder;
  for (const SideLists& side : sides) {
    const std::string expected = CompareListText(side.Union(), side.Width());
    EXPECT_EQ(SideListText(side, side.Width()), expected);
    ASSERT_TRUE(WriteSideList(folder / "saved.txt", side, side.Width()).ok());
    EXPECT_EQ(ReadWholeFile(folder / "saved.txt"), expected);
  }
}

}  // namespace
}  // namespace tunevault
