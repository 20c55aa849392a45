// The data side of the library: datasets of (input, target) tensor pairs, a
// loader that cuts one into batches, per-feature statistics and scaling, and
// a synthetic two-moons set.
//
// Broken preconditions (a ratio outside (0, 1), a sample of the wrong width)
// stop the process; no operation returns an error value. Random draws come
// from the calling thread's generator.
#pragma once

#include <concepts>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ml/tensor.hpp"

namespace kivo::ml::data {

using tensor::Shape;
using tensor::Tensor;

// (input, target).
using Sample = std::pair<Tensor, Tensor>;
// (inputs, targets), in the loader's visiting order.
using Batch = std::pair<std::vector<Tensor>, std::vector<Tensor>>;

class Dataset {
 public:
  virtual ~Dataset() = default;
  virtual uint64_t len() const = 0;
  // Copies of the sample at `index`, or nullopt past the end.
  virtual std::optional<Sample> get(uint64_t index) const = 0;
  virtual std::vector<Sample> get_all() const = 0;
};

class MemoryDataset : public Dataset {
 public:
  std::vector<Tensor> features;
  std::vector<Tensor> labels;  // as long as `features`
  std::string name;

  // Needs as many labels as features.
  static MemoryDataset new_(std::vector<Tensor> features, std::vector<Tensor> labels, std::string_view name);
  // Each list becomes a tensor of its shape (no recording).
  static MemoryDataset from_raw_data(std::vector<std::vector<float>> features, std::vector<std::vector<float>> labels,
                                     const Shape& feature_shape, const Shape& label_shape, std::string_view name);

  uint64_t len() const override { return features.size(); }
  std::optional<Sample> get(uint64_t index) const override;
  std::vector<Sample> get_all() const override;

  // (training set "{name}_train", test set "{name}_test"): the first
  // trunc((1 - test_ratio)·n) samples of the (shuffled) order train. Needs
  // 0 < test_ratio < 1.
  std::pair<MemoryDataset, MemoryDataset> train_test_split(float test_ratio, bool shuffle) const;
};

// A table of rows with one label each.
struct CSVDataset {
  std::vector<std::vector<float>> rows;
  std::vector<float> labels;

  // Rows become 1-D tensors [row length], labels tensors [1].
  MemoryDataset to_memory_dataset(std::string_view name) const;
};

class DataLoaderIter;

class DataLoader {
 public:
  std::unique_ptr<Dataset> dataset;
  std::vector<uint64_t> indices;  // visiting order
  uint64_t batch_size = 0;
  uint64_t position = 0;  // next position in `indices`
  bool shuffle = false;

  // Visits 0 .. n-1 in order until the first reset; checks nothing.
  static DataLoader new_(std::unique_ptr<Dataset> dataset, uint64_t batch_size, bool shuffle);
  template <std::derived_from<Dataset> D>
  static DataLoader new_(D dataset, uint64_t batch_size, bool shuffle) {
    return new_(std::make_unique<D>(std::move(dataset)), batch_size, shuffle);
  }

  // Starts a pass; with `shuffle` the order is permuted (Fisher-Yates).
  void reset();
  // The next batch of the pass, or nullopt when the pass has ended (and on
  // every call after that until the next reset). A batch size of 0 gives
  // nullopt at once.
  std::optional<Batch> next_batch();
  // ⌈len / batch_size⌉; needs batch_size ≥ 1.
  uint64_t num_batches() const;
  // Resets and yields the batches of one pass.
  DataLoaderIter iter();
};

// One pass over a loader: `next()` calls, or a range-for over the batches.
class DataLoaderIter {
 public:
  explicit DataLoaderIter(DataLoader& loader) : loader_(&loader) {}

  std::optional<Batch> next() { return loader_->next_batch(); }

  class iterator {
   public:
    using value_type = Batch;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    explicit iterator(DataLoader* loader) : loader_(loader) { advance(); }
    Batch& operator*() { return *current_; }
    iterator& operator++() {
      advance();
      return *this;
    }
    void operator++(int) { advance(); }
    bool operator==(std::default_sentinel_t) const { return !current_.has_value(); }

   private:
    void advance() { current_ = loader_->next_batch(); }
    DataLoader* loader_ = nullptr;
    std::optional<Batch> current_;
  };

  iterator begin() { return iterator(loader_); }
  std::default_sentinel_t end() { return {}; }

 private:
  DataLoader* loader_;
};

// Per-feature statistics of a set of samples, for scaling later samples.
struct Preprocessor {
  std::optional<std::vector<float>> mean;
  std::optional<std::vector<float>> std_dev;  // population deviation
  std::optional<std::vector<float>> min;
  std::optional<std::vector<float>> max;

  // Replaces all four statistics; an empty list changes nothing. Samples
  // must not be longer than the first.
  void fit(const std::vector<Tensor>& samples);
  // (x - mean) / std_dev per feature.
  Tensor standardize(const Tensor& x) const;
  // (x - min) / (max - min) per feature, 0.0 where max ≤ min.
  Tensor normalize(const Tensor& x) const;
  // normalize, mapped onto [low, high].
  Tensor normalize_range(const Tensor& x, float low, float high) const;
};

struct SyntheticData {
  // (points, labels): n/2 points of the upper moon labelled 0.0, then the
  // rest on the lower moon labelled 1.0, each coordinate jittered by
  // U[-noise, noise); shuffling permutes points and labels together. Needs
  // a noise level greater than 0 and finite.
  static std::pair<std::vector<std::vector<float>>, std::vector<float>> make_moons(uint64_t n_samples, float noise,
                                                                                  bool shuffle);
};

struct ImageAugmentation {
  // A copy: no augmentation is defined yet.
  Tensor apply(const Tensor& image) const { return image; }
};

}  // namespace kivo::ml::data
