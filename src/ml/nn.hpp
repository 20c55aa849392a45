// Layers: the `Layer` interface that models, the training loop and the
// inference engine drive, six layer types, and `Sequential`, an ordered stack
// of owned layers that is itself a layer.
//
// Every layer starts in training mode. `forward` never changes the layer and
// `parameters` returns deep copies. Conv2d, BatchNorm2d, RNN and LSTM check
// their input's shape but do not read its values.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ml/tensor.hpp"

namespace kivo::ml::nn {

using tensor::Shape;
using tensor::Tensor;

class Layer {
 public:
  virtual ~Layer() = default;
  virtual std::string debug_text() const = 0;
  virtual Tensor forward(const Tensor& input) const = 0;
  virtual std::vector<Tensor> parameters() const = 0;
  virtual void train(bool mode) = 0;
  virtual std::string_view name() const = 0;
};

using SizePair = std::pair<uint64_t, uint64_t>;

// Fully connected: y = x·W (+ bias, repeated per row).
class Dense : public Layer {
 public:
  Tensor weights;  // [in_features, out_features]
  Tensor bias;     // [out_features], or a placeholder [1] without bias
  uint64_t in_features = 0;
  uint64_t out_features = 0;
  bool use_bias = true;
  bool training = true;

  // He initialisation: N(0, sqrt(2 / in_features)) in f32 arithmetic.
  static Dense new_(uint64_t in_features, uint64_t out_features, bool bias);

  std::string debug_text() const override;
  Tensor forward(const Tensor& input) const override;
  std::vector<Tensor> parameters() const override;
  void train(bool mode) override { training = mode; }
  std::string_view name() const override { return "Dense"; }
};

// 2-D convolution whose forward pass yields zeros of the output shape.
class Conv2d : public Layer {
 public:
  Tensor weights;  // [out_channels, in_channels, kernel height, kernel width]
  Tensor bias;     // [out_channels], or a placeholder [1] without bias
  uint64_t in_channels = 0;
  uint64_t out_channels = 0;
  SizePair kernel_size;  // (height, width)
  SizePair stride;
  SizePair padding;
  bool use_bias = true;
  bool training = true;

  static Conv2d new_(uint64_t in_channels, uint64_t out_channels, SizePair kernel_size, SizePair stride,
                     SizePair padding, bool bias);

  std::string debug_text() const override;
  Tensor forward(const Tensor& input) const override;
  std::vector<Tensor> parameters() const override;
  void train(bool mode) override { training = mode; }
  std::string_view name() const override { return "Conv2d"; }
};

// Batch normalisation over channels; forward checks the shape and copies.
class BatchNorm2d : public Layer {
 public:
  Tensor gamma;
  Tensor beta;
  Tensor running_mean;
  Tensor running_var;
  uint64_t num_features = 0;
  float eps = 0.0f;
  float momentum = 0.0f;
  bool training = true;

  static BatchNorm2d new_(uint64_t num_features, float eps, float momentum);

  std::string debug_text() const override;
  Tensor forward(const Tensor& input) const override;
  std::vector<Tensor> parameters() const override;
  void train(bool mode) override { training = mode; }
  std::string_view name() const override { return "BatchNorm2d"; }
};

// While training, zeroes each element with probability p and scales the rest
// by 1 / (1 - p).
class Dropout : public Layer {
 public:
  float p = 0.0f;
  bool training = true;

  // Needs 0 ≤ p ≤ 1.
  static Dropout new_(float p);

  std::string debug_text() const override;
  Tensor forward(const Tensor& input) const override;
  std::vector<Tensor> parameters() const override { return {}; }
  void train(bool mode) override { training = mode; }
  std::string_view name() const override { return "Dropout"; }
};

// Recurrent layer: [seq_len, batch, input_size] to fresh U[-1, 1) values of
// [seq_len, batch, hidden_size].
class RNN : public Layer {
 public:
  uint64_t input_size = 0;
  uint64_t hidden_size = 0;
  uint64_t num_layers = 0;
  std::string nonlinearity;
  bool training = true;

  static RNN new_(uint64_t input_size, uint64_t hidden_size, uint64_t num_layers, std::string_view nonlinearity);

  std::string debug_text() const override;
  Tensor forward(const Tensor& input) const override;
  std::vector<Tensor> parameters() const override { return {}; }
  void train(bool mode) override { training = mode; }
  std::string_view name() const override { return "RNN"; }
};

// Like RNN, without a nonlinearity. Made by filling its four fields.
class LSTM : public Layer {
 public:
  uint64_t input_size = 0;
  uint64_t hidden_size = 0;
  uint64_t num_layers = 0;
  bool training = true;

  LSTM() = default;
  LSTM(uint64_t input_size, uint64_t hidden_size, uint64_t num_layers, bool training)
      : input_size(input_size), hidden_size(hidden_size), num_layers(num_layers), training(training) {}

  std::string debug_text() const override;
  Tensor forward(const Tensor& input) const override;
  std::vector<Tensor> parameters() const override { return {}; }
  void train(bool mode) override { training = mode; }
  std::string_view name() const override { return "LSTM"; }
};

// An ordered stack of owned layers, applied first to last.
class Sequential : public Layer {
 public:
  std::vector<std::unique_ptr<Layer>> layers;
  std::string name_ = "Sequential";

  static Sequential new_() { return Sequential(); }

  // Appends a layer (owned from then on) and hands the stack back, so stacks
  // are built by chaining: Sequential::new_().add(a).add(b).
  template <std::derived_from<Layer> L>
  Sequential add(L layer) && {
    layers.push_back(std::make_unique<L>(std::move(layer)));
    return std::move(*this);
  }
  Sequential add(std::unique_ptr<Layer> layer) &&;

  std::string debug_text() const override;
  Tensor forward(const Tensor& input) const override;
  std::vector<Tensor> parameters() const override;
  void train(bool mode) override;
  std::string_view name() const override { return "Sequential"; }
};

}  // namespace kivo::ml::nn
