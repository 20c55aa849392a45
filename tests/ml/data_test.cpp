/*
 * Tests the in-memory datasets, the batch loader, the feature scaler and the generated two-moons
 * points. The loader and split tests take their data from numbered, where each target is ten times
 * its input, so a lost, repeated or mispaired sample shows in the numbers. inputs_of turns samples
 * back into plain numbers for comparison. Calls that must stop the process are gathered in a death
 * test at the end, which checks both exit status and message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "ml/data.hpp"
#include "runtime/host.hpp"

namespace {

using namespace kivo::ml::data;

// n samples whose input is [i] and target [10·i].
MemoryDataset numbered(uint64_t n, std::string_view name = "d") {
  // Each sample is a one-element row, hence the {1} shapes passed below: n = 3 gives inputs {0},
  // {1}, {2} and targets {0}, {10}, {20}. With n = 0 both lists stay empty.
  std::vector<std::vector<float>> f, l;
  for (uint64_t i = 0; i < n; ++i) {
    f.push_back({float(i)});
    l.push_back({10.0f * float(i)});
  }
  return MemoryDataset::from_raw_data(std::move(f), std::move(l), {1}, {1}, name);
}

// Takes element 0 of each tensor, so every tensor must hold at least one element, and the result
// describes the whole sample only when it holds exactly one.
std::vector<float> inputs_of(const std::vector<Tensor>& tensors) {
  std::vector<float> out;
  for (const auto& t : tensors) out.push_back(t.data[0]);
  return out;
}

std::vector<float> inputs_of(const MemoryDataset& d) { return inputs_of(d.features); }

// 10 samples in batches of 4 round up to 3 batches, the last one short: 4, 4, 2.
TEST(MlDataLoader, BatchesOfOnePass) {
  DataLoader loader = DataLoader::new_(numbered(10), 4, false);
  EXPECT_EQ(loader.num_batches(), 3u);
  std::vector<size_t> sizes;
  while (auto batch = loader.next_batch()) {
    ASSERT_EQ(batch->first.size(), batch->second.size());
    for (size_t i = 0; i < batch->first.size(); ++i) {
      EXPECT_EQ(batch->second[i].data[0], 10.0f * batch->first[i].data[0]) << "inputs stay paired with targets";
    }
    sizes.push_back(batch->first.size());
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{4, 4, 2}));
  EXPECT_FALSE(loader.next_batch().has_value()) << "the pass stays ended";
  loader.reset();
  ASSERT_TRUE(loader.next_batch().has_value());

  DataLoader empty = DataLoader::new_(numbered(0), 4, false);
  EXPECT_FALSE(empty.next_batch().has_value());
  EXPECT_EQ(empty.num_batches(), 0u);

  // A batch size of 0 can be constructed and asked for a batch; it yields nothing and leaves
  // position at 0. num_batches is the call that stops on it, as the death test checks.
  DataLoader zero = DataLoader::new_(numbered(3), 0, false);
  EXPECT_FALSE(zero.next_batch().has_value());
  EXPECT_EQ(zero.position, 0u);

  // Rounding up as (n + size - 1) / size would wrap here: 3 + UINT64_MAX - 1 becomes 1, and 1 /
  // UINT64_MAX is 0 instead of the expected 1.
  DataLoader huge = DataLoader::new_(numbered(3), UINT64_MAX, false);
  EXPECT_EQ(huge.num_batches(), 1u);
  EXPECT_EQ(huge.next_batch()->first.size(), 3u) << "no overflow in position + batch_size";
}

TEST(MlDataLoader, ShuffledPassesVisitEverySampleOnce) {
  DataLoader loader = DataLoader::new_(numbered(10), 3, true);
  std::vector<float> first_order;
  bool order_changed = false;
  // Each iter() call has to begin a new pass; otherwise seen would be empty from the second round
  // on.
  for (int pass = 0; pass < 20; ++pass) {
    std::vector<float> seen;
    for (auto& batch : loader.iter()) {
      for (float x : inputs_of(batch.first)) seen.push_back(x);
    }
    // Compared before the sort below, which would erase the order. A shuffle may repeat an order
    // by chance, so one differing pass among the 19 later ones is enough.
    if (pass == 0) first_order = seen;
    else order_changed |= seen != first_order;
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << "pass " << pass;
  }
  EXPECT_TRUE(order_changed);
}

TEST(MlDataset, TrainTestSplit) {
  struct Case {
    float ratio;
    bool shuffle;
    size_t train_size;
  };
  // The test part is ratio · 10 rounded to nearest, with halves going up: 0.25 gives 2.5, so 3
  // test and 7 training samples. A tiny ratio such as 1e-9 is accepted and leaves the test part
  // empty.
  const Case cases[] = {{0.2f, false, 8}, {0.25f, false, 7}, {0.5f, true, 5}, {1e-9f, false, 10}};
  MemoryDataset d = numbered(10);
  for (const auto& c : cases) {
    auto [train, test] = d.train_test_split(c.ratio, c.shuffle);
    EXPECT_EQ(train.name, "d_train");
    EXPECT_EQ(test.name, "d_test");
    ASSERT_EQ(train.len(), c.train_size) << "ratio " << c.ratio;
    ASSERT_EQ(test.len(), 10 - c.train_size) << "ratio " << c.ratio;
    std::vector<float> all = inputs_of(train);
    for (float x : inputs_of(test)) all.push_back(x);
    // Without shuffling the training part is the front of the data and the test part its tail, so
    // joining them restores the original order.
    if (!c.shuffle) {
      EXPECT_EQ(all, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << "ratio " << c.ratio;
    }
    // Sorting makes the shuffled case comparable too: each sample must land in exactly one of the
    // two parts.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << "ratio " << c.ratio;
    for (size_t i = 0; i < train.len(); ++i) EXPECT_EQ(train.labels[i].data[0], 10.0f * train.features[i].data[0]);
  }
}

TEST(MlDataset, AccessAndConversion) {
  MemoryDataset d = numbered(3);
  EXPECT_FALSE(d.get(3).has_value());
  auto all = d.get_all();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].first, d.features[2]);

  // Each row becomes a tensor of shape {columns}, and each plain label a one-element tensor of
  // shape {1}.
  CSVDataset csv{{{1, 2, 3}, {4, 5, 6}}, {0.0f, 1.0f}};
  MemoryDataset m = csv.to_memory_dataset("table");
  EXPECT_EQ(m.name, "table");
  ASSERT_EQ(m.len(), 2u);
  EXPECT_EQ(m.features[1], Tensor::new_({4, 5, 6}, {3}, false));
  EXPECT_EQ(m.labels[1], Tensor::new_({1.0f}, {1}, false));

  Tensor image = Tensor::new_({1, 2, 3, 4}, {1, 2, 2}, true);
  EXPECT_EQ(ImageAugmentation{}.apply(image), image);
}

TEST(MlPreprocessor, StatisticsAndScaling) {
  Preprocessor p;
  // Fitting on no samples leaves the statistics unset instead of storing zeros or NaN.
  p.fit({});
  EXPECT_FALSE(p.mean.has_value());

  // Column 0 holds 1 and 3: mean 2, both deviations 1, so the deviation over n is sqrt(2 / 2) = 1.
  // Dividing by n - 1 would give sqrt(2).
  p.fit({Tensor::new_({1, 2}, {2}, false), Tensor::new_({3, 6}, {2}, false)});
  EXPECT_EQ(*p.mean, (std::vector<float>{2, 4}));
  EXPECT_EQ(*p.std_dev, (std::vector<float>{1, 2}));
  EXPECT_EQ(*p.min, (std::vector<float>{1, 2}));
  EXPECT_EQ(*p.max, (std::vector<float>{3, 6}));

  struct Case {
    const char* label;
    Tensor got;
    std::vector<float> expected;
  };
  // Worked from the fit above: standardize gives (6 - 4) / 2 = 1, normalize (4 - 2) / (6 - 2) =
  // 0.5, and a range maps that fraction on, -1 + 0.5 · 2 = 0. The results are exact in binary, so
  // plain equality is enough.
  const Case cases[] = {
      {"standardize", p.standardize(Tensor::new_({3, 6}, {2}, false)), {1, 1}},
      {"normalize", p.normalize(Tensor::new_({2, 4}, {2}, false)), {0.5f, 0.5f}},
      {"normalize_range", p.normalize_range(Tensor::new_({2, 4}, {2}, false), -1, 1), {0, 0}},
      {"normalize_range to [10, 20]", p.normalize_range(Tensor::new_({3, 2}, {1, 2}, false), 10, 20), {20, 10}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got.data, c.expected) << c.label;
  EXPECT_EQ(p.normalize(Tensor::new_({3, 2}, {1, 2}, true)).shape, (Shape{1, 2}));
  EXPECT_TRUE(p.normalize(Tensor::new_({3, 2}, {1, 2}, true)).requires_grad);

  // Column 0 is 5 in both samples, so its range is 0 and dividing by it would turn 7 into
  // infinity; the expected result is 0. Column 1 scales as usual: (2 - 1) / (3 - 1) = 0.5.
  Preprocessor constant;
  constant.fit({Tensor::new_({5, 1}, {2}, false), Tensor::new_({5, 3}, {2}, false)});
  EXPECT_EQ(constant.normalize(Tensor::new_({7, 2}, {2}, false)).data, (std::vector<float>{0.0f, 0.5f}));

  // A shorter sample adds only its own elements; NaN never becomes a bound.
  Preprocessor partial;
  partial.fit({Tensor::new_({1, 2}, {2}, false), Tensor::new_({NAN}, {1}, false), Tensor::new_({3}, {1}, false)});
  EXPECT_EQ((*partial.min)[0], 1.0f);
  EXPECT_EQ((*partial.max)[0], 3.0f);
  EXPECT_EQ((*partial.max)[1], 2.0f);
  // The mean, unlike the bounds, does take in the NaN. It needs isnan because NaN compares unequal
  // to itself.
  EXPECT_TRUE(std::isnan((*partial.mean)[0]));
}

TEST(MlSyntheticData, TwoMoons) {
  // 5 points split into 2 upper and 3 lower, so the odd one goes to the lower moon. The tolerance
  // equals the noise level, which requires noise that is bounded by that level.
  auto [points, labels] = SyntheticData::make_moons(5, 0.1f, false);
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(labels, (std::vector<float>{0, 0, 1, 1, 1}));
  EXPECT_NEAR(points[0][0], 1.0f, 0.1f);
  EXPECT_NEAR(points[0][1], 0.0f, 0.1f);
  EXPECT_NEAR(points[1][0], 0.0f, 0.1f) << "the upper moon's second angle is pi/2";
  EXPECT_NEAR(points[1][1], 1.0f, 0.1f);
  EXPECT_NEAR(points[2][0], 0.0f, 0.1f) << "the lower moon starts at (0, 0.5)";
  EXPECT_NEAR(points[2][1], 0.5f, 0.1f);

  auto [shuffled, shuffled_labels] = SyntheticData::make_moons(200, 0.01f, true);
  for (size_t i = 0; i < shuffled.size(); ++i) {
    // Upper-moon points lie above y = -0.01, lower-moon points below 0.51:
    // each point must still carry its own moon's label.
    float y = shuffled[i][1];
    // Between 0 and 0.5 the two moons share heights, so only points outside that band can reveal a
    // wrong label. The extra 0.001 leaves room for float rounding.
    if (shuffled_labels[i] == 0.0f) EXPECT_GE(y, -0.011f) << i;
    else EXPECT_LE(y, 0.511f) << i;
  }
  EXPECT_EQ(std::count(shuffled_labels.begin(), shuffled_labels.end(), 0.0f), 100);
}

TEST(MlDataDeathTest, BrokenPreconditionsStopTheProcess) {
  // The threadsafe style re-runs the test binary for each death check, so the child repeats this
  // setup before it reaches its own case.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* label;
    std::function<void()> run;
    const char* message;
  };
  Preprocessor fitted;
  fitted.fit({Tensor::new_({1, 2}, {2}, false)});
  // The messages are regular expressions searched for in the child's stderr. For the last case,
  // noise from -3e38 to 3e38 spans 6e38, above the largest float of about 3.4e38, so a finite
  // level can still be refused.
  const Case cases[] = {
      {"split ratio 0", [] { numbered(10).train_test_split(0.0f, false); }, "Test ratio must be between 0 and 1"},
      {"split ratio 1", [] { numbered(10).train_test_split(1.0f, false); }, "Test ratio must be between 0 and 1"},
      {"split ratio NaN", [] { numbered(10).train_test_split(NAN, false); }, "Test ratio must be between 0 and 1"},
      {"unequal lengths",
       [] {
         MemoryDataset::new_({Tensor::scalar(1, false), Tensor::scalar(2, false), Tensor::scalar(3, false)},
                             {Tensor::scalar(1, false), Tensor::scalar(2, false)}, "d");
       },
       "Features and labels must have same length\n  left: 3\n right: 2"},
      {"raw data of the wrong length",
       [] { MemoryDataset::from_raw_data({{1, 2, 3}}, {{1}}, {2}, {1}, "d"); }, "Data length must match shape"},
      {"csv rows without labels", [] { CSVDataset{{{1}}, {}}.to_memory_dataset("c"); },
       "Features and labels must have same length"},
      {"batch size 0", [] { DataLoader::new_(numbered(3), 0, false).num_batches(); }, "Batch size must be at least 1"},
      {"not fitted", [] { Preprocessor{}.standardize(Tensor::scalar(1, false)); }, "Preprocessor not fitted"},
      {"normalize not fitted", [] { Preprocessor{}.normalize(Tensor::scalar(1, false)); }, "Preprocessor not fitted"},
      {"wrong width", [&] { fitted.standardize(Tensor::new_({1, 2, 3}, {3}, false)); },
       "Feature dimension mismatch\n  left: 3\n right: 2"},
      {"fit on a longer sample",
       [] { Preprocessor{}.fit({Tensor::new_({1, 2}, {2}, false), Tensor::new_({1, 2, 3}, {3}, false)}); },
       "Feature dimension mismatch\n  left: 3\n right: 2"},
      {"noise 0", [] { SyntheticData::make_moons(5, 0.0f, false); }, "Noise level must be greater than 0 and finite"},
      {"noise NaN", [] { SyntheticData::make_moons(5, NAN, false); }, "Noise level must be greater than 0 and finite"},
      {"noise range overflows", [] { SyntheticData::make_moons(5, 3e38f, false); },
       "Noise level must be greater than 0 and finite"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(kivo::runtime::kFatalExitStatus), c.message) << c.label;
  }
}

}  // namespace
