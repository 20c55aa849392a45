/*
 * Checks the loss functions, the metrics record and the training loop, including what an epoch
 * prints and writes to disk. Small test classes make the numbers computable by hand: one model
 * passes its input through, another replays a list, and one loss takes the prediction as its
 * value, so a test can dictate the loss of each epoch. Calls to train() run under stdout capture,
 * which yields the lines to compare and keeps them out of the test log. Metrics, the best loss and
 * the epoch numbering of checkpoints live on in the trainer, so the order of calls within a test
 * matters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "ml/training.hpp"
#include "runtime/host.hpp"
#include "runtime/stdout_capture.hpp"

namespace {

using namespace kivo::ml::training;
using kivo::ml::data::MemoryDataset;
using kivo::ml::nn::Dense;
using kivo::ml::optim::SGD;
using kivo::ml::tensor::Shape;
namespace fs = std::filesystem;

// Returns its input, so a test chooses every output through the data.
class Echo : public Layer {
 public:
  std::string debug_text() const override { return "Echo"; }
  Tensor forward(const Tensor& input) const override { return input; }
  // With no parameters there is nothing for the optimiser to change, so outputs stay equal to the
  // data in each epoch.
  std::vector<Tensor> parameters() const override { return {}; }
  void train(bool) override {}
  std::string_view name() const override { return "Echo"; }
};

// Returns the next value of a script on each call, as a one-element tensor.
class Scripted : public Layer {
 public:
  explicit Scripted(std::vector<float> script) : script_(std::move(script)) {}
  std::string debug_text() const override { return "Scripted"; }
  // Each call uses up one value whatever the input is, so the script's length limits how many
  // forward calls a test may make. at() throws on one call too many instead of reading past the
  // end.
  Tensor forward(const Tensor&) const override { return Tensor::scalar(script_.at(next_++), false); }
  std::vector<Tensor> parameters() const override { return {}; }
  void train(bool) override {}
  std::string_view name() const override { return "Scripted"; }

 private:
  std::vector<float> script_;
  // Mutable because forward is const in the interface yet has to advance the script.
  mutable size_t next_ = 0;
};

// The prediction's first element is the loss.
class ValueLoss : public LossFunction {
 public:
  // Ignores the targets and reads element 0 unchecked, so the model has to return at least one
  // element.
  Tensor compute(const Tensor& p, const Tensor&) const override { return Tensor::scalar(p.data[0], false); }
  Tensor gradient(const Tensor& p, const Tensor&) const override { return p; }
};

// Returns a result of shape [0], which holds no data, to reach the trainer's check that a loss has
// a value to read.
class EmptyLoss : public LossFunction {
 public:
  Tensor compute(const Tensor&, const Tensor&) const override { return Tensor::new_({}, {0}, false); }
  Tensor gradient(const Tensor& p, const Tensor&) const override { return p; }
};

// Both shapes describe a single sample, not a batch: the outer vectors hold one flat vector per
// sample, and batch_size does the grouping.
DataLoader loader_of(std::vector<std::vector<float>> inputs, std::vector<std::vector<float>> targets, Shape in_shape,
                     Shape target_shape, uint64_t batch_size) {
  return DataLoader::new_(MemoryDataset::from_raw_data(std::move(inputs), std::move(targets), in_shape, target_shape,
                                                       "t"),
                          batch_size, false);
}

// A patience of 0 turns early stopping off. The optimiser has the default learning rate of 0.01,
// which the epoch line test expects to see printed as lr=0.010000.
Trainer trainer_of(std::unique_ptr<Layer> model, std::unique_ptr<LossFunction> loss, uint64_t patience) {
  return Trainer::new_(std::move(model), std::make_unique<SGD>(SGD::default_()), std::move(loss), patience);
}

// A fresh directory under the test temp directory, removed afterwards.
class TempDir {
 public:
  TempDir() {
    // The counter separates directories made by one process, and the process id in the name
    // separates test processes that run side by side.
    static int counter = 0;
    path_ = fs::path(testing::TempDir()) / ("kivo_ml_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Clears what an earlier process with the same id may have left behind, so that checks for
    // absent files start from an empty directory.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Reads the whole file in binary mode, so line endings are not translated. A file that cannot be
// opened gives an empty string and no error.
std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(MlLoss, Values) {
  auto t = [](std::vector<float> d) {
    // The size has to be read before the next line moves d away.
    Shape shape{d.size()};
    return Tensor::new_(std::move(d), std::move(shape), false);
  };
  struct Case {
    const char* label;
    // A reference, since LossFunction is abstract and cannot be stored by value. The loss objects
    // therefore have to outlive the table.
    const LossFunction& loss;
    Tensor predictions;
    Tensor targets;
    float expected;
  };
  const MSELoss mse;
  const BCELoss bce, bce_sum(true);
  const CrossEntropyLoss ce, ce_ignore(2, false), ce_ignore_sum(2, true);
  // The mse case is (0 + 4) / 2 = 2. With two predictions and one target, BCE adds up the one
  // complete pair but still divides by 2. Clamping to 1e-12 keeps the logarithm finite at 0 and
  // also catches NaN. For the ignored class a target is cut to a whole number first, so 2.7 counts
  // as class 2 and is skipped like 2.0.
  const Case cases[] = {
      {"mse", mse, t({1, 2}), t({1, 4}), 2.0f},
      {"bce clamps 0 to 1e-12", bce, t({0.0f}), t({1.0f}), -std::log(1e-12f)},
      {"bce NaN prediction reads as 1e-12", bce, t({NAN}), t({1.0f}), -std::log(1e-12f)},
      {"bce perfect answer of 1.0", bce, t({1.0f, 0.0f}), t({1.0f, 0.0f}), 0.0f},
      {"bce divides by the prediction count", bce, t({0.5f, 0.5f}), t({1.0f}), -std::log(0.5f) / 2},
      {"bce sum", bce_sum, t({0.5f, 0.5f}), t({1.0f, 0.0f}), -2 * std::log(0.5f)},
      {"cross-entropy", ce, t({0.3f}), t({0.0f, 5.0f, 7.0f}), 1.0f},
      {"cross-entropy without targets", ce, t({0.3f}), t({}), 0.0f},
      {"cross-entropy ignoring class 2", ce_ignore, t({}), t({2.0f, 2.7f, 1.0f}), 1.0f},
      {"cross-entropy ignoring, summed", ce_ignore_sum, t({}), t({2.0f, 2.7f, 1.0f, -3.0f}), 2.0f},
  };
  for (const auto& c : cases) {
    Tensor got = c.loss.compute(c.predictions, c.targets);
    EXPECT_EQ(got.shape, (Shape{1})) << c.label;
    EXPECT_FLOAT_EQ(got.data[0], c.expected) << c.label;
  }
  // -ln(1e-12) is 12 * ln(10), about 27.631. The literal checks the clamp without going through
  // std::log as the table does.
  EXPECT_NEAR(bce.compute(t({0.0f}), t({1.0f})).data[0], 27.631021f, 1e-4f);
  EXPECT_TRUE(mse.compute(Tensor::new_({1}, {1}, true), t({1})).requires_grad);
  // The mean over no elements is 0 / 0, so the result is NaN and the call does not stop the
  // process.
  EXPECT_TRUE(std::isnan(mse.compute(t({}), t({})).data[0]));

  // The gradient is 2 * (p - t) / n, so the second element is 2 * (2 - 4) / 2 = -2.
  EXPECT_EQ(mse.gradient(t({1, 2}), t({1, 4})), t({0, -2}));
  EXPECT_EQ(ce.gradient(t({1, 2}), t({})), t({0, 0}));
  // For a target of 1 the gradient is -1 / p, here -1 / 0.5 = -2.
  EXPECT_EQ(bce.gradient(t({0.5f}), t({1.0f})), t({-2.0f}));
}

TEST(MlMetrics, BestValues) {
  Metrics m;
  EXPECT_FALSE(m.best_val_loss().has_value());
  EXPECT_FALSE(m.best_val_accuracy().has_value());
  // Each value goes into both validation series, so the smallest is the best loss and the largest
  // the best accuracy. The leading NaN matters: a running minimum that started from it would never
  // be replaced, because comparisons with NaN are false.
  for (float v : {NAN, 0.4f, 0.2f, NAN}) m.add_epoch(0, v, 0, v, 0.01f, 1.0);
  EXPECT_EQ(m.best_val_loss(), 0.2f);
  EXPECT_EQ(m.best_val_accuracy(), 0.4f);

  Metrics all_nan;
  all_nan.add_epoch(0, NAN, 0, NAN, 0, 0);
  // With nothing but NaN the optional is filled and holds NaN; an empty optional means that no
  // epoch was added.
  EXPECT_TRUE(std::isnan(*all_nan.best_val_loss()));
}

TEST(MlMetrics, JsonForm) {
  Metrics m;
  m.add_epoch(0.5f, 0.25f, 0.1f, 1.0f, 0.01f, 0.125);
  m.add_epoch(0.3f, NAN, 0.7f, 0.0f, 0.01f, 2.0);
  const std::string text = m.to_json();
  // JSON has no NaN, so it is written as null. Floats are printed in their short form: 0.7f
  // appears as 0.7 and not as the 0.69999998... it would show once widened to double.
  EXPECT_EQ(text,
            "{\"train_losses\":[0.5,0.3],\"val_losses\":[0.25,null],\"train_accuracies\":[0.1,0.7],"
            "\"val_accuracies\":[1.0,0.0],\"learning_rates\":[0.01,0.01],\"epoch_times\":[0.125,2.0]}");

  auto back = Metrics::from_json(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->train_losses, m.train_losses);
  // NaN does not equal itself, so this series cannot be compared as a whole vector like the
  // others.
  EXPECT_TRUE(std::isnan(back->val_losses[1]));
  EXPECT_EQ(back->epoch_times, m.epoch_times);

  // An array is read by position, in the field order that to_json writes, so the sixth list
  // becomes epoch_times.
  auto from_array = Metrics::from_json("[[1],[2],[3],[4],[5],[6.5]]");
  ASSERT_TRUE(from_array.ok()) << from_array.error();
  EXPECT_EQ(from_array->val_losses, std::vector<float>{2});
  EXPECT_EQ(from_array->epoch_times, std::vector<double>{6.5});

  struct Case {
    const char* text;
    const char* error_part;
  };
  // In the second case train_losses is present, so the next field in order is the one reported.
  // Five lists are one short of the six fields, and a string in a list of numbers is a type error.
  const Case failures[] = {
      {"5", "struct Metrics"},
      {"{\"train_losses\":[]}", "missing field `val_losses`"},
      {"[[],[],[],[],[]]", "struct Metrics"},
      {"{\"train_losses\":[\"x\"],\"val_losses\":[],\"train_accuracies\":[],\"val_accuracies\":[],"
       "\"learning_rates\":[],\"epoch_times\":[]}",
       "invalid type"},
  };
  for (const auto& c : failures) {
    auto r = Metrics::from_json(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.text << " gave " << r.error();
  }
}

TEST(MlTrainer, EpochLinesAndPeriodicCheckpoints) {
  TempDir dir;
  const std::string ckpt = (dir.path() / "ckpt").string();
  std::vector<std::vector<float>> inputs, targets;
  for (int i = 0; i < 10; ++i) {
    inputs.push_back({float(i), float(-i)});
    targets.push_back({float(i % 2)});
  }
  // Each sample is a [1, 2] matrix because Dense accepts only 2D input. Ten samples in batches of
  // 4 leave a last batch of 2.
  DataLoader train = loader_of(inputs, targets, {1, 2}, {1, 1}, 4);
  DataLoader val = loader_of({{1, 1}, {2, 2}}, {{0}, {1}}, {1, 2}, {1, 1}, 4);
  Trainer trainer =
      trainer_of(std::make_unique<Dense>(Dense::new_(2, 1, true)), std::make_unique<MSELoss>(), 0).with_checkpoint_dir(ckpt);

  std::string out = kivo::test::capture_stdout([&] { trainer.train(train, &val, 10); });
  std::istringstream lines(out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "Starting training for 10 epochs");
  // The weights are random, so only the form of the losses can be checked. The pattern still
  // demands finite numbers, since "nan" or "inf" has no digits to match.
  const std::regex epoch_line(
      R"(^Epoch (\d+)/10: train_loss=-?\d+\.\d{4}, val_loss=-?\d+\.\d{4}, train_acc=\d\.\d{4}, val_acc=\d\.\d{4}, lr=0\.010000$)");
  for (int epoch = 1; epoch <= 10; ++epoch) {
    ASSERT_TRUE(std::getline(lines, line)) << out;
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, epoch_line)) << line;
    EXPECT_EQ(match[1].str(), std::to_string(epoch));
  }
  // Nothing may follow the tenth line, so writing checkpoints has to be silent on stdout.
  EXPECT_FALSE(std::getline(lines, line)) << "unexpected: " << line;

  for (const char* name : {"epoch_5", "epoch_10"}) {
    EXPECT_EQ(file_text(fs::path(ckpt) / name), "Model checkpoint placeholder") << name;
  }
  // Validation ran, but with patience 0 no best model is written. Epoch 1 leaves no file either,
  // as periodic checkpoints are due at every fifth epoch.
  EXPECT_FALSE(fs::exists(fs::path(ckpt) / "best_model"));
  EXPECT_FALSE(fs::exists(fs::path(ckpt) / "epoch_1"));
  // These five lists hold float and can share a pointer type; epoch_times holds double and is
  // checked separately.
  for (const auto* list : {&trainer.metrics.train_losses, &trainer.metrics.val_losses,
                           &trainer.metrics.train_accuracies, &trainer.metrics.val_accuracies,
                           &trainer.metrics.learning_rates}) {
    EXPECT_EQ(list->size(), 10u);
  }
  EXPECT_EQ(trainer.metrics.epoch_times.size(), 10u);

  // Numbering goes on across calls: five more epochs write epoch_15.
  (void)kivo::test::capture_stdout([&] { trainer.train(train, nullptr, 5); });
  EXPECT_TRUE(fs::exists(fs::path(ckpt) / "epoch_15"));
}

TEST(MlTrainer, EarlyStopping) {
  TempDir dir;
  const fs::path ckpt = dir.path() / "ckpt";
  // No training samples, one validation sample: each epoch's only forward
  // call is the validation's, which reads the next scripted loss.
  DataLoader empty = loader_of({}, {}, {1}, {1}, 4);
  DataLoader val = loader_of({{0}}, {{0}}, {1}, {1}, 1);
  // 1.0 sets the best loss, then 1.2 and 1.3 fail to beat it and use up the patience of 2. The
  // final 0.5 would count as an improvement, so a run that went on too long would show.
  Trainer trainer = trainer_of(std::make_unique<Scripted>(std::vector<float>{1.0f, 1.2f, 1.3f, 0.5f}),
                               std::make_unique<ValueLoss>(), 2)
                        .with_checkpoint_dir(ckpt.string());

  // This epoch consumes the 1.0. As it runs outside train(), the call to train() below still
  // numbers its own epochs from 1.
  trainer.train_epoch(empty, &val);
  EXPECT_TRUE(fs::exists(ckpt / "best_model"));
  EXPECT_EQ(trainer.best_validation_loss, 1.0f);
  // Removed so that the last check can tell whether a later epoch wrote the file again.
  fs::remove(ckpt / "best_model");

  std::string out = kivo::test::capture_stdout([&] { trainer.train(empty, &val, 10); });
  // Epoch 2 of this call is the third overall and so prints the third scripted value. The training
  // figures are zero because the training loader has no samples.
  EXPECT_NE(out.find("Epoch 2/10: train_loss=0.0000, val_loss=1.3000, train_acc=0.0000, val_acc=0.0000"),
            std::string::npos)
      << out;
  EXPECT_TRUE(out.ends_with("Early stopping triggered after 2 epochs\n")) << out;
  EXPECT_EQ(trainer.metrics.val_losses, (std::vector<float>{1.0f, 1.2f, 1.3f}));
  // The counter carries over between calls, while the count in the stop message covers only the
  // epochs of the current one: 2, although the metrics hold 3.
  EXPECT_EQ(trainer.epochs_without_improvement, 2u);
  EXPECT_FALSE(fs::exists(ckpt / "best_model")) << "only an improving epoch writes the best model";
}

TEST(MlTrainer, EarlyStoppingCountsEpochsOfOneCall) {
  DataLoader empty = loader_of({}, {}, {1}, {1}, 4);
  DataLoader val = loader_of({{0}}, {{0}}, {1}, {1}, 1);
  Trainer trainer = trainer_of(std::make_unique<Scripted>(std::vector<float>{1.0f, 1.2f, 1.3f}),
                               std::make_unique<ValueLoss>(), 2);
  // The improving epoch now falls inside the call, so the same three losses are reported as 3
  // epochs.
  std::string out = kivo::test::capture_stdout([&] { trainer.train(empty, &val, 10); });
  EXPECT_TRUE(out.ends_with("Early stopping triggered after 3 epochs\n")) << out;
  EXPECT_EQ(trainer.metrics.val_losses.size(), 3u);
}

TEST(MlTrainer, Scoring) {
  struct Case {
    const char* label;
    std::vector<std::vector<float>> outputs;  // through Echo: the inputs
    std::vector<std::vector<float>> targets;
    float loss;
    float accuracy;
  };
  // Accuracy asks whether output and target lie on the same side of 0.5, with 0.5 itself on the
  // lower side: 0.5 agrees with 0.3, but 0.7 does not agree with 0.5. NaN agrees with nothing; a
  // bare "greater than 0.5" test would put a NaN target on the lower side and match it with 0.2.
  // Both 0.04 losses are 0.2 squared, and four samples of 0.25 each make a batch loss of 1.
  const Case cases[] = {
      {"0.5 and 0.3 agree", {{0.5f}}, {{0.3f}}, 0.04f, 1.0f},
      {"0.7 and 0.5 disagree", {{0.7f}}, {{0.5f}}, 0.04f, 0.0f},
      {"NaN output", {{NAN}}, {{0.9f}}, NAN, 0.0f},
      {"NaN target", {{0.2f}}, {{NAN}}, NAN, 0.0f},
      {"three-element outputs are not scored", {{1, 1, 1}, {0, 0, 0}}, {{1, 1, 1}, {0, 0, 0}}, 0.0f, 0.0f},
      {"a batch is the sum of its samples", {{0.5f}, {0.5f}, {0.5f}, {0.5f}}, {{0}, {0}, {0}, {0}}, 1.0f, 1.0f},
      {"no samples", {}, {}, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    // Without samples there is no output to measure, so a size of 1 serves as the shape.
    Shape shape{c.outputs.empty() ? 1 : c.outputs[0].size()};
    DataLoader train = loader_of(c.outputs, c.targets, shape, shape, 4);
    Trainer trainer = trainer_of(std::make_unique<Echo>(), std::make_unique<MSELoss>(), 0);
    EpochResult r = trainer.train_epoch(train, nullptr);
    // NaN fails an equality check even against NaN, so it takes a branch of its own.
    if (std::isnan(c.loss)) EXPECT_TRUE(std::isnan(r.train_loss)) << c.label;
    else EXPECT_FLOAT_EQ(r.train_loss, c.loss) << c.label;
    EXPECT_EQ(r.train_accuracy, c.accuracy) << c.label;
    EXPECT_EQ(r.val_loss, 0.0f) << c.label;
    // Even an epoch over no samples adds an entry, which keeps the lists in step with the number
    // of epochs.
    EXPECT_EQ(trainer.metrics.train_losses.size(), 1u) << c.label;

    // The loader has already been walked once by train_epoch, so a matching accuracy also shows
    // that it can be walked again.
    auto [loss, accuracy] = trainer.validate(train);
    EXPECT_EQ(accuracy, c.accuracy) << c.label << " (validate)";
  }

  // Accuracy is per sample, loss per batch: batches of 4 and 1.
  DataLoader five = loader_of({{1}, {1}, {1}, {1}, {0}}, {{1}, {1}, {1}, {1}, {1}}, {1}, {1}, 4);
  Trainer trainer = trainer_of(std::make_unique<Echo>(), std::make_unique<MSELoss>(), 0);
  EpochResult r = trainer.train_epoch(five, nullptr);
  // The batch losses are 0 and 1, so their mean is 0.5, where a mean over samples would be 0.2.
  // For accuracy, 4 of 5 samples agree, which gives 0.8, where a mean over batches would be 0.5.
  EXPECT_FLOAT_EQ(r.train_loss, 0.5f);
  EXPECT_FLOAT_EQ(r.train_accuracy, 0.8f);
}

TEST(MlTrainer, CheckpointErrorsDoNotStopTraining) {
  TempDir dir;
  const fs::path blocker = dir.path() / "plain_file";
  // A plain file in place of the checkpoint directory makes writes below it fail. The temporary
  // stream closes at the end of the statement, so the file is complete before training starts.
  std::ofstream(blocker) << "x";
  DataLoader train = loader_of({{0.5f}}, {{0.5f}}, {1}, {1}, 1);
  Trainer trainer =
      trainer_of(std::make_unique<Echo>(), std::make_unique<MSELoss>(), 1).with_checkpoint_dir(blocker.string());
  (void)kivo::test::capture_stdout([&] { trainer.train(train, nullptr, 6); });
  // Two epochs fit a validation loss of 0 in each: the first improves on the starting value, the
  // second does not and uses up the patience of 1.
  EXPECT_EQ(trainer.metrics.train_losses.size(), 2u) << "stopped early by patience 1 without validation";

  Trainer no_patience =
      trainer_of(std::make_unique<Echo>(), std::make_unique<MSELoss>(), 0).with_checkpoint_dir(blocker.string());
  (void)kivo::test::capture_stdout([&] { no_patience.train(train, nullptr, 6); });
  // Six epochs go past the fifth, where the periodic checkpoint is due and fails, and the run
  // still completes.
  EXPECT_EQ(no_patience.metrics.train_losses.size(), 6u);

  auto status = no_patience.save_checkpoint((blocker / "epoch_5").string());
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find("(os error "), std::string::npos) << status.error();
  EXPECT_EQ(file_text(blocker), "x");

  // The explicit length keeps the embedded NUL, where a plain literal would end at "a". A C file
  // call would stop there too and write to the wrong path, so the save has to report an error.
  auto nul = no_patience.save_checkpoint(std::string("a\0b", 3));
  EXPECT_FALSE(nul.ok());

  // Neither "a" nor "b" exists yet, so the save has to create the missing parent directories.
  const fs::path nested = dir.path() / "a" / "b" / "best_model";
  ASSERT_TRUE(no_patience.save_checkpoint(nested.string()).ok());
  std::ofstream(nested) << "much longer old content";
  ASSERT_TRUE(no_patience.save_checkpoint(nested.string()).ok());
  EXPECT_EQ(file_text(nested), "Model checkpoint placeholder") << "the old file is truncated";
}

TEST(MlTrainerDeathTest, BrokenPreconditionsStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* label;
    std::function<void()> run;
    const char* message;
  };
  // [2] and [1, 2] hold the same number of elements, so the MSE case shows that shapes and not
  // lengths are compared. BCE accepts fewer targets than predictions when computing the loss, but
  // its gradient needs one value per prediction and fails on the length check of the tensor it
  // builds.
  const Case cases[] = {
      {"mse shapes", [] { MSELoss{}.compute(Tensor::zeros({2}, false), Tensor::zeros({1, 2}, false)); },
       "Shape mismatch for MSE loss"},
      {"mse gradient shapes", [] { MSELoss{}.gradient(Tensor::zeros({2}, false), Tensor::zeros({3}, false)); },
       "Shape mismatch for MSE gradient"},
      {"bce gradient with short targets",
       [] { BCELoss{}.gradient(Tensor::zeros({2}, false), Tensor::zeros({1}, false)); },
       "Data length must match shape"},
      {"loss without elements",
       [] {
         // One sample is needed here: with an empty loader the loss would not be computed and its
         // missing element would go unnoticed.
         DataLoader train = loader_of({{1}}, {{1}}, {1}, {1}, 1);
         trainer_of(std::make_unique<Echo>(), std::make_unique<EmptyLoss>(), 0).train_epoch(train, nullptr);
       },
       "Loss result has no elements"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(kivo::runtime::kFatalExitStatus), c.message) << c.label;
  }
}

}  // namespace
