// Strict JSON reading of a 10 MB document of records: the text into a tree,
// and the tree into records. Aim: 40 MB/s or more for both together.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "support/json/json.hpp"

namespace {

namespace json = kivo::support::json;

// The record each array element is read into. The note is optional because two of every three
// generated records carry null there.
struct Entry {
  uint64_t id = 0;
  std::string name;
  double score = 0;
  bool active = false;
  std::vector<std::string> tags;
  std::optional<std::string> note;
};

// Fills an Entry field by field through one RecordReader. Errors are looked at once, after the
// last read, so a partly filled Entry is never returned.
kivo::support::Result<Entry> read_entry(const json::Value& v) {
  static constexpr json::Field fields[] = {{"id"},     {"name"}, {"score"}, {"active"},
                                           {"tags"},   {"note", true}};
  json::RecordReader r(v, "struct Entry", fields);
  Entry e;
  r.read("id", e.id).read("name", e.name).read("score", e.score).read("active", e.active);
  r.read_with("tags", e.tags, [](const json::Value& t) { return json::get_list(t, json::get_string); });
  r.read("note", e.note);
  if (!r.ok()) return kivo::support::fail(r.error());
  return e;
}

std::string make_document(std::size_t target_bytes) {
  std::string doc = "[\n";
  // The size is tested before each record, so the text ends slightly past the target instead of
  // cutting a record short.
  for (uint64_t i = 0; doc.size() < target_bytes; ++i) {
    if (i > 0) doc += ",\n";
    // Names mix a two-byte UTF-8 character with escaped quotes, so strings can't be handled as
    // plain ASCII runs. The key "unknown" is absent from read_entry's field list.
    doc += "  {\"id\": " + std::to_string(i) + ", \"name\": \"entry number " + std::to_string(i) +
           " with caf\xC3\xA9 and \\\"quotes\\\"\", \"score\": " + std::to_string(i * 0.37) +
           ", \"active\": " + (i % 2 ? "true" : "false") + ", \"tags\": [\"alpha\", \"beta\", \"gamma\"], " +
           (i % 3 ? "\"note\": null" : "\"note\": \"every third\"") + ", \"unknown\": {\"x\": [1, 2, 3]}}";
  }
  doc += "\n]";
  return doc;
}

void BM_ReadRecords(benchmark::State& state) {
  const std::string doc = make_document(10 * 1024 * 1024);
  for (auto _ : state) {
    auto tree = json::parse(doc);
    if (!tree.ok()) {
      state.SkipWithError(tree.error().c_str());
      return;
    }
    // The tree and the entries both die at the end of each iteration, so freeing them is timed
    // too.
    auto entries = json::get_list(*tree, read_entry);
    if (!entries.ok()) {
      state.SkipWithError(entries.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(entries->size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond);

}  // namespace
