/*
 * Runs training and keeps its history. Trainer::train repeats train_epoch, which passes over the
 * training loader and, when given, the validation loader, appends the figures to the metrics, then
 * updates early stopping and writes checkpoints. Both passes share run_pass, which feeds each
 * input through the model and the output to the loss function; only a training pass calls the
 * optimiser, before and after each batch. Metrics, best loss and the count of epochs without
 * improvement live in the trainer, so a second call to train continues from them.
 */
#include "ml/training.hpp"

#include <fcntl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "ml/convert.hpp"
#include "ml/fatal.hpp"
#include "runtime/host.hpp"
#include "support/file.hpp"
#include "support/json/json.hpp"

namespace kivo::ml::training {

namespace {

constexpr std::string_view kCheckpointText = "Model checkpoint placeholder";

// NaN is tested first because max and min would hand it through. The lower bound keeps log(p)
// finite, at about -27.6.
float clamped_probability(float p) { return std::isnan(p) ? 1e-12f : std::min(std::max(p, 1e-12f), 1.0f); }

// Counts kept in 32 bits wrap as two's complement rather than overflow.
void count_one(int32_t& n) { n = static_cast<int32_t>(static_cast<uint32_t>(n) + 1u); }

// "{:.4f}" with the spellings of the debug forms for values without digits.
std::string fixed(float v, int decimals) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  return fmt::format("{:.{}f}", v, decimals);
}

// An f32 as the double of its shortest text, so 0.1f is written as 0.1.
double json_number(float v) {
  if (!std::isfinite(v)) return v;
  // The shortest form of a float fits easily, -1.1754944e-38 being 14 characters, so only the end
  // pointer is taken from the result.
  char buf[32];
  auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  double d = v;
  std::from_chars(buf, end, d);
  return d;
}

// A list of numbers; null stands for a value JSON cannot hold (NaN).
template <class F>
support::Result<std::vector<F>> read_numbers(const support::json::Value& v) {
  return support::json::get_list(v, [](const support::json::Value& item) -> support::Result<F> {
    if (item.is_null()) return std::numeric_limits<F>::quiet_NaN();
    auto d = support::json::get_f64(item);
    if (!d.ok()) return support::fail(d.error());
    // Narrowing undoes json_number: 0.1 read as a double becomes 0.1f again.
    return static_cast<F>(*d);
  });
}

}  // namespace

// ---- losses -------------------------------------------------------------------

Tensor MSELoss::compute(const Tensor& p, const Tensor& t) const {
  require_equal(p.shape, t.shape, "Shape mismatch for MSE loss");
  float sum = 0.0f;
  for (size_t i = 0; i < p.data.size(); ++i) {
    float d = p.data[i] - t.data[i];
    sum += d * d;
  }
  // For predictions {1, 3} and targets {0, 1} the sum is 1 + 4 = 5 and the loss 2.5. The scalar
  // inherits the flag but gets no operation or children, so a walk of the record ends at the loss.
  return Tensor::scalar(sum / static_cast<float>(p.numel()), p.requires_grad || t.requires_grad);
}

Tensor MSELoss::gradient(const Tensor& p, const Tensor& t) const {
  require_equal(p.shape, t.shape, "Shape mismatch for MSE gradient");
  // Derivative of the mean of squares. Predictions {1, 3} against {0, 1} give a factor of 2 / 2 =
  // 1 and the gradient {1, 2}.
  const float factor = 2.0f / static_cast<float>(p.numel());
  std::vector<float> out(p.numel());
  for (size_t i = 0; i < out.size(); ++i) out[i] = (p.data[i] - t.data[i]) * factor;
  return Tensor::new_(std::move(out), p.shape, false);
}

Tensor BCELoss::compute(const Tensor& p, const Tensor& t) const {
  // Elements are paired by position up to the shorter list; the shapes themselves are not
  // compared.
  const size_t m = std::min(p.data.size(), t.data.size());
  float sum = 0.0f;
  for (size_t i = 0; i < m; ++i) {
    float prob = clamped_probability(p.data[i]);
    float target = t.data[i];
    // A term whose weight is zero adds nothing: a prediction of exactly 1.0
    // would otherwise give 0·ln(0), NaN, for a perfect answer.
    float term = 0.0f;
    if (target != 0.0f) term += target * std::log(prob);
    if (1.0f - target != 0.0f) term += (1.0f - target) * std::log(1.0f - prob);
    // Logarithms of probabilities are at most 0, so for targets in [0, 1] subtracting makes the
    // loss grow: a prediction of 0.8 for target 1 adds about 0.223.
    sum -= term;
  }
  if (!sum_reduction) sum /= static_cast<float>(p.numel());
  return Tensor::scalar(sum, p.requires_grad || t.requires_grad);
}

Tensor BCELoss::gradient(const Tensor& p, const Tensor& t) const {
  const size_t m = std::min(p.data.size(), t.data.size());
  std::vector<float> out(m);
  for (size_t i = 0; i < m; ++i) {
    float prob = clamped_probability(p.data[i]);
    // Derivative of one element's loss with respect to its probability; 0.8 against target 1 gives
    // -0.2 / 0.16 = -1.25.
    out[i] = (prob - t.data[i]) / ((1.0f - prob) * prob);
  }
  return Tensor::new_(std::move(out), p.shape, false);
}

Tensor CrossEntropyLoss::compute(const Tensor& p, const Tensor& t) const {
  float loss = 0.0f;
  uint64_t count = 0;
  for (float target : t.data) {
    if (ignore_index && saturating_u64(target) == *ignore_index) continue;
    loss += 1.0f;
    ++count;
  }
  // When every target was ignored the mean is 0 rather than 0 / 0.
  if (!sum_reduction) loss = count > 0 ? loss / static_cast<float>(count) : 0.0f;
  return Tensor::scalar(loss, p.requires_grad || t.requires_grad);
}

Tensor CrossEntropyLoss::gradient(const Tensor& p, const Tensor&) const { return Tensor::zeros(p.shape, false); }

// ---- Metrics ------------------------------------------------------------------

void Metrics::add_epoch(float train_loss, float val_loss, float train_accuracy, float val_accuracy,
                        float learning_rate, double epoch_time) {
  // The six lists grow together, so one index describes the same epoch in each. train_epoch also
  // uses the length of train_losses as its epoch number.
  train_losses.push_back(train_loss);
  val_losses.push_back(val_loss);
  train_accuracies.push_back(train_accuracy);
  val_accuracies.push_back(val_accuracy);
  learning_rates.push_back(learning_rate);
  epoch_times.push_back(epoch_time);
}

std::optional<float> Metrics::best_val_loss() const {
  // Nothing recorded gives nullopt, which callers can tell apart from NaN, the result when entries
  // exist but hold no number.
  if (val_losses.empty()) return std::nullopt;
  // fmin passes over NaN, so NaN survives only when every entry is NaN.
  float best = std::numeric_limits<float>::quiet_NaN();
  for (float v : val_losses) best = std::fmin(best, v);
  return best;
}

std::optional<float> Metrics::best_val_accuracy() const {
  if (val_accuracies.empty()) return std::nullopt;
  // fmax replaces the initial NaN with the first real number, so {NaN, 0.5, 0.7} gives 0.7.
  float best = std::numeric_limits<float>::quiet_NaN();
  for (float v : val_accuracies) best = std::fmax(best, v);
  return best;
}

std::string Metrics::to_json() const {
  auto list = [](const auto& values) {
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (auto v : values) {
      // Only floats need the detour through json_number; epoch_times already holds doubles. The
      // ordered JSON type keeps the keys in the order they are assigned below.
      if constexpr (std::is_same_v<decltype(v), float>) a.push_back(json_number(v));
      else a.push_back(v);
    }
    return a;
  };
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["train_losses"] = list(train_losses);
  j["val_losses"] = list(val_losses);
  j["train_accuracies"] = list(train_accuracies);
  j["val_accuracies"] = list(val_accuracies);
  j["learning_rates"] = list(learning_rates);
  j["epoch_times"] = list(epoch_times);
  return support::json::write_compact(j);
}

support::Result<Metrics> Metrics::from_json(std::string_view text) {
  return support::json::parse_as(text, [](const support::json::Value& v) -> support::Result<Metrics> {
    static constexpr support::json::Field kFields[] = {{"train_losses"},   {"val_losses"},     {"train_accuracies"},
                                                       {"val_accuracies"}, {"learning_rates"}, {"epoch_times"}};
    support::json::RecordReader r(v, "struct Metrics", kFields);
    Metrics m;
    r.read_with("train_losses", m.train_losses, read_numbers<float>)
        .read_with("val_losses", m.val_losses, read_numbers<float>)
        .read_with("train_accuracies", m.train_accuracies, read_numbers<float>)
        .read_with("val_accuracies", m.val_accuracies, read_numbers<float>)
        .read_with("learning_rates", m.learning_rates, read_numbers<float>)
        .read_with("epoch_times", m.epoch_times, read_numbers<double>);
    // Errors are checked once after the whole chain, so a partly filled Metrics is never returned.
    if (!r.ok()) return support::fail(r.error());
    return m;
  });
}

// ---- Trainer ------------------------------------------------------------------

Trainer Trainer::new_(std::unique_ptr<Layer> model, std::unique_ptr<Optimizer> optimizer,
                      std::unique_ptr<LossFunction> loss_function, uint64_t early_stopping_patience) {
  // Takes ownership of all three parts, which must not be null: the training loop dereferences
  // them unchecked. A patience of 0 turns off early stopping and, with it, the best_model
  // checkpoint.
  Trainer t;
  t.model = std::move(model);
  t.optimizer = std::move(optimizer);
  t.loss_function = std::move(loss_function);
  t.early_stopping_patience = early_stopping_patience;
  return t;
}

// Callable only on an rvalue, so it chains onto new_; the trainer is moved out, together with the
// model it owns.
Trainer Trainer::with_checkpoint_dir(std::string_view dir) && {
  checkpoint_dir = std::string(dir);
  return std::move(*this);
}

const Metrics& Trainer::train(DataLoader& train_loader, DataLoader* validation, uint64_t epochs) {
  fmt::print(stdout, "Starting training for {} epochs\n", epochs);
  for (uint64_t epoch = 1; epoch <= epochs; ++epoch) {
    EpochResult r = train_epoch(train_loader, validation);
    float lr = optimizer->current_learning_rate();
    fmt::print(stdout, "Epoch {}/{}: train_loss={}, val_loss={}, train_acc={}, val_acc={}, lr={}\n", epoch, epochs,
               fixed(r.train_loss, 4), fixed(r.val_loss, 4), fixed(r.train_accuracy, 4), fixed(r.val_accuracy, 4),
               fixed(lr, 6));
    // The counter was updated inside train_epoch and is not reset between calls to train, so a new
    // run can stop after its first epoch if the loss still does not improve.
    if (early_stopping_patience > 0 && epochs_without_improvement >= early_stopping_patience) {
      fmt::print(stdout, "Early stopping triggered after {} epochs\n", epoch);
      break;
    }
  }
  // Refers to the trainer's own history: it includes epochs from earlier calls, grows with later
  // ones and must not outlive the trainer.
  return metrics;
}

EpochResult Trainer::train_epoch(DataLoader& train_loader, DataLoader* validation) {
  const auto start = std::chrono::steady_clock::now();
  model->train(true);
  EpochResult r;
  std::tie(r.train_loss, r.train_accuracy) = run_pass(train_loader, true);
  if (validation != nullptr) std::tie(r.val_loss, r.val_accuracy) = validate(*validation);
  // Covers both passes but not the checkpoint writes below.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  metrics.add_epoch(r.train_loss, r.val_loss, r.train_accuracy, r.val_accuracy, optimizer->current_learning_rate(),
                    seconds);

  if (early_stopping_patience > 0) {
    // Only a strictly lower loss counts, so a tie or NaN is no improvement. With a best of 0.5 and
    // a patience of 2, following losses of 0.6 and 0.5 raise the counter to 2 and train stops.
    if (r.val_loss < best_validation_loss) {
      best_validation_loss = r.val_loss;
      epochs_without_improvement = 0;
      // The status is dropped on purpose of continuing: a failed write does not interrupt
      // training.
      if (checkpoint_dir) (void)save_checkpoint(fmt::format("{}/best_model", *checkpoint_dir));
    } else {
      ++epochs_without_improvement;
    }
  }
  // Counts this epoch too, since add_epoch ran above, and spans calls to train: after a first run
  // of three epochs, the second epoch of the next run writes epoch_5.
  const uint64_t recorded = metrics.train_losses.size();
  if (checkpoint_dir && recorded % 5 == 0) {
    (void)save_checkpoint(fmt::format("{}/epoch_{}", *checkpoint_dir, recorded));
  }
  return r;
}

std::pair<float, float> Trainer::validate(DataLoader& loader) { return run_pass(loader, false); }

std::pair<float, float> Trainer::run_pass(DataLoader& loader, bool stepping) {
  loader.reset();
  float total_loss = 0.0f;
  int32_t batches = 0;
  int32_t correct = 0;
  uint64_t samples = 0;
  while (auto batch = loader.next_batch()) {
    auto& [inputs, targets] = *batch;
    if (stepping) optimizer->clear_gradients();
    float batch_loss = 0.0f;
    // Surplus inputs or targets are not evaluated, but samples below counts every input.
    const size_t pairs = std::min(inputs.size(), targets.size());
    for (size_t i = 0; i < pairs; ++i) {
      Tensor output = model->forward(inputs[i]);
      Tensor loss = loss_function->compute(output, targets[i]);
      // Guards the read of data[0]; a loss with several elements contributes only its first.
      if (loss.data.empty()) fatal("Loss result has no elements");
      batch_loss += loss.data[0];
      // Accuracy is defined for single-element outputs only, split at 0.5, with 0.5 itself on the
      // low side. Larger outputs never raise correct, so accuracy stays 0 for them.
      if (output.numel() == 1 && targets[i].numel() == 1) {
        float o = output.data[0], t = targets[i].data[0];
        // Written so that NaN on either side is never correct.
        if ((o > 0.5f && t > 0.5f) || (o <= 0.5f && t <= 0.5f)) count_one(correct);
      }
    }
    if (stepping) optimizer->step();
    total_loss += batch_loss;
    samples += inputs.size();
    count_one(batches);
  }
  // The mean is over batches, not samples: batch sums of 4 and 2 give 3, so the figure grows with
  // the batch size. A loader without batches gives 0 for both results.
  float loss = batches != 0 ? total_loss / static_cast<float>(batches) : 0.0f;
  float accuracy = samples != 0 ? static_cast<float>(correct) / static_cast<float>(samples) : 0.0f;
  return {loss, accuracy};
}

support::Status Trainer::save_checkpoint(std::string_view path) const {
  // The system would stop reading the name at a NUL and write elsewhere.
  if (path.find('\0') != std::string_view::npos) return support::fail(support::os_error(EINVAL));
  const std::filesystem::path file{std::string(path)};
  if (file.has_parent_path()) {
    std::error_code ec;
    // Directories that already exist are no error, and the error_code overload reports failure
    // without throwing.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return support::fail(support::os_error(ec.value()));
  }
  // O_TRUNC discards the previous content, so saving to the same path again replaces the file. A
  // failed open leaves its reason in errno, which must be read before another call can change it.
  support::Fd fd(runtime::retry_on_eintr(
      [&] { return ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); }));
  if (!fd.ok()) return support::fail(support::os_error(errno));
  if (int err = support::write_all(fd.get(), kCheckpointText)) return support::fail(support::os_error(err));
  // Closed explicitly because close can report a delayed write error, which a destructor could not
  // return to the caller.
  if (int err = fd.close()) return support::fail(support::os_error(err));
  return support::ok_status();
}

}  // namespace kivo::ml::training
