// Ready-made networks built from the layers of `nn`, each a `Layer` that
// delegates to its `Sequential` stacks, with named presets of fixed sizes.
//
// Every Dense has a bias; every Conv2d is 3×3 with stride 1 and padding 1;
// every BatchNorm2d has eps 1e-5 and momentum 0.1; a Dropout is appended only
// for a rate above 0, and never after the last entry of a list of sizes.
// There are no activation layers.
#pragma once

#include <cstdint>
#include <vector>

#include "ml/nn.hpp"

namespace kivo::ml::models {

using nn::Layer;
using nn::Sequential;
using tensor::Tensor;

using Sizes = std::vector<uint64_t>;

// Multilayer perceptron: Dense per hidden size, then Dense to the output.
class MLP : public Layer {
 public:
  Sequential layers;
  Sizes hidden_sizes;
  uint64_t input_size = 0;
  uint64_t output_size = 0;
  float dropout = 0.0f;
  bool flag = false;  // stored as given; nothing reads it

  static MLP new_(uint64_t input_size, Sizes hidden_sizes, uint64_t output_size, bool flag, float dropout);
  static MLP classifier(uint64_t input_size, Sizes hidden_sizes, uint64_t num_classes);
  static MLP binary_classifier(uint64_t input_size, Sizes hidden_sizes);
  static MLP regressor(uint64_t input_size, Sizes hidden_sizes);

  std::string debug_text() const override;
  Tensor forward(const Tensor& input) const override { return layers.forward(input); }
  std::vector<Tensor> parameters() const override { return layers.parameters(); }
  void train(bool mode) override { layers.train(mode); }
  std::string_view name() const override { return "MLP"; }
};

// Convolution blocks, then fully connected layers on channels·49 features.
// Before the first Dense a 4-D activation [B, C, H, W] is average-pooled
// adaptively to 7×7 and flattened to [B, C·49], so any image size fits.
class CNN : public Layer {
 public:
  Sequential layers;
  Sizes conv_channels;
  Sizes fc_sizes;
  uint64_t in_channels = 0;
  uint64_t num_classes = 0;
  float dropout = 0.0f;
  bool use_batch_norm = false;

  static CNN new_(uint64_t in_channels, Sizes conv_channels, Sizes fc_sizes, uint64_t num_classes,
                  bool use_batch_norm, float dropout);
  static CNN mnist_classifier();
  static CNN cifar10_classifier();
  // About 100 MB of weights.
  static CNN imagenet_classifier_small();

  std::string debug_text() const override;
  Tensor forward(const Tensor& input) const override;
  std::vector<Tensor> parameters() const override { return layers.parameters(); }
  void train(bool mode) override { layers.train(mode); }
  std::string_view name() const override { return "CNN"; }
};

// A recurrent layer, then Dense on the last time step ([batch, hidden]),
// with the first time step appended when bidirectional.
class RNNModel : public Layer {
 public:
  Sequential layers;
  uint64_t input_size = 0;
  uint64_t hidden_size = 0;
  uint64_t num_layers = 0;
  uint64_t output_size = 0;
  float dropout = 0.0f;
  bool bidirectional = false;

  static RNNModel new_(uint64_t input_size, uint64_t hidden_size, uint64_t num_layers, uint64_t output_size,
                       bool bidirectional, float dropout);
  // The same around an LSTM.
  static RNNModel lstm(uint64_t input_size, uint64_t hidden_size, uint64_t num_layers, uint64_t output_size,
                       bool bidirectional, float dropout);
  static RNNModel language_model(uint64_t vocabulary_size, uint64_t input_size);
  // `unused` is accepted and ignored.
  static RNNModel sentiment_analyzer(uint64_t unused, uint64_t input_size);

  std::string debug_text() const override;
  Tensor forward(const Tensor& input) const override;
  std::vector<Tensor> parameters() const override { return layers.parameters(); }
  void train(bool mode) override { layers.train(mode); }
  std::string_view name() const override { return "RNNModel"; }
};

// A shell: an empty stack, so forward copies; the five values are stored only.
class Transformer : public Layer {
 public:
  Sequential layers;
  uint64_t size1 = 0;
  uint64_t size2 = 0;
  uint64_t size3 = 0;
  uint64_t size4 = 0;
  float rate = 0.0f;

  static Transformer new_(uint64_t size1, uint64_t size2, uint64_t size3, uint64_t size4, float rate);

  std::string debug_text() const override;
  Tensor forward(const Tensor& input) const override { return layers.forward(input); }
  std::vector<Tensor> parameters() const override { return layers.parameters(); }
  void train(bool mode) override { layers.train(mode); }
  std::string_view name() const override { return "Transformer"; }
};

class Autoencoder : public Layer {
 public:
  Sequential encoder;
  Sequential decoder;
  uint64_t input_size = 0;
  uint64_t latent_size = 0;

  // Encoder input → hidden sizes → latent; decoder the mirror image.
  static Autoencoder new_(uint64_t input_size, const Sizes& hidden_sizes, uint64_t latent_size);
  static Autoencoder mnist_autoencoder();
  // Latent size n / 4: stops for n < 4, whose decoder would read no inputs.
  static Autoencoder denoising_autoencoder(uint64_t n);

  Tensor encode(const Tensor& x) const { return encoder.forward(x); }
  Tensor decode(const Tensor& z) const { return decoder.forward(z); }

  std::string debug_text() const override;
  Tensor forward(const Tensor& input) const override { return decode(encode(input)); }
  std::vector<Tensor> parameters() const override;
  void train(bool mode) override;
  std::string_view name() const override { return "Autoencoder"; }
};

class GAN : public Layer {
 public:
  Sequential generator;
  Sequential discriminator;
  uint64_t latent_size = 0;
  uint64_t data_size = 0;

  static GAN new_(uint64_t latent_size, const Sizes& generator_sizes, const Sizes& discriminator_sizes,
                  uint64_t data_size);
  static GAN mnist_gan();
  // Data of c channels of s × s.
  static GAN dcgan(uint64_t latent_size, uint64_t channels, uint64_t image_size);

  Tensor generate(const Tensor& z) const { return generator.forward(z); }
  Tensor discriminate(const Tensor& x) const { return discriminator.forward(x); }

  std::string debug_text() const override;
  Tensor forward(const Tensor& input) const override { return generate(input); }
  std::vector<Tensor> parameters() const override;
  void train(bool mode) override;
  std::string_view name() const override { return "GAN"; }
};

}  // namespace kivo::ml::models
