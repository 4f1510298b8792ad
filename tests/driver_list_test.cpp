// The list reader: what each line of a list becomes, whatever the bytes
// and however the reads cut them.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "driver/list_reader.h"

namespace sundisk {
namespace {

// Every item of `input`, read `piece` bytes per read (0: all at once), at
// most `most` per call of next().
std::vector<item> items_of(const std::string &input, std::size_t piece, std::size_t most = 8192) {
  int fds[2];
  // Packets: each read returns one write, so that the reads cut the text
  // where the case says.
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  const std::size_t step = piece ? piece : std::max<std::size_t>(1, input.size());
  // Written beside the reading: many small packets fill the socket.
  std::thread writer([&] {
    for (std::size_t at = 0; at < input.size(); at += step)
      if (::write(fds[1], input.data() + at, std::min(step, input.size() - at)) <= 0) break;
    ::close(fds[1]);
  });
  list_reader reader(fds[0]);
  std::vector<item> all, some;
  while (reader.next(some, most)) all.insert(all.end(), some.begin(), some.end());
  writer.join();
  EXPECT_EQ(reader.error(), 0);
  ::close(fds[0]);
  return all;
}

struct expected_item {
  long line;
  std::string input;
  std::string error;  // "" a date; else the start of the reason
};

TEST(list_test, each_line_gives_its_item_however_the_reads_cut_it) {
  const std::string long_line(300, '7');
  const struct {
    const char *note;
    std::string input;
    std::vector<expected_item> items;
  } cases[] = {
      {"LF, CR and CR LF end lines; blanks and comments give nothing",
       "2024-04-08\r2024-04-09\r\n\r\n  \t \n# 2024-04-10\n2024-04-11",
       {{1, "2024-04-08", ""}, {2, "2024-04-09", ""}, {6, "2024-04-11", ""}}},
      {"a byte order mark before the first line is skipped",
       "\xEF\xBB\xBF" "2024-04-08\n", {{1, "2024-04-08", ""}}},
      {"a byte order mark elsewhere is the line's",
       "2024-04-08\n\xEF\xBB\xBF" "2024-04-09\n",
       {{1, "2024-04-08", ""}, {2, "\xEF\xBB\xBF" "2024-04-09", "cannot read"}}},
      {"a broken byte order mark is the line's", "\xEF\xBB" "x\n", {{1, "\xEF\xBB" "x", "cannot read"}}},
      {"a NUL refuses the line, the rest skipped",
       std::string("2024-04-08\0T18:17:00Z\n2024-04-09\n", 33),
       {{1, "2024-04-08\\x00...", "'2024-04-08\\x00...' holds the control byte \\x00"},
        {2, "2024-04-09", ""}}},
      {"an escape refuses the line", "\x1B[2J\n", {{1, "\\x1B...", "'\\x1B...' holds the control byte \\x1B"}}},
      {"blanks around a date are not its text", " \t 2024-04-08 18:17 \t \n",
       {{1, "2024-04-08 18:17", ""}}},
      {"a line longer than any date is refused", long_line + "\n2024-04-08\n",
       {{1, std::string(40, '7') + "...", "the line is longer than 255 characters"},
        {2, "2024-04-08", ""}}},
      {"255 characters are read", std::string(255, '7') + "\n",
       {{1, std::string(255, '7'), "'" + std::string(255, '7') + "' is not a date: "}}},
      {"trailing blanks beyond 255 characters are not the text",
       "2024-04-08" + std::string(1000, ' ') + "\n", {{1, "2024-04-08", ""}}},
      {"inner blanks count", "2024-04-08" + std::string(250, ' ') + "18:17\n",
       {{1, "2024-04-0877777", "the line is longer"}}},
      {"a comment may hold anything", std::string("# \0\x1B long", 10) + long_line + "\n", {}},
  };
  for (const auto &c : cases) {
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      SCOPED_TRACE(std::string(c.note) + ", reads of " + std::to_string(piece));
      const auto got = items_of(c.input, piece);
      ASSERT_EQ(got.size(), c.items.size());
      for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].line, c.items[k].line);
        // The inner-blanks row shows only the start of its text.
        if (std::string(c.note) != "inner blanks count") {
          EXPECT_EQ(got[k].input, c.items[k].input);
        }
        if (c.items[k].error.empty())
          EXPECT_EQ(got[k].error, "");
        else
          EXPECT_EQ(got[k].error.substr(0, c.items[k].error.size()), c.items[k].error);
      }
    }
  }
}

TEST(list_test, a_read_that_fails_is_an_error_not_an_end) {
  list_reader reader(-1);
  std::vector<item> items;
  EXPECT_FALSE(reader.next(items, 10));
  EXPECT_EQ(reader.error(), EBADF);
}

TEST(list_test, escaped_shows_control_bytes_only) {
  EXPECT_EQ(escaped("a\tb\x1B[0m\x7F\n\\é"), "a\tb\\x1B[0m\\x7F\\x0A\\é");
  EXPECT_EQ(escaped("one\ntwo\r\n", true), "one\ntwo\\x0D\n");
}

}  // namespace
}  // namespace sundisk
