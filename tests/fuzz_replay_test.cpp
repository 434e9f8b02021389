// Replays the fuzz corpus of the program-file reader in the ordinary test
// run: every input goes through the fuzz target's own checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/program_file_fuzz.cpp"

TEST(FuzzReplay, ProgramFileCorpus) {
  const std::filesystem::path corpus = T8080_SOURCE_DIR "/tests/fuzz/corpus/program_file";
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    ++inputs;
  }
  EXPECT_GT(inputs, 0) << "the corpus is missing";
}
