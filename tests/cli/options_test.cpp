// The command line of tunevault-cli as ParseCommandLine reads it: the
// options each sub-command takes, in every form, and the reason given for
// each command line it cannot take.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace tunevault::cli {
namespace {

using Args = std::vector<std::string>;

// The reason of the usage error `args` give, or "" when they give none.
std::string Reason(const Args& args) {
  // The result needs a name here, because get_if gives a pointer into it that is read on the next
  // lines.
  const Command command = ParseCommandLine(args);
  const auto* error = std::get_if<UsageError>(&command);
  return error != nullptr ? error->reason : "";
}

// When the command line gives another kind of result, the failure is recorded with the parser's
// reason and default options come back. The test then goes on to its other checks, where std::get
// alone would throw.
template <typename Options>
Options Parsed(const Args& args) {
  const Command command = ParseCommandLine(args);
  EXPECT_TRUE(std::holds_alternative<Options>(command)) << Reason(args);
  return std::holds_alternative<Options>(command) ? std::get<Options>(command) : Options{};
}

TEST(CommandLineTest, EachMistakeGivesItsReason) {
  // Each row has one command line and the exact text of its reason. An accepted command line gives
  // "" from Reason and so fails its row. A short option is reported under its long name, as -o is
  // under --output. In a group of short flags only the unknown letter is named: "-sx" complains of
  // -x, since -s is known. The tag has 11 characters, one over the limit. A flag refuses even an
  // empty value, as in "--audio=".
  const struct {
    Args args;
    std::string reason;
  } cases[] = {
      {{}, "no command given"},
      {{"frob"}, "unknown command: frob"},
      {{"scan"}, "scan needs at least one FOLDER"},
      {{"scan", "--sort", "name", "m"}, "--sort takes artist, songname or size, not 'name'"},
      {{"scan", "m", "--sort"}, "--sort needs a value"},
      {{"scan", "--tag", "12345678901", "m"}, "--tag takes at most 10 characters"},
      {{"scan", "--bogus", "m"}, "unknown option for scan: --bogus"},
      {{"scan", "-sx", "m"}, "unknown option for scan: -x"},
      {{"scan", "--subdirs=yes", "m"}, "--subdirs takes no value"},
      {{"scan", "--audio=", "m"}, "--audio takes no value"},
      {{"scan", "--output=", "m"}, "--output needs a file name"},
      {{"scan", "m", "-o"}, "--output needs a value"},
      {{"scan", "--format", "m4", "m"}, "--format takes list, tsv, csv, json, m3u or html, not 'm4'"},
      {{"compare", "a"}, "compare needs two lists, OWN and FRIEND"},
      {{"compare", "a", "b", "c"}, "compare needs two lists, OWN and FRIEND"},
      {{"compare", "a", "b", "--own-output"}, "--own-output needs a file name"},
      {{"compare", "a", "b", "--friend="}, "--friend needs a file name"},
      {{"compare", "a", "b", "--format"}, "--format needs a value"},
      {{"compare", "a", "b", "--format", "m3u"}, "--format takes list, tsv, csv, json or html for compare, not 'm3u'"},
      {{"compare", "a", "b", "--loose=yes"}, "--loose takes no value"},
      {{"compare", "a", "b", "--subdirs"}, "unknown option for compare: --subdirs"},
      {{"compare", "a", "b", "--pairs", "p"}, "--pairs needs --loose: only a loose compare pairs loosely"},
      {{"compare", "a", "b", "-l", "--pairs", "-", "--own-output", "-"},
       "only one of --own-output, --friend-output, --pairs and --better can be - (standard output)"},
      {{"find", "x"}, "find needs a TEXT and at least one LIST"},
      {{"find", "x", "l", "--format", "list"}, "--format takes tsv, csv, json or html, not 'list'"},
      {{"find", "x", "l", "--format"}, "--format needs a value"},
      {{"find", "x", "l", "-l"}, "unknown option for find: -l"},
      {{"doubles"}, "doubles needs at least one LIST"},
      {{"doubles", "l", "--format=m3u"}, "--format takes tsv, csv, json or html, not 'm3u'"},
      {{"doubles", "-lx", "l"}, "unknown option for doubles: -x"},
  };
  // The arguments are printed on failure, since a reason alone would not tell which row it came
  // from: several rows share one.
  for (const auto& [args, reason] : cases) EXPECT_EQ(Reason(args), reason) << testing::PrintToString(args);
}

TEST(CommandLineTest, ScanTakesItsOptionsInEveryForm) {
  // The least a scan can be given: all flags off, sorting by column 0, and output and format unset
  // rather than set to some default value.
  const ScanOptions plain = Parsed<ScanOptions>({"scan", "m"});
  EXPECT_FALSE(plain.subdirs || plain.inverted || plain.namesFromTags || plain.allAudio);
  EXPECT_EQ(plain.sortColumn, 0);
  EXPECT_FALSE(plain.output || plain.format);

  // Flags grouped with a short option's value, options between operands,
  // the last value of a repeated option, "--" before a folder named as an
  // option.
  const ScanOptions all = Parsed<ScanOptions>({"scan", "-soout.txt", "m", "--inverted", "--tags", "--audio", "--sort",
                                               "artist", "--sort=size", "-tDisk", "--format=csv", "--", "--n"});
  // "-soout.txt" reads as -s and then -o with the rest, "out.txt", as its value. Of the two --sort
  // values the later, size, counts and gives column 2. After "--" the word "--n" is a folder, and
  // folders keep the order they were given in.
  EXPECT_TRUE(all.subdirs && all.inverted && all.namesFromTags && all.allAudio);
  EXPECT_EQ(all.sortColumn, 2);
  EXPECT_EQ(all.tag, "Disk");
  EXPECT_EQ(all.output, "out.txt");
  EXPECT_EQ(all.format, ExportFormat::kCsv);
  EXPECT_EQ(all.folders, (Args{"m", "--n"}));

  EXPECT_EQ(Parsed<ScanOptions>({"scan", "--sort", "songname", "m"}).sortColumn, 1);
  // "-" is standard output, and "list" the song list form.
  const ScanOptions back = Parsed<ScanOptions>({"scan", "-o", "x", "--output", "-", "--format", "json", "--format",
                                                "list", "m"});
  // Both options were first given a real value, x and json, so this shows that a later "-" or
  // "list" clears the earlier value and is not merely passed over.
  EXPECT_FALSE(back.output || back.format);
}

TEST(CommandLineTest, CompareFindAndDoublesTakeTheirOptions) {
  // The --own and --friend lists are mixed with the two operands on purpose. OWN and FRIEND must
  // still be a and b, though o2 comes before them, and the added lists gather in order, o2 and
  // then o3.
  const CompareOptions compare =
      Parsed<CompareOptions>({"compare", "--own", "o2", "a", "-l", "b", "--friend=f2", "--own=o3", "--own-output=-",
                              "--friend-output", "fo", "--pairs", "p", "--format", "tsv"});
  EXPECT_EQ(compare.own, "a");
  EXPECT_EQ(compare.friends, "b");
  EXPECT_EQ(compare.moreOwn, (Args{"o2", "o3"}));
  EXPECT_EQ(compare.moreFriends, (Args{"f2"}));
  EXPECT_TRUE(compare.loose);
  // Unlike the output of a scan, "-" is kept here as it was given.
  EXPECT_EQ(compare.ownOutput, "-");
  EXPECT_EQ(compare.friendOutput, "fo");
  EXPECT_EQ(compare.pairs, "p");
  EXPECT_EQ(compare.format, ExportFormat::kTsv);

  // The first operand is the text to look for and the rest are lists, even with an option in front
  // of them.
  const FindOptions find = Parsed<FindOptions>({"find", "--format=json", "text", "l1", "l2"});
  EXPECT_EQ(find.text, "text");
  EXPECT_EQ(find.lists, (Args{"l1", "l2"}));
  EXPECT_EQ(find.format, ExportFormat::kJson);

  const DoublesOptions doubles = Parsed<DoublesOptions>({"doubles", "l1", "-l", "--format", "csv"});
  EXPECT_EQ(doubles.lists, (Args{"l1"}));
  EXPECT_TRUE(doubles.loose);
  EXPECT_EQ(doubles.format, ExportFormat::kCsv);
  // With no --format, doubles has tsv already set, where a scan leaves its format unset.
  EXPECT_EQ(Parsed<DoublesOptions>({"doubles", "l1"}).format, ExportFormat::kTsv);
}

}  // namespace
}  // namespace tunevault::cli
