// Program files: save, open, demonstration open, the file name input, and the
// file layout itself (shared with the block file, the companion tool and the
// tests).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "TEST.h"

// Result of an open that loaded nothing (the user gave up, or no file carries
// the prefix); no program size gives it. The store is then exactly as before:
// an open clears the store itself, only when a file is about to be read.
constexpr int kOpenCancelled = -2;

// Result of a save that wrote no file (given up, refused or failed).
constexpr int kNotSaved = -3;

int wrrd(number* numb, comment* text, met1* met, int i, int imax, int cn, int mn, int k, int w,
         int* par, int f, char* buf_t);
int vvod1(int a, char* string);

// ---- the file layout ----------------------------------------------------------
// Header: imax, cn, mn as decimal text in 6 bytes each; then 8-byte line
// records, 26-byte comment records (25 meaningful), 9-byte label entries; all
// integers little-endian.
namespace progfile {

constexpr int kHeaderBytes = 18;
constexpr int kLineBytes = 8;
constexpr int kCommentBytes = 26;
constexpr int kLabelBytes = 9;
constexpr int kTableRows = 250;  // rows of the instruction table a line may name

// What a file may hold, and what its index fields mean.
struct Limits {
  int lines, comments, labels;
  bool block;  // block buffer: a comment index only marks a commented line
};
inline constexpr Limits kProgramLimits{kLines, kComments, kLabels, false};
inline constexpr Limits kBlockLimits{kBlockLines, kBlockComments, kBlockLabels, true};

// A program or block as read from a file, checked, not yet in the store.
struct Image {
  int imax = -1, cn = 0, mn = 0;
  std::vector<number> lines;      // imax + 1
  std::vector<comment> comments;  // cn + 1, each text NUL-terminated
  std::vector<met1> labels;       // mn + 1, each text NUL-terminated
};

enum class Fault {
  none,
  not_a_number,  // a header field is not a decimal number, or is negative
  too_large,     // a count exceeds the store
  short_file,    // fewer bytes than the header promises
  long_file,     // bytes after the label entries
  bad_record,    // a line names a table row, label or comment that is not there
};

Fault parse(std::span<const uint8_t> bytes, const Limits& limits, Image& out);
// The file's bytes; counts must be within kProgramLimits (imax may be -1).
std::vector<uint8_t> serialize(const number* numb, const comment* text, const met1* met, int imax,
                               int cn, int mn);
// Byte offsets where the comment records and the label entries begin.
inline int comments_offset(int imax) { return kHeaderBytes + kLineBytes * (imax + 1); }
inline int labels_offset(int imax, int cn) {
  return comments_offset(imax) + kCommentBytes * (cn + 1);
}

// The store gets the image: lines 0..8190 (or the block's 1024) cleared when
// clear_lines, then records 0..imax, 0..cn and 0..mn copied; later comment
// and label records keep what they held.
void load(const Image& image, number* numb, comment* text, met1* met, bool clear_lines);

bool read_bytes(const std::string& path, std::vector<uint8_t>& out);

enum class WriteFault { none, open, lines, comments, labels };
// Writes the file through a temporary file in the same directory, renamed
// over `path` only when every byte is written; on failure `path` is as it was.
WriteFault write_safely(const std::string& path, const std::vector<uint8_t>& bytes, int imax, int cn);
// Any other file the same way, in one stage; false when it could not be written.
bool write_whole(const std::string& path, const std::vector<uint8_t>& bytes);

// Code page 866 text of the refusal message for a fault, file name inserted.
std::string fault_text(Fault fault, const std::string& name_cp866);

}  // namespace progfile
