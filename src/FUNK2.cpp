// The block file: the block buffer written to "zzzz" in the current
// directory and read back, in the layout of a program file.
#include "FUNK2.h"

#include <algorithm>
#include <string>
#include <vector>

#include "FUNK1.h"
#include "backend.h"
#include "conio.h"
#include "cp866.h"

namespace {

constexpr const char* kBlockFile = "zzzz";
// A message below the current window's first row (above it when that row
// is the last listing row), from the window's second column but moved left
// as far as it must to be seen whole; then a key, and the cells it covered
// are put back. It goes straight into the cells: the window and the cursor
// stay as they are.
void block_message(const std::string& text) {
  const auto& frame = console::frame();
  const int win_left = frame.cursor_x - wherex() + 1, win_top = frame.cursor_y - wherey() + 1;
  const int len = std::min(static_cast<int>(text.size()), console::kCols);
  const int row = win_top + 1 < console::kRows ? win_top + 1 : win_top - 1;
  const int left = std::min(win_left + 1, console::kCols + 1 - len);
  const int right = left + len - 1;
  const console::SavedRect saved(left, row, right, row);
  put_text(left, row, std::string_view(text).substr(0, static_cast<std::size_t>(len)), gettextattr());
  console::wait_key();
  saved.restore();
}

}  // namespace

int wrrd1(number2* numb, comment2* text, met3* met, int i, int imax, int cn1, int mn1, int k, int w,
          int* par, int f) {
  if (k == M_SAVE) {
    if (imax >= kBlockLines || cn1 < 0 || cn1 >= kBlockComments || mn1 < 0 || mn1 >= kBlockLabels) {
      block_message("Нет записи/n"_cp);
      return imax;
    }
    const int last = std::max(imax, -1);
    auto bytes = progfile::serialize(numb, text, met, last, cn1, mn1);
    if (imax < 0) bytes.resize(progfile::kHeaderBytes);  // no line: the header alone
    switch (progfile::write_safely(kBlockFile, bytes, last, cn1)) {
      case progfile::WriteFault::none: break;
      case progfile::WriteFault::open: block_message("Не могу откpыть файл "_cp + std::string(kBlockFile)); return imax;
      case progfile::WriteFault::lines: block_message("Нет записи/n"_cp); return imax;
      case progfile::WriteFault::comments: block_message("Нет записи комментаpия/n"_cp); return imax;
      case progfile::WriteFault::labels: block_message("Нет записи меток         /n"_cp); return imax;
    }
    if (imax < 0) block_message("Нет записи/n"_cp);
    return imax;
  }
  if (k != M_OWN) return imax;
  std::vector<uint8_t> bytes;
  if (!progfile::read_bytes(kBlockFile, bytes)) {
    block_message("Не могу откpыть файл "_cp + std::string(kBlockFile));
    return kBlockReadFailed;
  }
  progfile::Image image;
  const progfile::Fault fault = progfile::parse(bytes, progfile::kBlockLimits, image);
  if (fault != progfile::Fault::none) {
    block_message(progfile::fault_text(fault, kBlockFile));
    return kBlockReadFailed;
  }
  progfile::load(image, numb, text, met, false);
  par[P_FILE_LAST] = image.imax;
  par[P_FILE_COMMENTS] = image.cn;
  par[P_FILE_LABELS] = image.mn;
  return image.imax;
}
