/*
 * Tests the ready-made networks: which layers each preset stacks, what shapes they produce, how
 * pooling and sequence reading feed the dense layers, and how parameters and training mode reach
 * the parts of a model. layer_list writes a stack as one line of text, so a whole preset is
 * compared with a single string. all_training checks the mode across a stack. Where trained or
 * random values would hide the result, the tests set the weights by hand or put NumberedSteps in
 * place of the recurrent layer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ml/models.hpp"
#include "runtime/host.hpp"
#include "support/text.hpp"

namespace {

using namespace kivo::ml::models;
using kivo::ml::nn::BatchNorm2d;
using kivo::ml::nn::Conv2d;
using kivo::ml::nn::Dense;
using kivo::ml::nn::Dropout;
using kivo::ml::tensor::Shape;

// One short text per layer: "4→16" for a Dense, "Drop(0.5)", "Conv(1→32)",
// "BN(32)", "RNN(100, 128, 2)", "LSTM(…)", or the layer's name.
std::string layer_list(const Sequential& s) {
  // The stack holds layers through their base type, so each cast tries one concrete type and gives
  // null when it does not fit. A type not listed falls through to its name.
  return kivo::support::join(s.layers, ", ", [](const auto& layer) -> std::string {
    if (auto* d = dynamic_cast<const Dense*>(layer.get())) {
      return std::to_string(d->in_features) + "→" + std::to_string(d->out_features);
    }
    if (auto* c = dynamic_cast<const Conv2d*>(layer.get())) {
      return "Conv(" + std::to_string(c->in_channels) + "→" + std::to_string(c->out_channels) + ")";
    }
    if (auto* b = dynamic_cast<const BatchNorm2d*>(layer.get())) return "BN(" + std::to_string(b->num_features) + ")";
    // to_string writes six decimals, so 0.5 is \"0.500000\" and the first three characters give
    // \"0.5\". Further digits are cut, not rounded: 0.25 would read as \"0.2\".
    if (auto* p = dynamic_cast<const Dropout*>(layer.get())) return "Drop(" + std::to_string(p->p).substr(0, 3) + ")";
    if (auto* r = dynamic_cast<const kivo::ml::nn::RNN*>(layer.get())) {
      return "RNN(" + std::to_string(r->input_size) + ", " + std::to_string(r->hidden_size) + ", " +
             std::to_string(r->num_layers) + ", " + r->nonlinearity + ")";
    }
    if (auto* l = dynamic_cast<const kivo::ml::nn::LSTM*>(layer.get())) {
      return "LSTM(" + std::to_string(l->input_size) + ", " + std::to_string(l->hidden_size) + ")";
    }
    return std::string(layer->name());
  });
}

// Every layer of a stack in training mode, or every one out of it.
bool all_training(const Sequential& s, bool mode) {
  for (const auto& layer : s.layers) {
    // A layer type missing from the chain counts as not training, so it needs its own branch
    // before a stack containing it can pass with mode true. An empty stack passes for either mode.
    bool training = false;
    if (auto* d = dynamic_cast<const Dense*>(layer.get())) training = d->training;
    else if (auto* p = dynamic_cast<const Dropout*>(layer.get())) training = p->training;
    else if (auto* c = dynamic_cast<const Conv2d*>(layer.get())) training = c->training;
    else if (auto* b = dynamic_cast<const BatchNorm2d*>(layer.get())) training = b->training;
    else if (auto* r = dynamic_cast<const kivo::ml::nn::RNN*>(layer.get())) training = r->training;
    else if (auto* l = dynamic_cast<const kivo::ml::nn::LSTM*>(layer.get())) training = l->training;
    if (training != mode) return false;
  }
  return true;
}

TEST(MlModels, StacksOfThePresets) {
  struct Case {
    const char* label;
    std::function<std::string()> layers;
    const char* expected;
  };
  // Dropout goes between hidden layers, not after the last, so one hidden size never uses the rate
  // and even 1.5 is accepted. A NaN rate adds no dropout. The first dense width of a CNN is
  // channels · 7 · 7: 64 · 49 = 3136, 256 · 49 = 12544, and 3 · 49 = 147 without blocks. A
  // bidirectional model doubles the width after the recurrent layer, 2 · 128 = 256.
  const Case cases[] = {
      {"MLP classifier", [] { return layer_list(MLP::classifier(4, {16, 8}, 3).layers); },
       "4→16, Drop(0.5), 16→8, 8→3"},
      {"MLP without hidden sizes", [] { return layer_list(MLP::new_(4, {}, 2, false, 0.0f).layers); }, "4→2"},
      {"MLP with one hidden size accepts any rate", [] { return layer_list(MLP::new_(4, {8}, 2, false, 1.5f).layers); },
       "4→8, 8→2"},
      {"MLP with a NaN rate", [] { return layer_list(MLP::new_(4, {8, 8}, 2, false, NAN).layers); }, "4→8, 8→8, 8→2"},
      {"binary classifier", [] { return layer_list(MLP::binary_classifier(3, {5, 5}).layers); }, "3→5, 5→5, 5→1"},
      {"regressor", [] { return layer_list(MLP::regressor(3, {5}).layers); }, "3→5, 5→1"},
      {"mnist CNN", [] { return layer_list(CNN::mnist_classifier().layers); },
       "Conv(1→32), BN(32), Drop(0.5), Conv(32→64), BN(64), 3136→128, 128→10"},
      {"cifar10 CNN", [] { return layer_list(CNN::cifar10_classifier().layers); },
       "Conv(3→64), BN(64), Drop(0.3), Conv(64→128), BN(128), Drop(0.3), Conv(128→256), BN(256), 12544→512, "
       "Drop(0.3), 512→256, 256→10"},
      {"CNN without blocks", [] { return layer_list(CNN::new_(3, {}, {}, 10, false, 0.0f).layers); }, "147→10"},
      {"CNN without batch norm", [] { return layer_list(CNN::new_(2, {4}, {}, 3, false, 0.5f).layers); },
       "Conv(2→4), 196→3"},
      {"sentiment analyzer", [] { return layer_list(RNNModel::sentiment_analyzer(0, 100).layers); },
       "RNN(100, 128, 2, tanh), Drop(0.5), 256→2"},
      {"language model", [] { return layer_list(RNNModel::language_model(50, 20).layers); },
       "RNN(20, 512, 3, tanh), Drop(0.3), 512→50"},
      {"lstm model", [] { return layer_list(RNNModel::lstm(6, 8, 1, 3, false, 0.0f).layers); }, "LSTM(6, 8), 8→3"},
      {"transformer", [] { return layer_list(Transformer::new_(1, 2, 3, 4, 0.1f).layers); }, ""},
      {"denoising encoder", [] { return layer_list(Autoencoder::denoising_autoencoder(10).encoder); },
       "10→20, 20→10, 10→2"},
      {"denoising decoder", [] { return layer_list(Autoencoder::denoising_autoencoder(10).decoder); },
       "2→10, 10→20, 20→10"},
      {"mnist encoder", [] { return layer_list(Autoencoder::mnist_autoencoder().encoder); }, "784→256, 256→128, 128→32"},
      {"mnist decoder", [] { return layer_list(Autoencoder::mnist_autoencoder().decoder); }, "32→128, 128→256, 256→784"},
      {"mnist generator", [] { return layer_list(GAN::mnist_gan().generator); }, "100→256, 256→512, 512→1024, 1024→784"},
      {"mnist discriminator", [] { return layer_list(GAN::mnist_gan().discriminator); }, "784→512, 512→256, 256→1"},
  };
  // Each model is built inside its own call and freed before the next one, so the weights of the
  // presets are not held together.
  for (const auto& c : cases) EXPECT_EQ(c.layers(), c.expected) << c.label;

  EXPECT_TRUE(RNNModel::sentiment_analyzer(0, 100).bidirectional);
  // 3 channels of 64 · 64 pixels make 12288 values.
  EXPECT_EQ(GAN::dcgan(100, 3, 64).data_size, 12288u);
  EXPECT_EQ(Autoencoder::denoising_autoencoder(10).latent_size, 2u);
}

// About 100 MB of weights: built once, never run.
TEST(MlModels, ImagenetPresetStack) {
  // The size comes mainly from the first dense layer: 512 · 7 · 7 = 25088 inputs times 1024
  // outputs is about 25.7 million floats of 4 bytes.
  CNN m = CNN::imagenet_classifier_small();
  EXPECT_EQ(layer_list(m.layers),
            "Conv(3→64), BN(64), Drop(0.5), Conv(64→128), BN(128), Drop(0.5), Conv(128→256), BN(256), Drop(0.5), "
            "Conv(256→512), BN(512), 25088→1024, Drop(0.5), 1024→512, 512→1000");
}

TEST(MlModels, ForwardShapes) {
  struct Case {
    const char* label;
    std::function<Shape()> run;
    Shape expected;
  };
  // Sequences are laid out as [steps, rows, features], so {7, 3, 100} is 3 rows of 7 steps and
  // gives 3 results. The 3x5 image is smaller than the 7×7 pooling grid in both directions and
  // must still yield 2 · 49 inputs. The CNN without blocks also takes rows that are already flat,
  // 147 values each. For a GAN, forward runs the generator and discriminate the other half.
  const Case cases[] = {
      {"MLP classifier", [] { return MLP::classifier(4, {16, 8}, 3).forward(Tensor::ones({5, 4}, false)).shape; },
       {5, 3}},
      {"mnist CNN", [] { return CNN::mnist_classifier().forward(Tensor::ones({2, 1, 28, 28}, false)).shape; }, {2, 10}},
      {"cifar10 CNN", [] { return CNN::cifar10_classifier().forward(Tensor::ones({1, 3, 32, 32}, false)).shape; },
       {1, 10}},
      {"CNN on a 3x5 image", [] { return CNN::new_(1, {2}, {4}, 3, true, 0.0f).forward(Tensor::ones({2, 1, 3, 5}, false)).shape; },
       {2, 3}},
      {"CNN without blocks", [] { return CNN::new_(3, {}, {}, 10, false, 0.0f).forward(Tensor::ones({2, 147}, false)).shape; },
       {2, 10}},
      {"sentiment analyzer", [] { return RNNModel::sentiment_analyzer(0, 100).forward(Tensor::ones({7, 3, 100}, false)).shape; },
       {3, 2}},
      {"language model", [] { return RNNModel::language_model(50, 20).forward(Tensor::ones({5, 2, 20}, false)).shape; },
       {2, 50}},
      {"bidirectional lstm", [] { return RNNModel::lstm(20, 8, 1, 50, true, 0.3f).forward(Tensor::ones({5, 2, 20}, false)).shape; },
       {2, 50}},
      {"denoising autoencoder", [] { return Autoencoder::denoising_autoencoder(10).forward(Tensor::ones({3, 10}, false)).shape; },
       {3, 10}},
      {"dcgan", [] { return GAN::dcgan(100, 3, 64).forward(Tensor::ones({4, 100}, false)).shape; }, {4, 12288}},
      {"dcgan discriminator",
       [] { return GAN::dcgan(100, 3, 64).discriminate(Tensor::ones({4, 12288}, false)).shape; }, {4, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.label;
}

TEST(MlModels, CnnPoolsBeforeTheFirstDense) {
  // Without convolution blocks the input reaches the pooling unchanged: a
  // 7×7 plane is kept, a 14×14 plane is averaged in 2×2 cells.
  CNN m = CNN::new_(1, {}, {}, 1, false, 0.0f);
  // With no blocks and no hidden sizes the stack is a single Dense of 49 inputs and 1 output, so
  // the unchecked cast is valid. More layers in front would break it.
  auto& dense = static_cast<Dense&>(*m.layers.layers[0]);
  // Replacing the weights makes the output a plain sum of two chosen cells. Index 48 is 6 · 7 + 6.
  // The exact results also depend on the bias, which is left as constructed, being zero.
  dense.weights = Tensor::zeros({49, 1}, true);
  dense.weights.data[0] = 1.0f;   // reads cell (0, 0)
  dense.weights.data[48] = 1.0f;  // and cell (6, 6)
  Tensor seven = Tensor::zeros({1, 1, 7, 7}, false);
  seven.data[0] = 3.0f;
  seven.data[48] = 4.0f;
  EXPECT_EQ(m.forward(seven).data, std::vector<float>{7.0f});

  Tensor fourteen = Tensor::zeros({1, 1, 14, 14}, false);
  // The first two values fall in the same 2×2 cell, (4 + 4) / 4 = 2, and the 8 falls in the last
  // cell, 8 / 4 = 2. Taking the maximum instead would give 4 + 8 = 12.
  fourteen.data[0] = 4.0f;          // row 0, column 0
  fourteen.data[14 + 1] = 4.0f;     // row 1, column 1
  fourteen.data[13 * 14 + 13] = 8;  // row 13, column 13
  EXPECT_EQ(m.forward(fourteen).data, std::vector<float>{2.0f + 2.0f});
}

// Stands in for the recurrent layer, whose own output is random: element
// (step, row, unit) of its [steps, rows, 3] output is 100·step + 10·row + unit.
class NumberedSteps : public kivo::ml::nn::Layer {
 public:
  std::string debug_text() const override { return "NumberedSteps"; }
  Tensor forward(const Tensor& input) const override {
    std::vector<float> data;
    // The loops run in storage order, with the unit fastest, so the position of a number matches
    // its value: step 3, row 1, unit 2 holds 312. The input's own values and feature count are
    // ignored.
    for (uint64_t step = 0; step < input.shape[0]; ++step) {
      for (uint64_t row = 0; row < input.shape[1]; ++row) {
        for (uint64_t unit = 0; unit < 3; ++unit) data.push_back(static_cast<float>(100 * step + 10 * row + unit));
      }
    }
    return Tensor::new_(std::move(data), {input.shape[0], input.shape[1], 3}, false);
  }
  std::vector<Tensor> parameters() const override { return {}; }
  // The output does not depend on the mode, so there is nothing to store.
  void train(bool) override {}
  std::string_view name() const override { return "NumberedSteps"; }
};

// Each row of the batch goes on with the last step's units, then, when the
// model is bidirectional, the first step's.
TEST(MlModels, RnnModelReadsTheLastAndFirstSteps) {
  RNNModel m = RNNModel::new_(2, 3, 1, 1, true, 0.0f);
  // The dropout rate of 0 adds no layer, so the Dense follows the recurrent layer directly at
  // index 1. It takes 6 inputs, 3 units from each of the two directions.
  auto& dense = static_cast<Dense&>(*m.layers.layers[1]);
  EXPECT_EQ(dense.in_features, 6u);
  // 4 steps and 5 rows are chosen to differ, so mixing up the two dimensions would change the
  // result's shape.
  EXPECT_EQ(m.forward(Tensor::ones({4, 5, 2}, false)).shape, (Shape{5, 1}));

  struct Case {
    bool bidirectional;
    Shape shape;
    std::vector<float> read;
  };
  // With 4 steps the last has index 3, so row 0 reads 300, 301, 302 and, if bidirectional, then 0,
  // 1, 2 from step 0. Row 1 has 10 added throughout. Without the second direction only the last
  // step's 3 units remain.
  const Case cases[] = {
      {true, {2, 6}, {300, 301, 302, 0, 1, 2, 310, 311, 312, 10, 11, 12}},
      {false, {2, 3}, {300, 301, 302, 310, 311, 312}},
  };
  for (const Case& c : cases) {
    RNNModel model = RNNModel::new_(2, 3, 1, 1, c.bidirectional, 0.0f);
    // Only the stand-in is left, so the model gives what its later layers would read.
    model.layers.layers.resize(1);
    // Assigning to the slot frees the real recurrent layer. It has to stay at index 0, since the
    // model reads the steps from what that layer returns.
    model.layers.layers[0] = std::make_unique<NumberedSteps>();
    const Tensor read = model.forward(Tensor::ones({4, 2, 2}, false));
    EXPECT_EQ(read.shape, c.shape) << "bidirectional " << c.bidirectional;
    EXPECT_EQ(read.data, c.read) << "bidirectional " << c.bidirectional;
  }
}

TEST(MlModels, ParametersAndModes) {
  auto mlp = MLP::classifier(4, {16, 8}, 3);
  auto params = mlp.parameters();
  ASSERT_EQ(params.size(), 6u);
  // Each Dense gives its weights and then its bias, in stack order, so three of them make six
  // tensors; the Dropout between them adds none.
  const std::vector<Shape> shapes{{4, 16}, {16}, {16, 8}, {8}, {8, 3}, {3}};
  for (size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(params[i].shape, shapes[i]) << i;

  // The generator is 2→3→5 and the discriminator 5→4→1. Two dense layers with two tensors each
  // make four per part, so index 4 is the discriminator's first weight matrix.
  GAN gan = GAN::new_(2, {3}, {4}, 5);
  auto gan_params = gan.parameters();
  ASSERT_EQ(gan_params.size(), 8u);
  EXPECT_EQ(gan_params[0].shape, (Shape{2, 3})) << "generator first";
  EXPECT_EQ(gan_params[4].shape, (Shape{5, 4})) << "then the discriminator";
  // Models start in training mode. Checking that first makes the later check for false meaningful.
  EXPECT_TRUE(all_training(gan.generator, true) && all_training(gan.discriminator, true));
  gan.train(false);
  EXPECT_TRUE(all_training(gan.generator, false));
  EXPECT_TRUE(all_training(gan.discriminator, false));

  Autoencoder ae = Autoencoder::denoising_autoencoder(8);
  // Three dense layers in the encoder and three in the decoder, with two tensors each.
  EXPECT_EQ(ae.parameters().size(), 12u);
  ae.train(false);
  EXPECT_TRUE(all_training(ae.encoder, false));
  EXPECT_TRUE(all_training(ae.decoder, false));

  // This model has an empty stack: its sizes are kept and printed but build no layers, so forward
  // returns its input and there are no parameters.
  Transformer t = Transformer::new_(512, 8, 6, 2048, 0.1f);
  Tensor x = Tensor::new_({1, 2, 3}, {3}, true);
  EXPECT_EQ(t.forward(x), x);
  EXPECT_TRUE(t.parameters().empty());
  EXPECT_EQ(t.debug_text(),
            "Transformer { layers: Sequential { layers: [], name: \"Sequential\" }, size1: 512, size2: 8, size3: 6, "
            "size4: 2048, rate: 0.1 }");
  EXPECT_EQ(t.name(), "Transformer");
}

TEST(MlModelsDeathTest, BrokenPreconditionsStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* label;
    std::function<void()> run;
    const char* message;
  };
  // The rate of 1.5 stops here because two hidden sizes leave a gap for dropout; the single hidden
  // size in the stack test above does not. An input of 3 gives a latent size of 0, and the stop
  // names the standard deviation, not the size. A sequence of 0 steps has no last step to read.
  const Case cases[] = {
      {"dropout between hidden layers", [] { MLP::new_(4, {8, 8}, 2, false, 1.5f); },
       "Dropout probability must be between 0 and 1"},
      {"latent size 0", [] { Autoencoder::denoising_autoencoder(3); }, "Standard deviation must be finite"},
      {"empty sequence", [] { RNNModel::new_(2, 3, 1, 1, false, 0.0f).forward(Tensor::zeros({0, 2, 2}, false)); },
       "Sequence must not be empty"},
      {"input not fitting the first layer", [] { MLP::classifier(4, {8}, 2).forward(Tensor::zeros({1, 5}, false)); },
       "Input features mismatch"},
  };
  for (const auto& c : cases) {
    // The exit status is checked along with the message, so a crash that happens to end the
    // process does not pass as the expected stop.
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(kivo::runtime::kFatalExitStatus), c.message) << c.label;
  }
}

}  // namespace
