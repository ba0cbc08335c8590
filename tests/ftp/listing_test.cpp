// Listing parser, sort and row text as tables; the cache through LIST
// transfers from the scripted server.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ftp/ftp_fixture.h"

namespace {

struct Parsed {
    std::string name;
    int32_t size;
    std::string date;
    int is_dir;
    bool operator==(const Parsed& o) const {
        return name == o.name && size == o.size && date == o.date && is_dir == o.is_dir;
    }
};

void PrintTo(const Parsed& p, std::ostream* os) {
    *os << "{" << p.name << "|" << p.size << "|" << p.date << "|" << p.is_dir << "}";
}

std::vector<Parsed> parse(std::string text) {
    Listing listing{};
    EXPECT_TRUE(listing_parse(&text[0], text.size(), &listing));
    std::vector<Parsed> out;
    for (int i = 0; i < listing.count; ++i) {
        const ListingEntry& e = listing.entries[i];
        out.push_back({e.name, e.size, e.date, e.is_dir});
    }
    listing_free(&listing);
    return out;
}

const char* const FILE_LINE = "-rw-r--r--   1 ftp  ftp      4096 Jan  5 12:00 ";

TEST(ListingParse, LinesBecomeSortedEntries) {
    std::string f = FILE_LINE;
    struct {
        const char* name;
        std::string text;
        std::vector<Parsed> expected;
    } cases[] = {
        {"empty text", "", {}},
        {"CR LF",
         "total 8\r\n" + f + "b.ans\r\n" + f + "a.ans\r\n",
         {{"a.ans", 4096, "Jan 5 12:00", 0}, {"b.ans", 4096, "Jan 5 12:00", 0}}},
        {"bare LF and no final line end",
         f + "b.ans\n" + f + "a.ans",
         {{"a.ans", 4096, "Jan 5 12:00", 0}, {"b.ans", 4096, "Jan 5 12:00", 0}}},
        {"blank lines between",
         "\r\n\n" + f + "b.ans\n\n\r\n" + f + "a.ans\n\n",
         {{"a.ans", 4096, "Jan 5 12:00", 0}, {"b.ans", 4096, "Jan 5 12:00", 0}}},
        {"inner and trailing spaces",
         f + "  my  art .ans  \n",
         {{"my  art .ans  ", 4096, "Jan 5 12:00", 0}}},
        {"eight fields only",
         "-rw-r--r-- 1 ftp ftp 10 Jan 5 2020\n-rw-r--r-- 1 ftp ftp 10 Jan 5 "
         "2020   \n",
         {}},
        {"tabs do not separate", "-rw-r--r--\t1\tftp\tftp\t10\tJan\t5\t2020\tx.ans\n", {}},
        {"directory, symlink, dot names",
         "drwxr-xr-x 2 ftp ftp 0 Mar 1 1999 1999\n"
         "lrwxrwxrwx 1 ftp ftp 4 Mar 1 1999 latest -> 1999\n"
         "drwxr-xr-x 2 ftp ftp 0 Mar 1 1999 .\n"
         "drwxr-xr-x 2 ftp ftp 0 Mar 1 1999 ..\n"
         "-rw-r--r-- 1 ftp ftp 7 Mar 1 1999 .hidden\n",
         {{".hidden", 7, "Mar 1 1999", 0},
          {"1999", 0, "Mar 1 1999", 1},
          {"latest -> 1999", 4, "Mar 1 1999", 0}}},
        {"case-insensitive order, underscore first",
         "- 1 o g 1 a 1 1 c\n- 1 o g 1 a 1 1 B\n- 1 o g 1 a 1 1 a\n- 1 o g 1 a 1 1 _z\n",
         {{"_z", 1, "a 1 1", 0}, {"a", 1, "a 1 1", 0}, {"B", 1, "a 1 1", 0}, {"c", 1, "a 1 1", 0}}},
        {"shorter name first",
         "- 1 o g 1 a 1 1 ab\n- 1 o g 1 a 1 1 A\n",
         {{"A", 1, "a 1 1", 0}, {"ab", 1, "a 1 1", 0}}},
        {"sizes: 3 GB saturates, none is 0, sign kept",
         "- 1 o g 3000000000 a 1 1 big\n- 1 o g 99999999999999999999 a 1 1 huge\n"
         "- 1 o g x12 a 1 1 none\n- 1 o g -5 a 1 1 neg\n",
         {{"big", 2147483647, "a 1 1", 0},
          {"huge", 2147483647, "a 1 1", 0},
          {"neg", -5, "a 1 1", 0},
          {"none", 0, "a 1 1", 0}}},
        {"long date cut to 15",
         "- 1 o g 1 September 30 12:00:00.000 x\n",
         {{"x", 1, "September 30 12", 0}}},
        {"bare CR line ends (more lines than line feeds)",
         "- 1 o g 1 a 1 1 c\r- 1 o g 1 a 1 1 b\r\r- 1 o g 1 a 1 1 a",
         {{"a", 1, "a 1 1", 0}, {"b", 1, "a 1 1", 0}, {"c", 1, "a 1 1", 0}}},
        {"a line holding a NUL is skipped, the lines after it kept",
         std::string("- 1 o g 1 a 1 1 x\n- 1 o g 1 a 1 1 y") + '\0' + "y\n- 1 o g 1 a 1 1 z\n" +
             '\0' + "- 1 o g 1 a 1 1 w\n- 1 o g 1 a 1 1 v",
         {{"v", 1, "a 1 1", 0}, {"x", 1, "a 1 1", 0}, {"z", 1, "a 1 1", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.text), c.expected);
    }
}

TEST(ListingRowText, SizeAndDateColumns) {
    struct {
        int32_t size;
        const char* expected;
    } cases[] = {
        {0, "     0b  Jan 5 12:00 "},          {999, "   999b  Jan 5 12:00 "},
        {1000, "   1.0k  Jan 5 12:00 "},       {999999, "1000.0k  Jan 5 12:00 "},
        {1000000, "   1.0m  Jan 5 12:00 "},    {-42, "   -42b  Jan 5 12:00 "},
        {2147483647, "2147.5m  Jan 5 12:00 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ListingEntry entry{nullptr, c.size, "Jan 5 12:00", 0};
        const ListingEntry* rows[] = {&entry};
        EXPECT_STREQ(listing_row_text(0, rows), c.expected);
    }
}

TEST(ListingRowText, MonthNamesHandedIn) {
    const char* const spanish[LISTING_MONTHS] = {"ene", "feb", "mar", "abr", "may", "jun",
                                                 "jul", "ago", "sep", "oct", "nov", "dic"};
    const char* const long_names[LISTING_MONTHS] = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    struct {
        const char* name;
        const char* date;
        const char* const* months;
        const char* expected;
    } cases[] = {
        {"every month renamed: Jan", "Jan 5 12:00", spanish, "   1.0k  ene 5 12:00 "},
        {"Apr", "Apr 30 1996", spanish, "   1.0k  abr 30 1996 "},
        {"Aug", "Aug 1 2024", spanish, "   1.0k  ago 1 2024  "},
        {"Dec", "Dec 31 1999", spanish, "   1.0k  dic 31 1999 "},
        {"any case", "jAN 5 12:00", spanish, "   1.0k  ene 5 12:00 "},
        {"no names: as listed", "Aug 1 2024", nullptr, "   1.0k  Aug 1 2024  "},
        {"not a month: as listed", "Foo 5 2000", spanish, "   1.0k  Foo 5 2000  "},
        {"longer word: as listed", "Janx 5 2000", spanish, "   1.0k  Janx 5 2000 "},
        {"month alone", "Mar", spanish, "   1.0k  mar         "},
        {"short date", "Ma", spanish, "   1.0k  Ma          "},
        {"empty date", "", spanish, "   1.0k              "},
        {"long names widen the column", "Sep 9 2009", long_names, "   1.0k  September 9 2009"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListingEntry entry{nullptr, 1000, "", 0};
        std::snprintf(entry.date, sizeof entry.date, "%s", c.date);
        char out[LISTING_ROW_TEXT_SIZE];
        listing_format_row(entry, c.months, out, sizeof out);
        EXPECT_STREQ(out, c.expected);
    }
    ListingEntry entry{nullptr, 1000, "Jan 5 12:00", 0};
    char small[8];
    listing_format_row(entry, spanish, small, sizeof small);
    EXPECT_STREQ(small, "   1.0k"); // cut to the room given
}

TEST(ListingRowText, ControlBytesOfTheDateBecomeQuestionMarks) {
    ListingEntry entry{nullptr, 5,
                       "\x1b]0;x\x07 1 \x1b"
                       "c",
                       0};
    const ListingEntry* rows[] = {&entry};
    EXPECT_STREQ(listing_row_text(0, rows), "     5b  ?]0;x? 1 ?c ");
}

using ListingCacheTest = FtpTest;
const Script LOGIN = script_login(TEST_PASSWORD);

Script list_ok(const std::string& path, const std::string& text) {
    return script_transfer("LIST " + path, {step_data(text), step(StepKind::data_close)});
}

TEST_F(ListingCacheTest, FetchParsesAndCachesWithoutReordering) {
    serve(join(
        {LOGIN, list_ok("/pack", std::string(FILE_LINE) + "x.ans\r\n"), list_ok("/empty", "")}));
    ASSERT_EQ(ftp_connect(), 1);
    EXPECT_EQ(listing_lookup("/pack"), nullptr);
    const Listing* pack = listing_fetch("/pack");
    ASSERT_NE(pack, nullptr);
    EXPECT_STREQ(pack->path, "/pack");
    ASSERT_EQ(pack->count, 1);
    EXPECT_STREQ(pack->entries[0].name, "x.ans");
    const Listing* empty = listing_fetch("/empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count, 0);
    EXPECT_EQ(listing_lookup("/empty"), empty);
    EXPECT_EQ(listing_lookup("/pack"), pack);
    EXPECT_EQ(listing_lookup("/PACK"), nullptr);
    finish();
}

TEST_F(ListingCacheTest, FailedListIsRetriedOnceAfterReconnect) {
    Script refused = {step_expect("PASV"), step_pasv(), step_expect("LIST /y"),
                      step_reply("550 no")};
    Script reconnect = {step_expect("QUIT"), step(StepKind::accept)};
    serve(join({LOGIN,
                refused,
                reconnect,
                LOGIN,
                list_ok("/y", "- 1 o g 1 a 1 1 f\n"),
                refused,
                reconnect,
                LOGIN,
                refused,
                refused,
                reconnect,
                {step_reply("421 busy")}}));
    ASSERT_EQ(ftp_connect(), 1);
    const Listing* y = listing_fetch("/y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->count, 1);
    EXPECT_EQ(listing_fetch("/y"), nullptr); // refused twice
    EXPECT_EQ(listing_lookup("/y"), y);      // the cache is unchanged
    EXPECT_EQ(listing_fetch("/y"), nullptr); // reconnect refused
    EXPECT_FALSE(ftp_connected());
    finish();
}

TEST_F(ListingCacheTest, SixtyFifthFetchDropsTheFirstAndLongPathsAreCut) {
    Script s = LOGIN;
    for (int i = 0; i <= LISTING_CACHE_SLOTS + 1; ++i) {
        s = join({s, list_ok("/d" + std::to_string(i), "- 1 o g 1 a 1 1 n" + std::to_string(i))});
    }
    std::string long_path = "/" + std::string(320, 'p');
    s = join({s, list_ok(long_path, "")});
    serve(s);
    ASSERT_EQ(ftp_connect(), 1);
    std::vector<std::string> names;
    for (int i = 0; i < LISTING_CACHE_SLOTS; ++i) {
        const Listing* l = listing_fetch(("/d" + std::to_string(i)).c_str());
        ASSERT_NE(l, nullptr);
        names.push_back(l->entries[0].name);
    }
    ASSERT_NE(listing_lookup("/d0"), nullptr);
    ASSERT_NE(listing_fetch("/d64"), nullptr);
    EXPECT_EQ(listing_lookup("/d0"), nullptr);
    EXPECT_NE(listing_lookup("/d1"), nullptr);
    ASSERT_NE(listing_fetch("/d65"), nullptr);
    EXPECT_EQ(listing_lookup("/d1"), nullptr);
    const Listing* newest = listing_lookup("/d65");
    ASSERT_NE(newest, nullptr);
    EXPECT_STREQ(newest->entries[0].name, "n65");
    EXPECT_STREQ(listing_lookup("/d2")->entries[0].name, names[2].c_str());

    const Listing* cut = listing_fetch(long_path.c_str());
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(std::string(cut->path), long_path.substr(0, 299));
    EXPECT_EQ(listing_lookup(long_path.c_str()), nullptr);
    finish();
}

// Lines of "- 1 o g 1 a 1 1 nNNNNNN", numbered from 0, to at least bytes.
std::string numbered_lines(size_t bytes) {
    std::string text;
    char line[64];
    for (int i = 0; text.size() < bytes; ++i) {
        std::snprintf(line, sizeof line, "- 1 o g 1 a 1 1 n%06d\r\n", i);
        text += line;
    }
    return text;
}

TEST_F(ListingCacheTest, CappedListingLosesItsCutLineAndSaysSo) {
    // One byte past the cap, ending two bytes into a name, the server then
    // holding the data connection open: the client stops there.
    const size_t length = TRANSFER_CAP + 1;
    const size_t line = 25, into_name = 18; // "- 1 o g 1 a 1 1 n000000\r\n", "...1 n0"
    size_t header = (length - into_name) % line;
    size_t lines = (length - into_name - header) / line;
    std::string text =
        header >= 2 ? std::string(header - 2, 't') + "\r\n" : std::string(header, '\n');
    text += numbered_lines(lines * line);
    text += "- 1 o g 1 a 1 1 n0";
    ASSERT_EQ(text.size(), length);
    serve(join({LOGIN,
                script_transfer("LIST /big", {step_data(text), step(StepKind::data_wait_close)}),
                list_ok("/small", "- 1 o g 1 a 1 1 whole\r\n")}));
    ASSERT_EQ(ftp_connect(), 1);
    const Listing* big = listing_fetch("/big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->incomplete, 1);
    ASSERT_EQ(static_cast<size_t>(big->count), lines);
    for (int i = 0; i < big->count; ++i) {
        ASSERT_EQ(std::strlen(big->entries[i].name), 7u) << big->entries[i].name;
    }
    const Listing* small = listing_fetch("/small");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->incomplete, 0);
    finish();
}

TEST_F(ListingCacheTest, CacheIsBoundByMemoryOldestFirst) {
    std::string text = numbered_lines(2000000); // under the cap: about 5 MB of entries
    Script s = LOGIN;
    const int fetches = 5;
    for (int i = 0; i < fetches; ++i) {
        s = join({s, list_ok("/big" + std::to_string(i), text)});
    }
    serve(s);
    ASSERT_EQ(ftp_connect(), 1);
    for (int i = 0; i < fetches; ++i) {
        ASSERT_NE(listing_fetch(("/big" + std::to_string(i)).c_str()), nullptr);
        EXPECT_LE(listing_cache_bytes(), LISTING_CACHE_BYTES);
    }
    EXPECT_LT(listing_cache_count(), fetches);
    EXPECT_EQ(listing_lookup("/big0"), nullptr);
    EXPECT_NE(listing_lookup(("/big" + std::to_string(fetches - 1)).c_str()), nullptr);
    finish();
}

TEST_F(ListingCacheTest, PathTooLongForTheCommandIsNeverListed) {
    serve(LOGIN);
    ASSERT_EQ(ftp_connect(), 1);
    std::string path = "/" + std::string(394, 'p'); // "LIST " and this: 400 characters
    EXPECT_EQ(listing_fetch(path.c_str()), nullptr);
    EXPECT_EQ(ftp_last_failure().kind, FTP_FAILURE_TOO_LONG);
    EXPECT_TRUE(ftp_connected()); // no reconnect for it either
    std::vector<std::string> sent = finish();
    EXPECT_EQ(sent.back(), "QUIT");
    EXPECT_EQ(sent.size(), 4u); // the login and QUIT only
}

} // namespace
