// The loose compare: which spellings pair and which stay apart, the order in
// which pairs are found, and the counts a compare reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "compare/comparelists.h"
#include "compare/comparesummary.h"
#include "compare/loosepairs.h"
#include "compare/sidelists.h"
#include "tests/compare/literal_compare.h"
#include "tests/compare/songentries.h"
#include "text/loosekey.h"

namespace tunevault {
namespace {

using List = std::vector<SongEntry>;

// One row of the two tables below. Both tests that use the tables compare the key of a with the
// key of b, so it makes no difference which spelling stands first.
struct SpellingCase {
  // Goes into SCOPED_TRACE, so a failing row is named in the output. The loops run over the whole
  // table inside one test, and without this text a failure would show two keys but not the rule
  // they belong to.
  const char* why;
  SongEntry a;
  SongEntry b;
};

// Entries as they come from file names, tags or lists: the artist with the
// space before " - ", the song with the space after it.
const SpellingCase kPair[] = {
    {"letter case", {"Beyonce ", " Halo"}, {"BEYONCE ", " HALO"}},
    {"an accent left out", {"Beyonc\xC3\xA9 ", " Halo"}, {"Beyonce ", " Halo"}},
    {"accents and case", {"Bj\xC3\xB6rk ", " J\xC3\xB3ga"}, {"BJORK ", " JOGA"}},
    {"capital accented letters", {"BJ\xC3\x96RK ", " Army of Me"}, {"bjork ", " army of me"}},
    {"a decomposed accent", {"Beyonce\xCC\x81 ", " Halo"}, {"Beyonc\xC3\xA9 ", " Halo"}},
    {"Greek accents and case", {"\xCE\x86\xCE\xBB\xCE\xBA\xCE\xB7\xCF\x83\xCF\x84\xCE\xB9\xCF\x82 ", " 1"},
     {"\xCE\xB1\xCE\xBB\xCE\xBA\xCE\xB7\xCF\x83\xCF\x84\xCE\xB9\xCF\x82 ", " 1"}},
    {"Cyrillic yo and ye", {"\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 ", " 2"}, {"\xD0\xB5\xD0\xBB\xD0\xBA\xD0\xB0 ", " 2"}},
    {"a leading The", {"The Beatles ", " Help"}, {"Beatles ", " Help"}},
    {"a leading the in another case", {"THE CURE ", " Lullaby"}, {"Cure ", " Lullaby"}},
    {"& against and", {"Simon & Garfunkel ", " The Boxer"}, {"Simon and Garfunkel ", " The Boxer"}},
    {"& without spaces", {"Simon&Garfunkel ", " The Boxer"}, {"simon and garfunkel ", " the boxer"}},
    {"+ against and", {"Florence + The Machine ", " Dog Days"}, {"Florence and the Machine ", " Dog Days"}},
    {"punctuation", {"Guns N' Roses ", " Sweet Child O' Mine"}, {"Guns N Roses ", " Sweet Child O Mine!"}},
    {"slash and dots", {"AC/DC ", " Back in Black..."}, {"AC DC ", " Back In Black"}},
    {"typographic apostrophe", {"Don\xE2\x80\x99t ", " Stop"}, {"Don't ", " Stop"}},
    {"spacing", {"Daft  Punk   ", "  One More  Time "}, {"Daft Punk ", " One More Time"}},
    {".MP3 against .mp3 without \" - \"", {"Yesterday.mp3", ""}, {"Yesterday.MP3", ""}},
    {"no \" - \" against an artist and song", {"Abba SOS.mp3", ""}, {"Abba ", " SOS"}},
    {"Windows-1252 against UTF-8", {"Beyonc\xE9 ", " Halo"}, {"Beyonc\xC3\xA9 ", " Halo"}},
    {"Windows-1252 umlaut against none", {"Mot\xF6rhead ", " Ace of Spades"}, {"Motorhead ", " Ace Of Spades"}},
    {"Windows-1252's own letters", {"\x8Akoda ", " \x9Eluta"}, {"Skoda ", " Zluta"}},
    {"a ligature", {"\xEF\xAC\x81nal ", " \xEF\xAC\x82ight"}, {"Final ", " Flight"}},
    {"sharp s", {"Stra\xC3\x9F" "e ", " 1"}, {"STRASSE ", " 1"}},
    {"full-width letters", {"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA2\xEF\xBC\xA1 ", " SOS"}, {"Abba ", " SOS"}},
    {"half-width katakana", {"\xEF\xBE\x8B\xEF\xBE\x9F\xEF\xBD\xB1\xEF\xBE\x89 ", " 1"},
     {"\xE3\x83\x94\xE3\x82\xA2\xE3\x83\x8E ", " 1"}},
    {"a soft hyphen", {"Beyon\xC2\xAD" "ce ", " Halo"}, {"Beyonce ", " Halo"}},
    {"a name without letters, spaced differently", {"!!! ", " Heart of Hearts"}, {"!!!", "Heart of Hearts"}},
    {"the split moved", {"A - B", "C"}, {"A", "B - C"}},
    {"letters run together", {"T.N.T. ", " 1"}, {"TNT ", " 1"}},
    // Marks inside words, and the spaces between words.
    {"an apostrophe inside a word", {"Band ", " Can't Stop"}, {"Band ", " Cant Stop"}},
    {"a curly apostrophe inside a word", {"Band ", " Can\xE2\x80\x99" "t Stop"}, {"Band ", " Cant Stop"}},
    {"a modifier letter apostrophe", {"Band ", " Can\xCA\xBC" "t Stop"}, {"Band ", " Cant Stop"}},
    {"an apostrophe before s", {"Tom's Diner ", " 1"}, {"Toms Diner ", " 1"}},
    {"an apostrophe in a name", {"Sinead O'Brien ", " 1"}, {"Sinead OBrien ", " 1"}},
    {"dots of an acronym", {"P.I.L. ", " Rise"}, {"PIL ", " Rise"}},
    {"a dot after a title", {"Mr. Big ", " 1"}, {"Mr Big ", " 1"}},
    {"a slash against none", {"AC/DC ", " Thunderstruck"}, {"ACDC ", " Thunderstruck"}},
    {"a slash against a space", {"AC/DC ", " Thunderstruck"}, {"AC DC ", " Thunderstruck"}},
    {"a space against none", {"AC DC ", " Thunderstruck"}, {"ACDC ", " Thunderstruck"}},
    {"a hyphen against a space", {"Run-DMC ", " Walk This Way"}, {"Run DMC ", " Walk This Way"}},
    {"a hyphen against none", {"Run-DMC ", " Walk This Way"}, {"RunDMC ", " Walk This Way"}},
    {"a hyphen between digits", {"Band ", " 1-2-3"}, {"Band ", " 123"}},
    {"a hyphen of Unicode", {"Run\xE2\x80\x90" "DMC ", " 1"}, {"Run-DMC ", " 1"}},
    // Latin letters that do not decompose.
    {"ae", {"\xC3\x86ther ", " 1"}, {"Aether ", " 1"}},
    {"oe", {"\xC5\x92uvre ", " 1"}, {"Oeuvre ", " 1"}},
    {"o with a stroke", {"Bj\xC3\xB8rn ", " S\xC3\xB8rensen"}, {"Bjorn ", " Sorensen"}},
    {"capital O with a stroke", {"\xC3\x98resund ", " 1"}, {"Oresund ", " 1"}},
    {"l with a stroke", {"Wis\xC5\x82" "awa ", " 1"}, {"Wislawa ", " 1"}},
    {"d with a stroke", {"\xC4\x90or\xC4\x91" "e ", " 1"}, {"Dorde ", " 1"}},
    {"eth", {"Gu\xC3\xB0r\xC3\xBAn ", " 1"}, {"Gudrun ", " 1"}},
    {"thorn", {"\xC3\x9Eorn ", " 1"}, {"Thorn ", " 1"}},
    {"dotless i", {"Tark\xC4\xB1 ", " 1"}, {"Tarki ", " 1"}},
    {"a Windows-1252 o with a stroke", {"Bj\xF8rn ", " 1"}, {"Bjorn ", " 1"}},
    {"o with a stroke and an accent", {"\xC7\xBF ", " 1"}, {"o ", " 1"}},
    // Featured artists.
    {"feat. in the artist", {"Artist feat. Guest ", " Song"}, {"Artist ", " Song"}},
    {"feat. in brackets in the song", {"Artist ", " Song (feat. Guest)"}, {"Artist ", " Song"}},
    {"ft. in the artist", {"Artist ft. Guest ", " Song"}, {"Artist ", " Song"}},
    {"featuring in the artist and ft. in square brackets",
     {"Artist featuring Guest ", " Song [ft. Guest]"}, {"Artist ", " Song"}},
    {"feat in the artist against feat. in the song", {"Artist feat Guest ", " Song"}, {"Artist ", " Song (feat. Guest)"}},
    {"FEAT. in capitals", {"ARTIST FEAT. GUEST ", " SONG"}, {"Artist ", " Song"}},
    {"ft. without brackets in the song", {"Artist ", " Song ft. Guest & Other"}, {"Artist ", " Song"}},
    {"a credit inside a bracket that holds more", {"Artist ", " Song (Remix feat. Guest)"}, {"Artist ", " Song (Remix)"}},
    {"a credit before a version", {"Artist ", " Song ft. Guest (Live)"}, {"Artist ", " Song (Live)"}},
    {"a credit of two names", {"Artist feat. Guest One & Guest Two ", " Song"}, {"Artist ", " Song"}},
    // Articles.
    {"a leading The in the song", {"Band ", " The End"}, {"Band ", " End"}},
    {"The in the song and the artist", {"The Doors ", " The End"}, {"Doors ", " End"}},
    {"Beatles, The", {"Beatles, The ", " Help"}, {"The Beatles ", " Help"}},
    {"Beatles, The against Beatles", {"Beatles,The ", " Help"}, {"Beatles ", " Help"}},
    // Track numbers.
    {"a track number and a dash in the song", {"Band ", " 01 - Intro"}, {"Band ", " Intro"}},
    {"a track number and a dot", {"Band ", " 02. Second Song"}, {"Band ", " Second Song"}},
    {"a track number and a dot without a space", {"Band ", " 02.Second Song"}, {"Band ", " Second Song"}},
    {"a track number and an underscore", {"Band ", " 3_Third Song"}, {"Band ", " Third Song"}},
    {"a track number and a bracket", {"Band ", " 12) Twelfth Song"}, {"Band ", " Twelfth Song"}},
    {"a track number of three digits", {"Band ", " 104 - Song"}, {"Band ", " Song"}},
    {"a track number before the artist", {"05. Artist Name ", " Song"}, {"Artist Name ", " Song"}},
    {"a file name of a track number and a song", {"01 ", " Intro"}, {"Intro.mp3", ""}},
    {"a track number before a leading The", {"Band ", " 07 - The End"}, {"Band ", " End"}},
    // A file name of a track number, an artist and a song: numbers of any
    // width, and the artist's own rules once the number is set aside.
    {"track 01 of a compilation", {"01 ", " Madonna - Hung Up"}, {"Madonna ", " Hung Up"}},
    {"track 10 of a compilation", {"10 ", " Madonna - Hung Up"}, {"Madonna ", " Hung Up"}},
    {"track 7 of a compilation", {"7 ", " Madonna - Hung Up"}, {"Madonna ", " Hung Up"}},
    {"track 112 of a compilation", {"112 ", " Madonna - Hung Up"}, {"Madonna ", " Hung Up"}},
    {"a track number against another", {"15 ", " Madonna - Hung Up"}, {"03 ", " Madonna - Hung Up"}},
    {"a track number before a song that holds a dash", {"12 ", " Abba - SOS - Live"}, {"Abba ", " SOS - Live"}},
    {"a track number before Beatles, The", {"10 ", " Beatles, The - Help"}, {"The Beatles ", " Help"}},
    {"a track number before a featured artist", {"10 ", " A feat. B - Song"}, {"A ", " Song"}},
    {"a disc and a track number", {"1 ", " 05 - Madonna - Hung Up"}, {"Madonna ", " Hung Up"}},
    // Audio files' extensions.
    {".flac against .mp3", {"Song.flac", ""}, {"Song.mp3", ""}},
    {".FLAC against none", {"Artist Song.FLAC", ""}, {"Artist ", " Song"}},
    {".m4a against .Mp3", {"Song.m4a", ""}, {"Song.Mp3", ""}},
    {"every extension", {"Song.ogg", ""}, {"Song.opus", ""}},
    {".aiff against .wav", {"Song.aiff", ""}, {"Song.WAV", ""}},
    {".wv, .ape and .mpc", {"Song.wv", ""}, {"Song.ape", ""}},
    {".mpc, .aif, .oga, .aac, .wma", {"Song.mpc", ""}, {"Song.wma", ""}},
    {"a respelling of each kind at once",
     {"Beatles, The feat. Billy Preston ", " 03. Get Back (feat. Billy Preston)"}, {"THE BEATLES ", " Get Back"}},
};

// Rows whose keys must differ. Several guard the space kept between two numbers: "Band 1 " with "
// 12 Song" makes "band1 12song" and "Band 11 " with " 2 Song" makes "band11 2song", while with no
// space both would read "band112song". Others sit just beside a rule, such as a number of four
// digits, which is not dropped as a track number. A new rule for dropping words should get a row
// here as well as one in kPair.
const SpellingCase kApart[] = {
    {"a live version", {"Nirvana ", " Lithium"}, {"Nirvana ", " Lithium (Live)"}},
    {"another song of the artist", {"Abba ", " SOS"}, {"Abba ", " Waterloo"}},
    {"another track number", {"Band ", " Track 1"}, {"Band ", " Track 11"}},
    {"names without letters", {"!!! ", " Heart of Hearts"}, {"??? ", " Heart of Hearts"}},
    {"a name without letters against none", {"!!! ", " Heart of Hearts"}, {"", " Heart of Hearts"}},
    {"katakana pi and hi", {"\xE3\x83\x94\xE3\x82\xA2\xE3\x83\x8E ", " 1"}, {"\xE3\x83\x92\xE3\x82\xA2\xE3\x83\x8E ", " 1"}},
    {"hiragana ga and ka", {"\xE3\x81\x8C ", " 1"}, {"\xE3\x81\x8B ", " 1"}},
    {"other kanji", {"\xE6\x9D\xB1\xE4\xBA\xAC ", " 1"}, {"\xE4\xBA\xAC\xE9\x83\xBD ", " 1"}},
    {"Devanagari vowel sign", {"\xE0\xA4\x95\xE0\xA4\xBF ", " 1"}, {"\xE0\xA4\x95 ", " 1"}},
    {"Hangul syllables", {"\xED\x95\x9C ", " 1"}, {"\xEC\x95\x88 ", " 1"}},
    {"a song called mp3", {"Band ", " mp3"}, {"Band ", ""}},
    {"The The against The", {"The The ", " Uncertain Smile"}, {"The ", " Uncertain Smile"}},
    // Versions, in brackets or after the title.
    {"a live version in brackets", {"Band ", " Song"}, {"Band ", " Song (Live)"}},
    {"a remix", {"Band ", " Song"}, {"Band ", " Song (Remix)"}},
    {"an acoustic version", {"Band ", " Song"}, {"Band ", " Song (Acoustic)"}},
    {"a demo", {"Band ", " Song"}, {"Band ", " Song [Demo]"}},
    {"an instrumental", {"Band ", " Song"}, {"Band ", " Song (Instrumental)"}},
    {"an extended mix", {"Band ", " Song"}, {"Band ", " Song (Extended Mix)"}},
    {"a radio edit", {"Band ", " Song"}, {"Band ", " Song (Radio Edit)"}},
    {"a live version after the title", {"Band ", " Song"}, {"Band ", " Song - Live"}},
    {"a version after a credit", {"Band ", " Song (feat. Guest)"}, {"Band ", " Song (feat. Guest) (Live)"}},
    {"a version after a credit without brackets", {"Band ", " Song ft. Guest"}, {"Band ", " Song ft. Guest (Live)"}},
    // Numbers.
    {"part 1 and part 2", {"Band ", " Song Part 1"}, {"Band ", " Song Part 2"}},
    {"track 2 and track", {"Band ", " Track 2"}, {"Band ", " Track"}},
    {"numbers that differ", {"Band ", " 99 Luftballons"}, {"Band ", " 98 Luftballons"}},
    {"two numbers against one", {"Band ", " Track 1 1"}, {"Band ", " Track 11"}},
    {"two numbers split differently", {"Band 1 ", " 12 Song"}, {"Band 11 ", " 2 Song"}},
    {"a number and a word kept", {"Madonna ", " 4 Minutes"}, {"Madonna ", " Minutes"}},
    {"a number before a space and a word", {"Band ", " 12 Bar Blues"}, {"Band ", " Bar Blues"}},
    {"a year", {"Smashing Pumpkins ", " 1979"}, {"Smashing Pumpkins ", " 79"}},
    {"a title of numbers and a word", {"Spice Girls ", " 2 Become 1"}, {"Spice Girls ", " Become 1"}},
    {"a number without a word after it", {"Band ", " 01 - "}, {"Band ", ""}},
    {"a decimal number", {"Band ", " 2.5 Degrees"}, {"Band ", " 5 Degrees"}},
    {"track numbers of bands named by numbers", {"311 ", " Amber"}, {"112 ", " Amber"}},
    {"a band named by a number and its song", {"311 ", " Amber"}, {"Band ", " Amber"}},
    {"a number of four digits before an artist and song", {"1979 ", " Madonna - Hung Up"}, {"Madonna ", " Hung Up"}},
    {"a band named by a number and another band", {"311 ", " Amber"}, {"Amber.mp3", ""}},
    {"a number of four digits", {"Band ", " 1979 - Song"}, {"Band ", " Song"}},
    // Names.
    {"names one letter apart", {"Abba ", " SOS"}, {"Abba ", " SOD"}},
    {"artists one letter apart", {"Beatles ", " Help"}, {"Beadles ", " Help"}},
    {"a title that is the start of another", {"Beatles ", " Hello"}, {"Beatles ", " Hello Goodbye"}},
    {"the same title by other artists", {"Adele ", " Hello"}, {"Lionel Richie ", " Hello"}},
    {"the same title by an artist and no one", {"Adele ", " Hello"}, {"", " Hello"}},
    {"caseless names one letter apart", {"\xE6\x9D\xB1\xE4\xBA\xAC ", " 1"}, {"\xE6\x9D\xB1\xE4\xBA\xAB ", " 1"}},
    {"Hangul names that differ", {"\xED\x95\x9C\xEA\xB8\x80 ", " 1"}, {"\xED\x95\x9C ", " 1"}},
    {"Arabic names that differ", {"\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF ", " 1"}, {"\xD9\x85\xD8\xAD\xD9\x85\xD9\x88\xD8\xAF ", " 1"}},
    {"Hebrew names that differ", {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ", " 1"}, {"\xD7\xA9\xD7\x9C\xD7\x9D ", " 1"}},
    // What looks like a rule and is not.
    {"a band named Little Feat", {"Little Feat ", " Willin"}, {"Little ", " Willin"}},
    {"feat at the start of a song", {"Band ", " Feat Of Strength"}, {"Band ", " Strength"}},
    {"a word that begins with feat", {"Band ", " Feature Song"}, {"Band ", " Song"}},
    {"a song called The", {"Band ", " The"}, {"Band ", ""}},
    {"The in the middle of the artist", {"Florence The Machine ", " 1"}, {"Florence Machine ", " 1"}},
    {"The-Dream", {"The-Dream ", " Shawty"}, {"Dream ", " Shawty"}},
    {"Beatles The without a comma", {"Beatles The ", " Help"}, {"Beatles ", " Help"}},
    {"a last word ape that is no extension", {"Monkey Ape", ""}, {"Monkey", ""}},
    {"an extension inside the song", {"Band ", " Song.flac"}, {"Band ", " Song"}},
};

// Checks rows against each other and not against a fixed key text, so it still passes when a rule
// changes both spellings alike. The exact form of a key is pinned in IsTheWordsInOrder.
TEST(LooseKey, SpellingsThatPair) {
  for (const SpellingCase& c : kPair) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(LooseKey(c.a.artist, c.a.song), LooseKey(c.b.artist, c.b.song));
    // Two empty keys are equal too, so the line above would pass for a row whose texts were folded
    // away to nothing. Such a row would prove no pairing, since an empty key holds nothing in a
    // compare. Testing a is enough, as b has just been compared with it.
    EXPECT_FALSE(LooseKey(c.a.artist, c.a.song).empty());
  }
}

// An empty key is allowed on one side of a row here, but not on both, since two empty keys are
// equal and the row would fail.
TEST(LooseKey, SpellingsThatStayApart) {
  for (const SpellingCase& c : kApart) {
    SCOPED_TRACE(c.why);
    EXPECT_NE(LooseKey(c.a.artist, c.a.song), LooseKey(c.b.artist, c.b.song));
  }
}

// The shortcut for ASCII texts makes the keys the Unicode steps make, and
// the key is the same however it is asked for.
TEST(LooseKey, TheShortcutForAsciiAgreesWithUnicode) {
  // Pointers to the rows of both tables, which lets one loop run over them without copying. The
  // tables have static storage, so the pointers stay valid for the whole test.
  std::vector<const SpellingCase*> cases;
  for (const SpellingCase& c : kPair) cases.push_back(&c);
  for (const SpellingCase& c : kApart) cases.push_back(&c);
  {
    for (const SpellingCase* one : cases) {
      const SpellingCase& c = *one;
      // Each spelling is checked by itself, since a row may hold an ASCII text on one side and
      // accented bytes on the other.
      for (const SongEntry* e : {&c.a, &c.b}) {
        SCOPED_TRACE(c.why);
        const std::string key = LooseKey(e->artist, e->song);
        EXPECT_EQ(LooseKeyThroughUnicode(e->artist, e->song), key);
        // Starting from a string that is not empty shows that the append keeps what is there and
        // adds just the key after it. With an empty start, a function that overwrote its target
        // would pass as well.
        std::string appended = "x";
        AppendLooseKey(e->artist, e->song, appended);
        EXPECT_EQ(appended, "x" + key);
      }
    }
  }
}

// Pins the key text itself, which the two tables cannot do because they compare one key with
// another. The words of artist and song run together in lower case with no mark where the artist
// ends, which is why a split that moved between the two still pairs.
TEST(LooseKey, IsTheWordsInOrder) {
  EXPECT_EQ(LooseKey("The Beatles ", " Help!"), "beatleshelp");
  EXPECT_EQ(LooseKey("Simon & Garfunkel ", " Mrs. Robinson"), "simonandgarfunkelmrsrobinson");
  EXPECT_EQ(LooseKey("Yesterday.MP3", ""), "yesterday");
  // A lone "the" or "mp3" is all there is, and stays.
  EXPECT_EQ(LooseKey("The", ""), "the");
  EXPECT_EQ(LooseKey("mp3", ""), "mp3");
  // Two rules meet here: the extension goes, and the "The" that is left is then the whole name and
  // stays. Were it dropped as a leading article, the key would be empty and the entry could pair
  // by its exact text alone.
  EXPECT_EQ(LooseKey("The.mp3", ""), "the");
  // The article goes from the song as well when a word follows it; in the next line nothing
  // follows, so it stays.
  EXPECT_EQ(LooseKey("Band ", " The End"), "bandend");
  EXPECT_EQ(LooseKey("Band ", " The"), "bandthe");
  // Blank texts give the empty key, and the compare must never treat that as a key two entries
  // share. Otherwise all blank entries would pair with each other whatever their exact texts.
  EXPECT_EQ(LooseKey("", ""), "");
  EXPECT_EQ(LooseKey("  ", " "), "");
  // Only between two numbers does a space count.
  EXPECT_EQ(LooseKey("Blink 182 ", " 1 2 3"), "blink182 1 2 3");
  // The space is kept across the border of artist and song too: the artist ends in 1 and the song
  // starts with 2, so the key is "band1 2" and cannot be mistaken for that of a song called 12.
  EXPECT_EQ(LooseKey("Band 1 ", " 2"), "band1 2");
  // A dot between digits leaves no space behind, unlike a real space: "1.2" becomes "12" where "1
  // 2" would stay "1 2".
  EXPECT_EQ(LooseKey("Band ", " 1.2"), "band12");
}

// Works on a single text, so what LooseKey does to entries must not show: the leading "The", the
// "feat" and the "01" all stay, and so do the spaces between words. A mark inside a word turns
// into a space here, as in "ac dc" and "can t", whereas the key of AC/DC equals that of ACDC.
TEST(LooseFold, FoldsOneTextWithoutTheRulesOfEntries) {
  EXPECT_EQ(LooseFold("Beyonc\xC3\xA9 Knowles"), "beyonce knowles");
  EXPECT_EQ(LooseFold("AC/DC"), "ac dc");
  EXPECT_EQ(LooseFold("The Beatles feat. 01"), "the beatles feat 01");
  EXPECT_EQ(LooseFold("S\xF8ren \xC3\x86ther"), "soren aether");
  EXPECT_EQ(LooseFold("Can\xE2\x80\x99t"), "can t");
  // A text without letters or digits keeps its marks, with the byte 0xFF in front. That byte
  // occurs nowhere in UTF-8, so the result cannot equal the fold of a name made of words.
  EXPECT_EQ(LooseFold(" !!! "), "\xFF!!!");
  EXPECT_EQ(LooseFold(""), "");
  // Folding a fold must change nothing, so a caller may fold a text that has been folded before.
  // The samples cover an accent, a space between two numbers, katakana, an ampersand, and a letter
  // that needs both its stroke and its accent taken off.
  for (const char* text : {"Beyonc\xC3\xA9 Knowles", "Track 1 1", "\xE3\x83\x94\xE3\x82\xA2", "\xC7\xBF", "A & B"})
    EXPECT_EQ(LooseFold(LooseFold(text)), LooseFold(text)) << text;
}

TEST(LooseKey, ReadsAnyBytes) {
  // Every single byte, and every pair of bytes, makes some key without
  // failing; bytes that are not UTF-8 read as Windows-1252.
  for (int a = 0; a < 256; ++a) {
    // Built from a length and a character, so that byte 0 gives a string of one byte; read as a C
    // string it would be empty and that value would go untested.
    const std::string one(1, static_cast<char>(a));
    // The key is thrown away: what is tested is that the call returns for such input, since an
    // exception would fail the test.
    LooseKey(one, one);
    // The second byte is a sample, taken from 0x80 to 0xFE in steps of 7. That makes 19 values for
    // each first byte, or 256 x 19 = 4864 pairs in all, with a valid UTF-8 sequence of two bytes
    // among them as well as broken ones.
    for (int b = 0x80; b < 256; b += 7) LooseKey(one + static_cast<char>(b), "x");
  }
  // An overlong '/' reads as two Windows-1252 characters, A grave and a macron.
  EXPECT_EQ(LooseKey("\xC0\xAF", ""), "a");
  // In UTF-8 the byte E9 opens a sequence of three bytes, but here the text ends after it. So the
  // text is not UTF-8, the byte is read as the Windows-1252 e with an acute accent, and the accent
  // is then folded away.
  EXPECT_EQ(LooseKey("caf\xE9", ""), "cafe");
}

// One compare with its expected result. The paired counts are not written down, because the test
// derives them from the sizes of the lists given and the lists left.
struct CompareCase {
  const char* name;
  List own;
  List friends;
  List ownLeft;
  List friendLeft;
  // Counts the own entries that went by key alone. An entry that also has an exact partner is not
  // counted here, even if others share its key.
  size_t ownLoosely;
  size_t friendLoosely;
};

// In the first case the own Abba / SOS goes exactly, while ABBA / SOS has no equal text on the
// other side and goes by the key "abbasos". That makes ownLoosely 1, and friendLoosely 0 because
// the one friend entry has an exact partner. Both own entries go although the friend holds just
// one, which is the difference between sets and pairing one for one.
TEST(LooseCompare, TakesWhatTheOtherSideHoldsInAnySpelling) {
  // In the case of texts split otherwise, the own entry joins to the same text as the first friend
  // entry, so both go exactly. The own key drops everything from "feat." to the end of the artist
  // and is that of A / D, which takes the second friend entry loosely. The first friend entry has
  // the key of A / C D, but a key counts for the other side only, so the third friend entry stays.
  const CompareCase cases[] = {
      {"an exact partner and a loose one: neither spelling is lacking",
       {{"ABBA ", " SOS"}, {"Abba ", " SOS"}},
       {{"Abba ", " SOS"}},
       {},
       {},
       1,
       0},
      {"doubles on either side all go, however many the other holds",
       {{"Abba ", " SOS"}, {"ABBA ", " SOS"}, {"abba ", " sos"}},
       {{"ABBA ", " SOS"}, {"Abba", "SOS"}},
       {},
       {},
       2,
       1},
      {"a side's several spellings of one song against one spelling",
       {{"Beyonc\xC3\xA9 ", " Halo"}},
       {{"BEYONCE ", " HALO"}, {"Beyonce", "Halo"}, {"BEYONC\xC3\x89 ", " HALO"}},
       {},
       {},
       1,
       3},
      {"what is left keeps its own spelling, bytes and order",
       {{"Bj\xC3\xB6rk ", " Army of Me"}, {"Beyonc\xE9 ", " Halo"}, {"The Beatles ", " Help"}},
       {{"BJORK ", " Hyperballad"}, {"Beatles ", " Help!"}},
       {{"Bj\xC3\xB6rk ", " Army of Me"}, {"Beyonc\xE9 ", " Halo"}},
       {{"BJORK ", " Hyperballad"}},
       1,
       1},
      {"blank entries go only by their exact text",
       {{" ", ""}, {"", ""}, {"", ""}},
       {{"", " "}, {"", ""}},
       {{" ", ""}},
       {{"", " "}},
       0,
       0},
      {"names without letters go only with their own kind",
       {{"!!! ", " Heart of Hearts"}, {"!!! ", " Heart of Hearts"}},
       {{"??? ", " Heart of Hearts"}, {"!!!", "Heart of Hearts"}},
       {},
       {{"??? ", " Heart of Hearts"}},
       2,
       1},
      {"an entry taken exactly still holds its key for the other side's spellings",
       {{"Abba", "SOS"}},
       {{"Abba", "SOS"}, {"ABBA", "sos"}},
       {},
       {},
       0,
       1},
      {"texts split otherwise pair exactly and hold their own key, not their partner's",
       {{"A feat. B - C", "D"}},
       {{"A feat. B", "C - D"}, {"A", "D"}, {"A", "C D"}},
       {},
       {{"A", "C D"}},
       0,
       1},
      {"one side empty", {{"A", "1"}}, {}, {{"A", "1"}}, {}, 0, 0},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CompareResult result = CompareLists(c.own, c.friends, Matching::kLoose);
    // No pairing is passed, so this also pins that a loose compare works as sets by default. The
    // exact compare called without one pairs one for one, as the test on random lists shows.
    EXPECT_EQ(result.pairing, Pairing::kSets);
    // Comparing whole vectors checks the order and the bytes of each entry, and not just which
    // songs remain.
    EXPECT_EQ(result.ownLeft, c.ownLeft);
    EXPECT_EQ(result.friendLeft, c.friendLeft);
    // Paired means exact and loose together, counted for each side by itself. The two numbers may
    // differ: in the first case they are 2 for the own side and 1 for the friend.
    EXPECT_EQ(result.ownPaired, c.own.size() - c.ownLeft.size());
    EXPECT_EQ(result.friendPaired, c.friends.size() - c.friendLeft.size());
    EXPECT_EQ(result.ownLoosely, c.ownLoosely);
    EXPECT_EQ(result.friendLoosely, c.friendLoosely);
  }
}

// What is left has no partner by text or key in the other full list, so it cannot have one in the
// shorter list left there. The own list holds two spellings of Lullaby, and both go against the
// single friend entry; with Abba that makes 3 own and 2 friend entries taken loosely, none of them
// exactly.
TEST(LooseCompare, ASecondLooseCompareChangesNothing) {
  const List own = {{"Abba ", " SOS"}, {"The Cure ", " Lullaby"}, {"Cure ", " Lullaby"}, {"Yes ", " Owner"}};
  const List friends = {{"ABBA ", " S.O.S."}, {"cure", "lullaby"}, {"Zappa ", " Peaches"}};
  const CompareResult first = CompareLists(own, friends, Matching::kLoose);
  EXPECT_EQ(first.ownLoosely, 3u);
  EXPECT_EQ(first.friendLoosely, 2u);
  const CompareResult second = CompareLists(first.ownLeft, first.friendLeft, Matching::kLoose);
  EXPECT_EQ(second.ownLeft, first.ownLeft);
  EXPECT_EQ(second.friendLeft, first.friendLeft);
  EXPECT_EQ(second.ownPaired + second.friendPaired, 0u);
}

// Random lists from a few spellings of a few songs, with blank and
// letterless names and texts split in two ways, so that most entries have
// exact and loose partners on both sides: the loose compare and the exact
// one as sets must give the reference's answers, and the exact one for one
// must not change.
TEST(LooseCompare, AgreesWithTheReferenceOnRandomLists) {
  // The words are few and alike on purpose of the test: they differ in case, in spaces at the ends
  // or in a dash inside the name, so short lists already hold many doubles and near doubles. The
  // empty and blank artists meet the empty and blank songs, which gives entries with an empty key.
  const std::vector<std::string> artists = {"Abba ", "ABBA ", "abba", "The Abba ", "", " ", "!!! ", "!!!",
                                            "Ab ba ", "Abba - SOS", "abba -"};
  const std::vector<std::string> songs = {" SOS", " sos", "S.O.S.", " SOS - Live", "", " ", " Mp3", "Live"};
  // A fixed seed makes every run of one build draw the same lists, so a failing round can be
  // repeated. The standard fixes the numbers of mt19937 but not how a distribution uses them, so
  // another standard library may draw other lists.
  std::mt19937 random(20270109);
  // The engine is captured by reference and moves on with each call. A copy would draw from the
  // same state again. For the same reason an extra draw anywhere changes the lists of all later
  // rounds.
  auto list = [&](size_t size) { return testing::RandomEntries(random, artists, songs, size); };
  for (int round = 0; round < 300; ++round) {
    // Both bounds are included, so empty lists turn up as well as lists of 40.
    const List own = list(std::uniform_int_distribution<size_t>(0, 40)(random));
    const List friends = list(std::uniform_int_distribution<size_t>(0, 40)(random));
    for (const Matching matching : {Matching::kLoose, Matching::kExact}) {
      const bool loose = matching == Matching::kLoose;
      const testing::LiteralResult expected = testing::LiteralCompareAsSets(own, friends, loose);
      // The pairing is named because the exact compare would otherwise go one for one and could
      // not be held against the reference for sets.
      const CompareResult sets = CompareLists(own, friends, matching, Pairing::kSets);
      // ASSERT ends the test at the first round that differs, and the message names the round and
      // the matching needed to find it again.
      ASSERT_EQ(sets.ownLeft, expected.ownLeft) << "round " << round << (loose ? " loose" : " exact");
      ASSERT_EQ(sets.friendLeft, expected.friendLeft) << "round " << round << (loose ? " loose" : " exact");
      // Holds for the exact pass too: the reference makes no keys then, so it expects 0.
      ASSERT_EQ(sets.ownLoosely, expected.ownLoosely) << "round " << round;
      ASSERT_EQ(sets.friendLoosely, expected.friendLoosely) << "round " << round;
      ASSERT_EQ(sets.ownPaired, own.size() - expected.ownLeft.size()) << "round " << round;
      ASSERT_EQ(sets.friendPaired, friends.size() - expected.friendLeft.size()) << "round " << round;
    }

    const testing::LiteralResult exactExpected = testing::LiteralCompareLists(own, friends);
    const CompareResult exact = CompareLists(own, friends);
    ASSERT_EQ(exact.ownLeft, exactExpected.ownLeft) << "round " << round;
    ASSERT_EQ(exact.friendLeft, exactExpected.friendLeft) << "round " << round;
    ASSERT_EQ(exact.ownPaired, own.size() - exactExpected.ownLeft.size()) << "round " << round;
    // One for one, each pair takes one entry from either side, so the two counts must be the same.
    // As sets they need not be.
    ASSERT_EQ(exact.friendPaired, exact.ownPaired) << "round " << round;
    ASSERT_EQ(exact.ownLoosely + exact.friendLoosely, 0u) << "round " << round;
  }
}

// Which entries a loose compare as sets takes, found through a map of every
// key of each side: the reference for long lists.
struct ReferenceTaken {
  // One flag for each entry, by its position in the list given; true means the entry is taken,
  // exactly or loosely.
  std::vector<bool> own, friends;
};
// Builds one map for each side and looks up the entries of the other in it. The literal reference
// would need 270,000 x 20,000 = 5.4 billion comparisons for each side of the long lists, and would
// make a key at nearly every one.
ReferenceTaken ReferenceLooseSets(const EntryList& own, const EntryList& friends) {
  const auto keysOf = [](const EntryList& list) {
    std::map<std::string, size_t> keys;
    for (const EntryView entry : list) {
      ++keys[std::string(entry.artist) + " - " + std::string(entry.song)];
      // Texts and keys share one map, and the byte 0x01 in front keeps them apart, so a lookup of
      // a joined text cannot hit a key. None of the artists used with it begins with that byte. An
      // empty key is not stored, or blank entries would take each other.
      if (const std::string key = LooseKey(entry.artist, entry.song); !key.empty()) ++keys["\x01" + key];
    }
    return keys;
  };
  const auto taken = [](const EntryList& list, const std::map<std::string, size_t>& other) {
    std::vector<bool> flags;
    for (const EntryView entry : list) {
      const std::string key = LooseKey(entry.artist, entry.song);
      // The lookups must build their strings just as keysOf does, separator and leading byte
      // included; a change in one place alone would make entries miss their partners.
      flags.push_back(other.contains(std::string(entry.artist) + " - " + std::string(entry.song)) ||
                      (!key.empty() && other.contains("\x01" + key)));
    }
    return flags;
  };
  // Each side is judged against the other's full list, not against what an exact pass left of it,
  // because an entry that went exactly still holds its key for other spellings.
  return {taken(own, keysOf(friends)), taken(friends, keysOf(own))};
}

// Lists long enough that their keys are made on many threads, in many
// blocks and, on the own side, in more than one batch, with keys shared by
// entries far apart on both sides: what goes is what a map of the keys
// says, and the pairs, as positions in the lists given, sorted, show every
// entry the loose pass took with a partner of its key.
TEST(LooseCompare, LongListsTakeAsAMapOfTheKeysSays) {
  std::vector<std::string> artists, songs;
  // Each number gets two spellings with one key, and so does each song below. Artist 5 with Song 7
  // can thus appear in four ways, all with the key "artist5song7", because the credit, the track
  // number and the exclamation mark are dropped. That makes 40 x 400 = 16,000 such keys.
  for (int a = 0; a < 40; ++a) {
    artists.push_back("Artist " + std::to_string(a) + " ");
    artists.push_back("ARTIST " + std::to_string(a) + " feat. Guest ");
  }
  // The stroke takes this name through the Unicode steps, while its partner on the next line is
  // plain ASCII, so the two ways of making a key must agree here as well.
  artists.push_back("Bj\xC3\xB8rn ");
  artists.push_back("BJORN ");
  artists.push_back("!!! ");
  artists.push_back(" ");
  for (int s = 0; s < 400; ++s) {
    songs.push_back(" Song " + std::to_string(s));
    songs.push_back(" 01 - song " + std::to_string(s) + "!");
  }
  // With the blank artist above, the empty song makes an entry whose key is empty and which may go
  // by its exact text alone.
  songs.push_back("");
  std::mt19937 random(20270110);
  // The size matters: with a much shorter own list the keys could fit into a single batch, and the
  // test would no longer reach pairs that lie in different batches.
  const EntryList own(testing::RandomEntries(random, artists, songs, 270'000));
  const EntryList friends(testing::RandomEntries(random, artists, songs, 20'000));

  const ReferenceTaken expected = ReferenceLooseSets(own, friends);
  PositionPairs pairs;
  const CompareResult result = CompareLists(own, friends, Matching::kLoose, Pairing::kSets, &pairs);
  // Copies, since the flags of what was taken are needed again further down. Flipped, they say
  // what stays, which is what Kept is given.
  std::vector<bool> ownKept = expected.own, friendKept = expected.friends;
  ownKept.flip();
  friendKept.flip();
  EXPECT_EQ(result.ownLeft, own.Kept(ownKept));
  EXPECT_EQ(result.friendLeft, friends.Kept(friendKept));
  // Guards the checks that follow: if the draw gave few loose partners, they would pass with next
  // to nothing to look at.
  ASSERT_GT(result.ownLoosely, 1000u);
  ASSERT_GT(result.friendLoosely, 100u);

  EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end()));
  // Finds equal neighbours, which proves that no pair is listed twice only because the list is
  // sorted, as the line before checks.
  EXPECT_EQ(std::adjacent_find(pairs.begin(), pairs.end()), pairs.end());
  std::vector<bool> ownShown(own.size()), friendShown(friends.size());
  for (const LoosePair& pair : pairs) {
    // Must stay an ASSERT and come before the flags are set: a position past the end would
    // otherwise write outside the vectors.
    ASSERT_LT(pair.own, own.size());
    ASSERT_LT(pair.friends, friends.size());
    ownShown[pair.own] = friendShown[pair.friends] = true;
    EXPECT_EQ(LooseKey(own[pair.own].artist, own[pair.own].song),
              LooseKey(friends[pair.friends].artist, friends[pair.friends].song));
  }
  // Every entry the loose pass took is shown; an entry taken exactly is
  // shown only as the partner of one taken loosely.
  size_t ownShownCount = 0, friendShownCount = 0;
  const CompareResult exact = CompareLists(own, friends, Matching::kExact, Pairing::kSets);
  // Flags by position, true for the entries the exact compare left over. In the loops below a true
  // flag therefore means that the entry has no exact partner.
  const std::vector<bool> ownExact = KeptFlags(own, exact.ownLeft), friendExact = KeptFlags(friends, exact.friendLeft);
  for (size_t i = 0; i < own.size(); ++i) {
    // Taken by the reference but left by the exact compare, so the key alone took it.
    const bool loosely = expected.own[i] && ownExact[i];
    // Checked in one direction: an entry taken loosely must be shown, but a shown entry need not
    // have been taken loosely, as it may be the exact partner of some other entry.
    EXPECT_TRUE(!loosely || ownShown[i]) << i;
    ownShownCount += loosely;
  }
  for (size_t j = 0; j < friends.size(); ++j) {
    const bool loosely = expected.friends[j] && friendExact[j];
    EXPECT_TRUE(!loosely || friendShown[j]) << j;
    friendShownCount += loosely;
  }
  // The reference and the exact compare together give a second way to the loose counts,
  // independent of how the loose compare counts them.
  EXPECT_EQ(ownShownCount, result.ownLoosely);
  EXPECT_EQ(friendShownCount, result.friendLoosely);
}

TEST(LooseCompare, PairsAsPositionsInTheListsGiven) {
  // Queen / Help has no partner, and Abba / SOS goes exactly before the loose pass. Both stand
  // ahead of ABBA / sos, so positions counted in a shortened list would give a number lower than 2
  // for it.
  const List own = {{"Abba ", " SOS"}, {"Queen ", " Help"}, {"ABBA ", " sos"}, {"The Cure ", " Lullaby"}};
  const List friends = {{"cure", "lullaby"}, {"Abba ", " SOS"}, {"abba", "SOS!"}};
  PositionPairs pairs;
  const CompareResult result = CompareLists(own, friends, Matching::kLoose, Pairing::kSets, &pairs);
  // Abba / SOS goes exactly; ABBA / sos is shown with the first friend
  // entry of its key, abba / SOS! with the first own one, The Cure with cure.
  EXPECT_EQ(pairs, (PositionPairs{{0, 2}, {2, 1}, {3, 0}}));
  // Own entries 2 and 3 and friend entries 0 and 2 went loosely. That is four entries in three
  // pairs, because The Cure and cure are each other's partner and their pair is listed once.
  EXPECT_EQ(result.ownLoosely, 2u);
  EXPECT_EQ(result.friendLoosely, 2u);
  // An exact compare finds no loose pairs.
  PositionPairs none;
  CompareLists(own, friends, Matching::kExact, Pairing::kSets, &none);
  EXPECT_TRUE(none.empty());
}

TEST(CompareSummary, SaysWhatIsLeftAndWhatPaired) {
  // Filled in by hand with no compare run, so the test depends on the fields the summary reads and
  // not on how entries pair.
  CompareResult result;
  result.ownLeft = {{"A", "1"}, {"B", "2"}};
  result.friendLeft = {{"C", "3"}};
  result.ownPaired = result.friendPaired = 12;
  EXPECT_EQ(CompareSummary(result), "own: 2 left, friend: 1 left, 12 paired (0 loosely)");
  EXPECT_EQ(CompareSummary(CompareResult{}), "own: 0 left, friend: 0 left, 0 paired (0 loosely)");
  // As sets, each side says what it lost: the counts of one side add up to
  // what it held.
  result.pairing = Pairing::kSets;
  result.ownLoosely = result.friendLoosely = 3;
  // As sets, the short form still serves while both sides have the same counts; the 3 loose ones
  // are part of the 12, not added to them.
  EXPECT_EQ(CompareSummary(result), "own: 2 left, friend: 1 left, 12 paired (3 loosely)");
  result.friendPaired = 14;
  result.friendLoosely = 4;
  // Now that the counts differ, each side gets its own figures: the own list held 2 + 12 = 14
  // entries and the friend's 1 + 14 = 15.
  EXPECT_EQ(CompareSummary(result),
            "own: 2 left, 12 on both (3 loosely); friend: 1 left, 14 on both (4 loosely)");
}

}  // namespace
}  // namespace tunevault
