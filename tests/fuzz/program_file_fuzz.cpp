// Fuzz target of the program-file reader: any bytes are parsed with the
// program's and the block's limits; what parses must load into the store and
// serialize back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FUNK1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const progfile::Limits* limits : {&progfile::kProgramLimits, &progfile::kBlockLimits}) {
    progfile::Image image;
    if (progfile::parse({data, size}, *limits, image) != progfile::Fault::none) continue;
    if (!limits->block) {
      progfile::load(image, numb, text, met, true);
      for (int j = 0; j <= image.imax; ++j)
        if ((numb[j].mcod >> 8) >= progfile::kTableRows || numb[j].metka > image.mn ||
            numb[j].ncomment > image.cn)
          std::abort();
    }
    const auto again = progfile::serialize(image.lines.data(), image.comments.data(),
                                           image.labels.data(), image.imax, image.cn, image.mn);
    progfile::Image second;
    if (progfile::parse(again, *limits, second) != progfile::Fault::none) std::abort();
    if (second.imax != image.imax || second.cn != image.cn || second.mn != image.mn) std::abort();
    if (!image.lines.empty() &&
        std::memcmp(second.lines.data(), image.lines.data(), image.lines.size() * sizeof(number)) != 0)
      std::abort();
  }
  return 0;
}
