// The block file "zzzz": its bytes, write and read back, the messages, and
// files that do not fit the block buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "FUNK1.h"
#include "FUNK2.h"
#include "files_support.h"
#include "scenario.h"

using namespace filetest;

namespace {

// Lines 0..imax with comment markers and labels counted in block order.
void fill_block(int imax, int cn1, int mn1) {
  for (int j = 0; j <= imax; ++j) {
    numb2[j].metka = static_cast<int16_t>(mn1 > 0 && j % 5 == 0 ? j / 5 % mn1 + 1 : 0);
    numb2[j].number = static_cast<uint16_t>(0x0100 + j);
    numb2[j].mcod = static_cast<uint16_t>((j % 250) << 8 | (j & 0xFF));
    numb2[j].ncomment = static_cast<int16_t>(j < cn1 ? 700 + j : 0);  // former indexes in text
  }
  for (int c = 0; c <= cn1; ++c) std::snprintf(text2[c].comm, sizeof text2[c].comm, "block note %d", c);
  for (int m = 1; m <= mn1; ++m) {
    met2[m].nmet = static_cast<uint16_t>((m - 1) * 5);  // the line within the block
    std::snprintf(met2[m].vmetka, sizeof met2[m].vmetka, "B%d", m % 100);
  }
}

struct BlockCopy {
  BlockCopy() {
    std::memcpy(lines, numb2, sizeof lines);
    std::memcpy(comments, text2, sizeof comments);
    std::memcpy(labels, met2, sizeof labels);
  }
  bool same_as_buffer() const {
    return std::memcmp(lines, numb2, sizeof lines) == 0 && std::memcmp(comments, text2, sizeof comments) == 0 &&
           std::memcmp(labels, met2, sizeof labels) == 0;
  }
  number2 lines[kBlockLines];
  comment2 comments[kBlockComments];
  met3 labels[kBlockLabels];
};

int write_block(Scenario& s, int imax, int cn1, int mn1) {
  int r = -99;
  s.run([&] { r = wrrd1(numb2, text2, met2, 0, imax, cn1, mn1, 2, 0, nullptr, 0); });
  return r;
}

int read_block(Scenario& s, int* par) {
  int r = -99;
  s.run([&] { r = wrrd1(numb2, text2, met2, 0, 0, 0, 0, 11, 0, par, 0); });
  return r;
}

void wipe_block() {
  std::memset(numb2, 0, sizeof numb2);
  std::memset(text2, 0, sizeof text2);
  std::memset(met2, 0, sizeof met2);
}

}  // namespace

TEST(BlockFile, FiveLinesOneCommentOneLabelAre128Bytes) {
  TempDir tmp;
  Scenario s;
  fill_block(4, 1, 1);
  write_block(s, 4, 1, 1);
  Bytes expected = header(4, 1, 1);
  add_line(expected, 1, 0x0100, 0, 0x00, 700);
  for (int j = 1; j <= 4; ++j) add_line(expected, 0, 0x0100 + j, j, j, 0);
  add_comment(expected, "block note 0");
  add_comment(expected, "block note 1");
  add_label(expected, 0, "");
  add_label(expected, 0, "B1");
  const Bytes file = read_file("zzzz");
  EXPECT_EQ(file.size(), 128u);
  EXPECT_EQ(file, expected);
}

struct BlockSize {
  const char* name;
  int imax, cn1, mn1;
};

class BlockRoundTrip : public ::testing::TestWithParam<BlockSize> {};

TEST_P(BlockRoundTrip, WrittenThenReadGivesTheSameCountsAndRecords) {
  const BlockSize& c = GetParam();
  TempDir tmp;
  Scenario s;
  fill_block(c.imax, c.cn1, c.mn1);
  auto written = std::make_unique<BlockCopy>();
  write_block(s, c.imax, c.cn1, c.mn1);
  wipe_block();
  int par[7] = {};
  EXPECT_EQ(read_block(s, par), c.imax);
  EXPECT_EQ(par[1], c.imax);
  EXPECT_EQ(par[2], c.cn1);
  EXPECT_EQ(par[3], c.mn1);
  EXPECT_EQ(std::memcmp(numb2, written->lines, sizeof(number2) * (c.imax + 1)), 0);
  for (int j = 0; j <= c.cn1; ++j) EXPECT_STREQ(text2[j].comm, written->comments[j].comm) << j;
  for (int j = 0; j <= c.mn1; ++j) {
    EXPECT_EQ(met2[j].nmet, written->labels[j].nmet) << j;
    EXPECT_STREQ(met2[j].vmetka, written->labels[j].vmetka) << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockRoundTrip,
                         ::testing::Values(BlockSize{"Small", 4, 1, 1},
                                           // 255 is a block size, not a failed read.
                                           BlockSize{"Lines256", 255, 10, 5},
                                           BlockSize{"FullBuffer", 1023, 249, 49}),
                         [](const auto& pi) { return std::string(pi.param.name); });

TEST(BlockFile, WritingAgainReplacesTheFileWithoutAQuestion) {
  TempDir tmp;
  Scenario s;
  fill_block(30, 3, 2);
  write_block(s, 30, 3, 2);
  fill_block(4, 1, 1);
  Scenario quiet;  // no keys at all: a question would end the script
  int r = -99;
  EXPECT_TRUE(quiet.run([&] { r = wrrd1(numb2, text2, met2, 0, 4, 1, 1, 2, 0, nullptr, 0); }));
  EXPECT_EQ(r, 4);
  EXPECT_EQ(read_file("zzzz").size(), 128u);
}

TEST(BlockFile, NoLineWritesTheHeaderAloneAndSaysSo) {
  TempDir tmp;
  Scenario s;
  window(1, 2, 80, 24);
  write_block(s, -1, 0, 0);  // the script ends at the message's key
  EXPECT_EQ(s.text(3, 2, 13), "Нет записи/n");
  EXPECT_EQ(read_file("zzzz"), header(-1, 0, 0));
}

TEST(BlockFile, ReadingWithoutTheFileShowsTheNameAndLoadsNothing) {
  TempDir tmp;
  Scenario s;
  window(1, 2, 80, 24);
  fill_block(6, 1, 1);
  auto before = std::make_unique<BlockCopy>();
  int par[7] = {9, 9, 9, 9, 9, 9, 9};
  read_block(s, par);  // the script ends at the message's key
  EXPECT_EQ(s.text(3, 2, 26), "Не могу откpыть файл zzzz");
  EXPECT_TRUE(before->same_as_buffer());
  Scenario again;  // the first message stayed: its script ended inside it
  window(1, 2, 80, 24);
  again.key(' ');
  EXPECT_EQ(read_block(again, par), kBlockReadFailed);
  EXPECT_EQ(again.text(3, 2, 26), std::string(25, ' '));
  EXPECT_EQ(par[1], 9);
}

struct BadBlock {
  const char* name;
  std::function<Bytes()> bytes;
};

class RefusedBlock : public ::testing::TestWithParam<BadBlock> {};

Bytes block_with(int imax, int cn1, int mn1, int metka) {
  Bytes b = header(imax, cn1, mn1);
  for (int j = 0; j <= imax; ++j) add_line(b, j == 0 ? metka : 0, j, 1, 0x7F, j < 3 ? 5 : 0);
  for (int c = 0; c <= cn1; ++c) add_comment(b, "c");
  for (int m = 0; m <= mn1; ++m) add_label(b, 0, m ? "X" : "");
  return b;
}

TEST_P(RefusedBlock, LeavesTheBufferAsItWas) {
  TempDir tmp;
  Scenario s;
  write_file("zzzz", GetParam().bytes());
  fill_block(6, 1, 1);
  auto before = std::make_unique<BlockCopy>();
  int par[7] = {};
  s.key(' ');
  EXPECT_EQ(read_block(s, par), kBlockReadFailed);
  EXPECT_TRUE(before->same_as_buffer());
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, RefusedBlock,
    ::testing::Values(BadBlock{"Lines1025", [] { return header(1024, 0, 0); }},
                      BadBlock{"Comments251", [] { return header(0, 250, 0); }},
                      BadBlock{"Labels51", [] { return header(0, 0, 50); }},
                      BadBlock{"NotANumber", [] { return field("x"); }},
                      BadBlock{"LabelPastCount", [] { return block_with(4, 2, 1, 2); }},
                      // three commented lines, but only records 0 and 1 to give them texts
                      BadBlock{"MoreCommentedLinesThanTexts", [] { return block_with(4, 1, 1, 1); }},
                      BadBlock{"Short", [] {
                        Bytes b = block_with(4, 2, 1, 1);
                        b.resize(b.size() - 3);
                        return b;
                      }}),
    [](const auto& pi) { return std::string(pi.param.name); });

TEST(BlockFile, CommentIndexIsOnlyAMarkerInABlock) {
  TempDir tmp;
  Scenario s;
  // A former index into the program's comments, far past the block's count.
  write_file("zzzz", block_with(4, 2, 1, 1));
  int par[7] = {};
  EXPECT_EQ(read_block(s, par), 4);
  EXPECT_EQ(numb2[0].ncomment, 5);
  // The same bytes as a program file are refused: there it is an index.
  progfile::Image image;
  EXPECT_EQ(progfile::parse(read_file("zzzz"), progfile::kProgramLimits, image), progfile::Fault::bad_record);
}

namespace {

// Past a file-size limit the write fails with its message; the program goes
// on, the old block file stays and no temporary file is left.
TEST(BlockFile, AFileSizeLimitFailsTheWriteOnly) {
  TempDir tmp;
  Scenario quiet;
  wipe_block();
  numb2[0].mcod = 0x0100;
  write_block(quiet, 0, 0, 0);
  const Bytes before = read_file("zzzz");
  Scenario s;
  s.key(' ');
  {
    const FileSizeLimit limit(40);
    write_block(s, 1000, 0, 0);
  }
  EXPECT_TRUE(s.hb.script_empty());  // the message's key was read
  EXPECT_EQ(read_file("zzzz"), before);
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp.path)) ++files;
  EXPECT_EQ(files, 1);
}

// Mended: with the cursor in the editor's mnemonic field (the window of
// 31 cells on the cursor row) every message stands whole on the row below,
// or above on the listing's last row, and goes with its key.
TEST(BlockFile, MessagesAreSeenWholeWhereverTheCursorStands) {
  struct Case {
    const char* name;
    int y;  // the cursor row
    std::function<void(Scenario&)> command;
    const char* message;
  };
  const auto read_bad_header = [](Scenario& s) {
    write_file("zzzz", Bytes{'a', 'b', 'c', 0, 0, 0, '0', 0, 0, 0, 0, 0, '0', 0, 0, 0, 0, 0});
    int par[7] = {};
    read_block(s, par);
  };
  const auto write_past_a_limit = [](Scenario& s) {
    fill_block(9, 100, 0);
    const FileSizeLimit limit(1024);
    write_block(s, 9, 100, 0);
  };
  const Case cases[] = {
      {"a header that is no number, row 3", 3, read_bad_header, "Файл zzzz: не число в заголовке"},
      {"a header that is no number, row 24", 24, read_bad_header, "Файл zzzz: не число в заголовке"},
      {"comments past a file-size limit, row 24", 24, write_past_a_limit, "Нет записи комментаpия/n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    Scenario s;
    window(26, c.y, 56, c.y);
    c.command(s);  // the script ends at the message's key
    const int row = c.y < 24 ? c.y + 1 : c.y - 1;
    EXPECT_NE(s.text(row).find(c.message), std::string::npos) << s.text(row);
    EXPECT_EQ(s.cursor_x(), 26);
    EXPECT_EQ(s.cursor_y(), c.y);

    Scenario again;
    again.key(' ');
    window(26, c.y, 56, c.y);
    c.command(again);
    EXPECT_TRUE(again.hb.script_empty());
    EXPECT_EQ(again.text(row), std::string(80, ' '));  // the cells as they were
  }
}

}  // namespace
