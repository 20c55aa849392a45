// The training side of the library: losses behind `LossFunction`, the
// per-epoch history `Metrics`, and `Trainer`, which runs epochs over a
// `DataLoader`, scores every sample, drives an `Optimizer`, validates,
// prints one progress line per epoch, stops early and writes checkpoints.
//
// The loop asks for no gradient and calls no `backward`, so it changes no
// weight yet; checkpoints hold a placeholder text. Progress lines go to C
// stdout.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ml/data.hpp"
#include "ml/nn.hpp"
#include "ml/optim.hpp"
#include "support/result.hpp"

namespace kivo::ml::training {

using data::DataLoader;
using nn::Layer;
using optim::Optimizer;
using tensor::Tensor;

class LossFunction {
 public:
  virtual ~LossFunction() = default;
  // A one-element tensor holding the loss; it records when either operand does.
  virtual Tensor compute(const Tensor& predictions, const Tensor& targets) const = 0;
  // The loss's gradient with respect to the predictions, without recording.
  virtual Tensor gradient(const Tensor& predictions, const Tensor& targets) const = 0;
};

// Mean of squared differences; needs equal shapes.
class MSELoss : public LossFunction {
 public:
  Tensor compute(const Tensor& predictions, const Tensor& targets) const override;
  Tensor gradient(const Tensor& predictions, const Tensor& targets) const override;
};

// Binary cross-entropy over the shorter of the two element counts, with
// predictions clamped to [1e-12, 1] (NaN read as 1e-12); divided by the
// prediction count unless summing.
class BCELoss : public LossFunction {
 public:
  bool sum_reduction = false;

  BCELoss() = default;
  explicit BCELoss(bool sum_reduction) : sum_reduction(sum_reduction) {}

  Tensor compute(const Tensor& predictions, const Tensor& targets) const override;
  Tensor gradient(const Tensor& predictions, const Tensor& targets) const override;
};

// Counts the targets whose class (the value truncated to an index) is not
// `ignore_index`; only the targets are read.
class CrossEntropyLoss : public LossFunction {
 public:
  std::optional<uint64_t> ignore_index;
  bool sum_reduction = false;

  CrossEntropyLoss() = default;
  CrossEntropyLoss(std::optional<uint64_t> ignore_index, bool sum_reduction)
      : ignore_index(ignore_index), sum_reduction(sum_reduction) {}

  Tensor compute(const Tensor& predictions, const Tensor& targets) const override;
  Tensor gradient(const Tensor& predictions, const Tensor& targets) const override;
};

// The history of a trainer: entry k of every list belongs to epoch k + 1.
struct Metrics {
  std::vector<float> train_losses;
  std::vector<float> val_losses;
  std::vector<float> train_accuracies;
  std::vector<float> val_accuracies;
  std::vector<float> learning_rates;
  std::vector<double> epoch_times;  // seconds

  void add_epoch(float train_loss, float val_loss, float train_accuracy, float val_accuracy, float learning_rate,
                 double epoch_time);
  // The lowest validation loss (a NaN entry never wins over a number);
  // nullopt for an empty history.
  std::optional<float> best_val_loss() const;
  // The highest validation accuracy, alike.
  std::optional<float> best_val_accuracy() const;

  // A JSON object of the six lists in declaration order. NaN and infinities
  // are written as null, which reads back as NaN.
  std::string to_json() const;
  // Reads the object form (any key order) or the array form of the six lists.
  static support::Result<Metrics> from_json(std::string_view text);

  friend bool operator==(const Metrics&, const Metrics&) = default;
};

// The four results of one epoch.
struct EpochResult {
  float train_loss = 0.0f;
  float val_loss = 0.0f;
  float train_accuracy = 0.0f;
  float val_accuracy = 0.0f;
};

class Trainer {
 public:
  std::unique_ptr<Layer> model;
  std::unique_ptr<Optimizer> optimizer;
  std::unique_ptr<LossFunction> loss_function;
  Metrics metrics;
  std::optional<std::string> checkpoint_dir;
  uint64_t early_stopping_patience = 0;  // 0: no early stopping, no best-model checkpoint
  uint64_t epochs_without_improvement = 0;
  float best_validation_loss = std::numeric_limits<float>::infinity();

  static Trainer new_(std::unique_ptr<Layer> model, std::unique_ptr<Optimizer> optimizer,
                      std::unique_ptr<LossFunction> loss_function, uint64_t early_stopping_patience);
  // Checkpoints go below `dir` from now on; nothing is created yet.
  Trainer with_checkpoint_dir(std::string_view dir) &&;

  // Runs up to `epochs` epochs, printing a line after each; `validation`
  // may be null.
  const Metrics& train(DataLoader& train_loader, DataLoader* validation, uint64_t epochs);
  // One epoch in training mode, then validation (the model still in
  // training mode), the history entry, early-stopping bookkeeping and
  // checkpoints. Checkpoint errors are ignored.
  EpochResult train_epoch(DataLoader& train_loader, DataLoader* validation);
  // (loss, accuracy) over one pass, in whatever mode the model is in.
  std::pair<float, float> validate(DataLoader& loader);
  // Creates the parent directories and writes the placeholder checkpoint.
  support::Status save_checkpoint(std::string_view path) const;

 private:
  // Loss summed per batch and averaged over batches; accuracy per sample.
  std::pair<float, float> run_pass(DataLoader& loader, bool stepping);
};

}  // namespace kivo::ml::training
