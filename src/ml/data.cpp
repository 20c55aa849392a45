/*
 * Implements the path from raw rows to training batches. Raw float lists or CSV rows become
 * tensors, and each MemoryDataset factory ends in `new_`, which enforces one label per feature;
 * `get`, `get_all` and the split index both lists on the strength of that check. A DataLoader
 * never reorders its dataset, only a list of indices that `reset` may permute and `next_batch`
 * walks through `position`. A Preprocessor must be fitted before it can scale anything. Shuffling
 * in the split, the loader and the moons shares one helper, so all of it draws on the same
 * generator.
 */
#include "ml/data.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <fmt/format.h>

#include "ml/convert.hpp"
#include "ml/fatal.hpp"
#include "support/rng.hpp"

namespace kivo::ml::data {

namespace {

// Fisher-Yates with the thread's generator: every order equally likely.
template <class T>
void shuffle_in_place(std::vector<T>& items) {
  // Slots from i upward are settled, and slot i - 1 is filled from those still open. Stopping at 1
  // means empty and one-element lists use no draw, and `items.size()` of 0 never reaches i - 1.
  for (uint64_t i = items.size(); i > 1; --i) {
    uint64_t j = support::uniform_below(i);
    std::swap(items[i - 1], items[j]);
  }
}

std::vector<uint64_t> identity_order(uint64_t n) {
  std::vector<uint64_t> order(n);
  for (uint64_t i = 0; i < n; ++i) order[i] = i;
  return order;
}

// Statistics of a fitted preprocessor, checked against the width of x.
const std::vector<float>& fitted(const std::optional<std::vector<float>>& stats, const Tensor& x) {
  // Only element counts are compared, so a tensor of shape [2, 3] fits statistics of width 6. The
  // returned reference points into the preprocessor and lasts until the statistics are replaced.
  if (!stats) fatal("Preprocessor not fitted");
  require_equal(x.numel(), stats->size(), "Feature dimension mismatch");
  return *stats;
}

}  // namespace

// ---- MemoryDataset ------------------------------------------------------------

MemoryDataset MemoryDataset::new_(std::vector<Tensor> features, std::vector<Tensor> labels, std::string_view name) {
  require_equal(features.size(), labels.size(), "Features and labels must have same length");
  MemoryDataset d;
  d.features = std::move(features);
  d.labels = std::move(labels);
  d.name = std::string(name);
  return d;
}

MemoryDataset MemoryDataset::from_raw_data(std::vector<std::vector<float>> features,
                                           std::vector<std::vector<float>> labels, const Shape& feature_shape,
                                           const Shape& label_shape, std::string_view name) {
  std::vector<Tensor> inputs, targets;
  inputs.reserve(features.size());
  targets.reserve(labels.size());
  // The inner lists are moved out one by one, which is why both arguments are taken by value.
  // Differing counts are noticed only in `new_`, after the tensors have been built.
  for (auto& f : features) inputs.push_back(Tensor::new_(std::move(f), feature_shape, false));
  for (auto& l : labels) targets.push_back(Tensor::new_(std::move(l), label_shape, false));
  return new_(std::move(inputs), std::move(targets), name);
}

std::optional<Sample> MemoryDataset::get(uint64_t index) const {
  if (index >= features.size()) return std::nullopt;
  return Sample{features[index], labels[index]};
}

std::vector<Sample> MemoryDataset::get_all() const {
  std::vector<Sample> all;
  all.reserve(features.size());
  for (uint64_t i = 0; i < features.size(); ++i) all.emplace_back(features[i], labels[i]);
  return all;
}

std::pair<MemoryDataset, MemoryDataset> MemoryDataset::train_test_split(float test_ratio, bool shuffle) const {
  if (!(test_ratio > 0.0f && test_ratio < 1.0f)) fatal("Test ratio must be between 0 and 1");
  uint64_t n = len();
  std::vector<uint64_t> order = identity_order(n);
  if (shuffle) shuffle_in_place(order);
  // Computed in f32; n rounded to f32 can exceed n itself, so the split is
  // kept within the samples.
  uint64_t split = std::min(n, saturating_u64((1.0f - test_ratio) * static_cast<float>(n)));
  auto take = [&](uint64_t from, uint64_t to, std::string_view suffix) {
    std::vector<Tensor> f, l;
    // Goes through `order` for both lists, so a feature keeps its label after shuffling. The
    // tensors are copied, leaving this dataset unchanged.
    for (uint64_t k = from; k < to; ++k) {
      f.push_back(features[order[k]]);
      l.push_back(labels[order[k]]);
    }
    return new_(std::move(f), std::move(l), fmt::format("{}_{}", name, suffix));
  };
  return {take(0, split, "train"), take(split, n, "test")};
}

MemoryDataset CSVDataset::to_memory_dataset(std::string_view name) const {
  std::vector<Tensor> inputs, targets;
  for (const auto& row : rows) inputs.push_back(Tensor::new_(row, {row.size()}, false));
  for (float label : labels) targets.push_back(Tensor::new_({label}, {1}, false));
  return MemoryDataset::new_(std::move(inputs), std::move(targets), name);
}

// ---- DataLoader ---------------------------------------------------------------

DataLoader DataLoader::new_(std::unique_ptr<Dataset> dataset, uint64_t batch_size, bool shuffle) {
  DataLoader loader;
  // The length has to be read before the next line moves the pointer away.
  loader.indices = identity_order(dataset->len());
  loader.dataset = std::move(dataset);
  loader.batch_size = batch_size;
  loader.shuffle = shuffle;
  return loader;
}

void DataLoader::reset() {
  position = 0;
  // Permutes the order left by the previous pass instead of starting again from 0 .. n-1.
  if (shuffle) shuffle_in_place(indices);
}

std::optional<Batch> DataLoader::next_batch() {
  uint64_t n = dataset->len();
  if (position >= n) return std::nullopt;
  // Compares the remainder with the batch size, so `position + batch_size` is computed only when
  // it fits and cannot wrap for a huge batch size. Ten samples in batches of 4 give [0, 4), [4, 8)
  // and [8, 10).
  uint64_t end = n - position < batch_size ? n : position + batch_size;
  if (end == position) return std::nullopt;
  Batch batch;
  for (uint64_t k = position; k < end; ++k) {
    // `indices` was made from the length at construction; a position past it
    // has no sample to visit.
    if (k >= indices.size()) break;
    // An index the dataset no longer has is skipped, which makes the batch shorter but keeps
    // inputs and targets paired.
    if (auto sample = dataset->get(indices[k])) {
      batch.first.push_back(std::move(sample->first));
      batch.second.push_back(std::move(sample->second));
    }
  }
  position = end;
  if (batch.first.empty()) return std::nullopt;
  return batch;
}

uint64_t DataLoader::num_batches() const {
  if (batch_size == 0) fatal("Batch size must be at least 1");
  uint64_t n = dataset->len();
  // Adding 1 for a remainder avoids the overflow that n + batch_size - 1 could have. For n = 10
  // and batches of 4 this is 2 + 1 = 3.
  return n / batch_size + (n % batch_size != 0 ? 1 : 0);
}

DataLoaderIter DataLoader::iter() {
  reset();
  // The iterator keeps a pointer to this loader, so the loader must outlive it and stay where it
  // is. Two iterators on one loader share `position` and would split a single pass between them.
  return DataLoaderIter(*this);
}

// ---- Preprocessor -------------------------------------------------------------

void Preprocessor::fit(const std::vector<Tensor>& samples) {
  if (samples.empty()) return;
  const uint64_t d = samples.front().numel();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Starting at the infinities lets the first ordinary value replace both ends. A NaN fails both
  // comparisons, so it leaves min and max alone while turning sum and sumsq into NaN.
  std::vector<float> sum(d, 0.0f), sumsq(d, 0.0f), lo(d, kInf), hi(d, -kInf);
  for (const Tensor& s : samples) {
    // A longer sample would write past the per-feature lists.
    if (s.numel() > d) {
      fatal_mismatch("Feature dimension mismatch", fmt::to_string(s.numel()), fmt::to_string(d));
    }
    for (uint64_t j = 0; j < s.numel(); ++j) {
      float x = s.data[j];
      sum[j] += x;
      sumsq[j] += x * x;
      if (x < lo[j] || std::isnan(lo[j])) lo[j] = x;
      if (x > hi[j] || std::isnan(hi[j])) hi[j] = x;
    }
  }
  const auto c = static_cast<float>(samples.size());
  std::vector<float> m(d), sd(d);
  for (uint64_t j = 0; j < d; ++j) {
    m[j] = sum[j] / c;
    // Uses the mean of squares minus the square of the mean, which needs only one pass. Values 1
    // and 3 give sums 4 and 10, mean 2 and a deviation of sqrt(5 - 4) = 1.
    sd[j] = std::sqrt(sumsq[j] / c - m[j] * m[j]);
  }
  mean = std::move(m);
  std_dev = std::move(sd);
  min = std::move(lo);
  max = std::move(hi);
}

Tensor Preprocessor::standardize(const Tensor& x) const {
  if (!std_dev) fatal("Preprocessor not fitted");
  const auto& m = fitted(mean, x);
  std::vector<float> out(x.numel());
  for (uint64_t j = 0; j < out.size(); ++j) out[j] = (x.data[j] - m[j]) / (*std_dev)[j];
  return Tensor::new_(std::move(out), x.shape, x.requires_grad);
}

Tensor Preprocessor::normalize(const Tensor& x) const {
  if (!max) fatal("Preprocessor not fitted");
  const auto& lo = fitted(min, x);
  const auto& hi = *max;
  std::vector<float> out(x.numel());
  // Values outside the fitted range are not clamped: with min 0 and max 10, an x of 15 gives 1.5.
  for (uint64_t j = 0; j < out.size(); ++j) out[j] = hi[j] > lo[j] ? (x.data[j] - lo[j]) / (hi[j] - lo[j]) : 0.0f;
  return Tensor::new_(std::move(out), x.shape, x.requires_grad);
}

Tensor Preprocessor::normalize_range(const Tensor& x, float low, float high) const {
  Tensor n = normalize(x);
  // For [-1, 1] a normalized 0.25 becomes 0.25 × 2 - 1 = -0.5. A feature without spread normalizes
  // to 0 and so lands on `low`.
  for (float& v : n.data) v = v * (high - low) + low;
  return n;
}

// ---- SyntheticData ------------------------------------------------------------

std::pair<std::vector<std::vector<float>>, std::vector<float>> SyntheticData::make_moons(uint64_t n_samples,
                                                                                       float noise, bool shuffle) {
  // A zero, negative or unbounded range has no uniform draw.
  if (!(noise > 0.0f) || !std::isfinite(2.0f * noise)) fatal("Noise level must be greater than 0 and finite");
  constexpr float kPi = std::numbers::pi_v<float>;
  const uint64_t n_out = n_samples / 2;
  // The lower moon takes the odd sample: 5 samples split into 2 and 3. A moon with no points skips
  // its loop, so its count is never a zero divisor.
  const uint64_t n_in = n_samples - n_out;
  auto jitter = [noise] { return support::uniform_f32(-noise, noise); };

  std::vector<std::vector<float>> points;
  std::vector<float> labels;
  points.reserve(n_samples);
  labels.reserve(n_samples);
  for (uint64_t i = 0; i < n_out; ++i) {
    float angle = static_cast<float>(i) * kPi / static_cast<float>(n_out);
    float u1 = jitter(), u2 = jitter();
    points.push_back({std::cos(angle) + u1, std::sin(angle) + u2});
    labels.push_back(0.0f);
  }
  for (uint64_t i = 0; i < n_in; ++i) {
    float angle = static_cast<float>(i) * kPi / static_cast<float>(n_in);
    float u1 = jitter(), u2 = jitter();
    // The upper half circle turned over and shifted: without jitter it starts at (0, 0.5) and
    // reaches its lowest point (1, -0.5) at angle π/2, inside the span of the other moon.
    points.push_back({1.0f - std::cos(angle) + u1, 1.0f - std::sin(angle) - 0.5f + u2});
    labels.push_back(1.0f);
  }
  if (shuffle) {
    std::vector<uint64_t> order = identity_order(n_samples);
    shuffle_in_place(order);
    std::vector<std::vector<float>> p(n_samples);
    std::vector<float> l(n_samples);
    for (uint64_t k = 0; k < n_samples; ++k) {
      // `order` holds each index once, so no point is moved from twice.
      p[k] = std::move(points[order[k]]);
      l[k] = labels[order[k]];
    }
    points = std::move(p);
    labels = std::move(l);
  }
  return {std::move(points), std::move(labels)};
}

}  // namespace kivo::ml::data
