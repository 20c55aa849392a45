// The parser's fuzz checks over the committed corpus and over seeded
// mutations of it, with the ordinary compiler: crashes, views outside the
// input and parses that depend on anything but the text fail here first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "../../fuzz/parse_fuzz.cpp"
#include "support/stack_headroom.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> load_corpus() {
  std::vector<std::string> corpus;
  for (const auto& entry : fs::directory_iterator(fs::path(KIVO_SOURCE_DIR) / "fuzz" / "corpus" / "parse")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    corpus.push_back(s.str());
  }
  std::sort(corpus.begin(), corpus.end());
  return corpus;
}

// Pieces of the grammar that mutations splice in.
const char* const kTokens[] = {"(", ")", "[", "]", "{", "}", "||", "|", "&&", "&mut ", "..", "..=", ";", ",",
                               ":", "::", "<", ">", "->", "=>", "=", "\"", "'", "r\"", "\"\"\"", "/*", "*/",
                               "//", "\n", " ", "if ", "else ", "match ", "fn ", "let ", "struct ", "impl ",
                               "for ", "in ", "return ", "@", "?", ".await", " as ", "0x", "_", "9", "é", "#["};

std::string mutate(std::string text, std::mt19937& rng) {
  int edits = 1 + int(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    size_t pos = text.empty() ? 0 : rng() % (text.size() + 1);
    switch (rng() % 4) {
      case 0: text.insert(pos, kTokens[rng() % std::size(kTokens)]); break;
      case 1: text.erase(pos, rng() % 8); break;
      case 2:
        if (!text.empty()) text.insert(pos, text.substr(rng() % text.size(), rng() % 24));
        break;
      default:
        if (pos < text.size()) text[pos] = char(' ' + rng() % 95);
        break;
    }
  }
  return text;
}

// The seeded mutations, split into shards of disjoint seed ranges so that
// ctest runs them side by side. Each mutation draws from a generator seeded
// with its own number, so the inputs checked do not depend on the number
// of shards.
constexpr std::uint32_t kFirstSeed = 20261214;
constexpr int kMutations = 20000;
constexpr int kShards = 4;

std::string seeded_mutation(const std::vector<std::string>& corpus, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const std::string& base = corpus[rng() % corpus.size()];
  return mutate(base, rng);
}

class ParserFuzzReplay : public ::testing::TestWithParam<int> {};

// Shard `s` also replays every kShards-th corpus file from the s-th.
TEST_P(ParserFuzzReplay, CorpusAndSeededMutations) {
  const int shard = GetParam();
  const std::vector<std::string> corpus = load_corpus();
  ASSERT_FALSE(corpus.empty());
  const int per_shard = (kMutations + kShards - 1) / kShards;
  const int first = shard * per_shard;
  const int last = std::min(kMutations, first + per_shard);
  kivo::support::run_on_fresh_stack(
      [&] {
        for (size_t i = size_t(shard); i < corpus.size(); i += kShards) kivo::fuzz::check_parse(corpus[i]);
        for (int i = first; i < last; ++i) {
          kivo::fuzz::check_parse(seeded_mutation(corpus, kFirstSeed + std::uint32_t(i)));
        }
      },
      size_t(1) << 30);
}

INSTANTIATE_TEST_SUITE_P(, ParserFuzzReplay, ::testing::Range(0, kShards));

}  // namespace
