/*
 * Checks the neural-network layers by what they return: shapes, exact values for weights set by
 * hand, statistical bounds for random ones, and the parameter lists they hand out. Each test
 * builds its own layers and feeds them small tensors, so no test leans on another's state. Random
 * results are checked by range or count, with limits wide enough that chance does not fail them.
 * The death test at the end makes each broken call in a child process and matches its exit status
 * and stderr text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "ml/nn.hpp"
#include "runtime/host.hpp"

namespace {

using namespace kivo::ml::nn;

// Builds an input that does not record, so a result that does record owes it to the layer and not
// to its input.
Tensor plain(std::vector<float> data, Shape shape) { return Tensor::new_(std::move(data), std::move(shape), false); }

TEST(MlDense, ShapesAndParameters) {
  Dense d = Dense::new_(3, 2, true);
  EXPECT_EQ(d.weights.shape, (Shape{3, 2}));
  EXPECT_TRUE(d.weights.requires_grad);
  EXPECT_EQ(d.bias, Tensor::zeros({2}, true));
  auto params = d.parameters();
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[0], d.weights);
  EXPECT_EQ(params[1], d.bias);
  // Writing to the returned list leaves the layer alone, so code that wants to change a weight has
  // to go through d.weights itself.
  params[0].data[0] += 1.0f;
  EXPECT_NE(params[0].data[0], d.weights.data[0]) << "parameters are copies";

  Dense no_bias = Dense::new_(3, 2, false);
  // With the bias off, the field still holds a one-element tensor that does not record, and
  // parameters() leaves it out.
  EXPECT_EQ(no_bias.bias, Tensor::zeros({1}, false));
  EXPECT_EQ(no_bias.parameters().size(), 1u);
}

TEST(MlDense, ForwardIsInputTimesWeightsPlusBias) {
  Dense d = Dense::new_(3, 2, true);
  d.weights.data = {1, 2, 3, 4, 5, 6};  // [[1, 2], [3, 4], [5, 6]]
  d.bias.data = {0.5f, -1.0f};
  // The first three rows are unit vectors, so each picks out one row of the weights. The row of
  // ones sums the columns to 9 and 12, which the bias turns into 9.5 and 11.
  Tensor x = plain({1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1}, {4, 3});
  Tensor y = d.forward(x);
  EXPECT_EQ(y.shape, (Shape{4, 2}));
  EXPECT_EQ(y.data, (std::vector<float>{1.5f, 1, 3.5f, 3, 5.5f, 5, 9.5f, 11}));
  // The bias is added after the product, so the outermost recorded step is Add and not MatMul.
  EXPECT_EQ(y.operation, kivo::ml::tensor::Operation::Add);

  // forward reads the flag on each call: clearing it drops the bias although d.bias still holds
  // 0.5 and -1.
  d.use_bias = false;
  EXPECT_EQ(d.forward(x).data, (std::vector<float>{1, 2, 3, 4, 5, 6, 9, 12}));
}

TEST(MlDense, HeInitialisationScale) {
  // 6000 weights make the estimate tight. Its standard error for normal draws is about 0.816 /
  // sqrt(12000) = 0.0075, so a tolerance of 0.05 leaves more than six times that.
  Dense d = Dense::new_(3, 2000, true);
  double sq = 0.0;
  for (float w : d.weights.data) sq += double(w) * w;
  EXPECT_NEAR(std::sqrt(sq / d.weights.data.size()), std::sqrt(2.0 / 3.0), 0.05);
}

TEST(MlConvAndNorm, OutputShapes) {
  struct Case {
    SizePair stride;
    SizePair padding;
    Shape expected;
  };
  // Each extent is (28 + 2 * padding - 3) / stride + 1 with the division rounded down. Stride 2
  // without padding gives 25 / 2 + 1 = 13; the last case gives 25 / 3 + 1 = 9 for the height and
  // 29 / 1 + 1 = 30 for the width.
  const Case cases[] = {
      {{1, 1}, {1, 1}, {2, 8, 28, 28}},
      {{2, 2}, {0, 0}, {2, 8, 13, 13}},
      {{3, 1}, {0, 2}, {2, 8, 9, 30}},
  };
  Tensor x = Tensor::ones({2, 1, 28, 28}, false);
  for (const auto& c : cases) {
    Conv2d conv = Conv2d::new_(1, 8, {3, 3}, c.stride, c.padding, true);
    Tensor y = conv.forward(x);
    EXPECT_EQ(y, Tensor::zeros(c.expected, true)) << "stride " << c.stride.first << " padding " << c.padding.first;
  }
  Conv2d conv = Conv2d::new_(1, 8, {3, 3}, {1, 1}, {1, 1}, true);
  EXPECT_EQ(conv.weights.shape, (Shape{8, 1, 3, 3}));
  EXPECT_EQ(conv.parameters().size(), 2u);

  BatchNorm2d bn = BatchNorm2d::new_(2, 1e-5f, 0.1f);
  Tensor input = Tensor::new_({1, 2, 3, 4}, {1, 2, 2, 1}, true);
  EXPECT_EQ(bn.forward(input), input);
  auto params = bn.parameters();
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[0], Tensor::ones({2}, true));
  EXPECT_EQ(params[1], Tensor::zeros({2}, true));
  EXPECT_EQ(bn.running_var, Tensor::ones({2}, false));
}

TEST(MlDropout, MasksOnlyWhileTraining) {
  Tensor x = plain(std::vector<float>(1000, 3.0f), {10, 100});
  Dropout half = Dropout::new_(0.5f);
  Tensor y = half.forward(x);
  int dropped = 0;
  for (float v : y.data) {
    // A kept value is scaled by 1 / (1 - p), here from 3 to 6, so that the expected mean stays at
    // 3.
    ASSERT_TRUE(v == 0.0f || v == 6.0f) << v;
    dropped += v == 0.0f;
  }
  // The count has mean 500 and a deviation of about 16, so both limits lie more than nine
  // deviations away.
  EXPECT_GT(dropped, 350);
  EXPECT_LT(dropped, 650);

  half.train(false);
  EXPECT_EQ(half.forward(x), x);
  EXPECT_EQ(Dropout::new_(0.0f).forward(x), x);
  // At p = 1 the scale 1 / (1 - p) would be infinite and 0 times infinity is NaN, so expecting
  // plain zeros also rules out that result.
  EXPECT_EQ(Dropout::new_(1.0f).forward(x).data, std::vector<float>(1000, 0.0f));

  Tensor recorded = Tensor::new_({1, 2}, {2}, true);
  Tensor masked = half.forward(recorded);
  EXPECT_EQ(masked, recorded) << "a copy when not training";
  half.train(true);
  EXPECT_EQ(half.forward(recorded).operation, kivo::ml::tensor::Operation::Mul);
}

TEST(MlRecurrent, OutputsFreshValuesOfTheHiddenWidth) {
  RNN rnn = RNN::new_(10, 20, 1, "tanh");
  Tensor y = rnn.forward(Tensor::zeros({5, 2, 10}, false));
  EXPECT_EQ(y.shape, (Shape{5, 2, 20}));
  for (float v : y.data) {
    ASSERT_GE(v, -1.0f);
    ASSERT_LT(v, 1.0f);
  }
  // Drawn across the whole range, and drawn again on every call: of 200
  // uniform draws, all on one side of 0 is a chance of 2^-199.
  EXPECT_TRUE(std::ranges::any_of(y.data, [](float v) { return v < 0.0f; }));
  EXPECT_TRUE(std::ranges::any_of(y.data, [](float v) { return v > 0.0f; }));
  EXPECT_NE(rnn.forward(Tensor::zeros({5, 2, 10}, false)).data, y.data);
  EXPECT_EQ(rnn.debug_text(),
            "RNN { input_size: 10, hidden_size: 20, num_layers: 1, nonlinearity: \"tanh\", training: true }");

  LSTM lstm(4, 6, 2, true);
  // Only the last extent changes, from the input width 4 to the hidden width 6.
  EXPECT_EQ(lstm.forward(Tensor::zeros({3, 1, 4}, true)).shape, (Shape{3, 1, 6}));
  EXPECT_TRUE(lstm.forward(Tensor::zeros({3, 1, 4}, true)).requires_grad);
  EXPECT_TRUE(lstm.parameters().empty());
}

TEST(MlSequential, ThreadsLayersInOrder) {
  Sequential s = Sequential::new_().add(Dense::new_(4, 8, true)).add(Dropout::new_(0.5f)).add(Dense::new_(8, 2, true));
  EXPECT_EQ(s.forward(Tensor::ones({3, 4}, false)).shape, (Shape{3, 2}));

  auto params = s.parameters();
  ASSERT_EQ(params.size(), 4u);
  // Weights come before bias within a Dense, and layers follow the order of the add calls. The
  // dropout contributes nothing, which leaves four entries.
  const std::vector<Shape> shapes{{4, 8}, {8}, {8, 2}, {2}};
  for (size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(params[i].shape, shapes[i]) << "parameter " << i;

  s.train(false);
  // The casts rely on the order of the add calls above; with another order they would name the
  // wrong type, which is undefined behaviour.
  EXPECT_FALSE(static_cast<Dense&>(*s.layers[0]).training);
  EXPECT_FALSE(static_cast<Dropout&>(*s.layers[1]).training);
  EXPECT_FALSE(static_cast<Dense&>(*s.layers[2]).training);
  EXPECT_EQ(s.name(), "Sequential");

  Sequential empty = Sequential::new_();
  Tensor x = Tensor::new_({1, 2}, {2}, true);
  EXPECT_EQ(empty.forward(x), x);
  EXPECT_TRUE(empty.parameters().empty());
  EXPECT_EQ(empty.debug_text(), "Sequential { layers: [], name: \"Sequential\" }");

  Sequential nested = Sequential::new_().add(Dropout::new_(0.25f)).add(Sequential::new_().add(Dropout::new_(0.5f)));
  EXPECT_EQ(nested.debug_text(),
            "Sequential { layers: [Dropout { p: 0.25, training: true }, Sequential { layers: [Dropout { p: 0.5, "
            "training: true }], name: \"Sequential\" }], name: \"Sequential\" }");
}

TEST(MlLayerDeathTest, BrokenPreconditionsStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* label;
    std::function<void()> run;
    const char* message;
  };
  // Messages are regular expressions searched for in stderr, hence the escaped brackets in the RNN
  // case. NaN needs its own dropout case because it is neither below 0 nor above 1. A Dense with
  // no inputs would need a deviation of sqrt(2 / 0), so it fails on the deviation check.
  const Case cases[] = {
      {"dropout above 1", [] { Dropout::new_(1.5f); }, "Dropout probability must be between 0 and 1"},
      {"dropout below 0", [] { Dropout::new_(-0.1f); }, "Dropout probability must be between 0 and 1"},
      {"dropout NaN", [] { Dropout::new_(std::nanf("")); }, "Dropout probability must be between 0 and 1"},
      {"dense width", [] { Dense::new_(3, 2, true).forward(Tensor::zeros({4, 5}, false)); },
       "Input features mismatch\n  left: 5\n right: 3"},
      {"dense rank", [] { Dense::new_(3, 2, true).forward(Tensor::zeros({3}, false)); },
       "Input must be 2D for dense layer"},
      {"dense without inputs", [] { Dense::new_(0, 2, true); }, "Standard deviation must be finite"},
      {"conv channels", [] { Conv2d::new_(1, 8, {3, 3}, {1, 1}, {1, 1}, true).forward(Tensor::zeros({1, 3, 4, 4}, false)); },
       "Input channels mismatch"},
      {"conv stride 0", [] { Conv2d::new_(1, 1, {1, 1}, {0, 1}, {0, 0}, true).forward(Tensor::zeros({1, 1, 2, 2}, false)); },
       "Conv2d stride must be at least 1"},
      {"conv kernel too large", [] { Conv2d::new_(1, 1, {5, 5}, {1, 1}, {0, 0}, true).forward(Tensor::zeros({1, 1, 2, 2}, false)); },
       "Conv2d kernel larger than padded input"},
      {"batch norm features", [] { BatchNorm2d::new_(3, 1e-5f, 0.1f).forward(Tensor::zeros({1, 2, 1, 1}, false)); },
       "Features mismatch"},
      {"rnn rank", [] { RNN::new_(10, 20, 1, "tanh").forward(Tensor::zeros({5, 10}, false)); },
       "RNN input must be 3D: \\[seq_len, batch, features\\]"},
      {"lstm width", [] { LSTM(10, 20, 1, true).forward(Tensor::zeros({5, 2, 9}, false)); }, "Input features mismatch"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(kivo::runtime::kFatalExitStatus), c.message) << c.label;
  }
}

}  // namespace
