/*
 * Implements the layers that the networks are stacked from, along with Sequential, which runs them
 * in order. The new_ functions fill in sizes and starting tensors, and forward checks the input's
 * rank and feature count against those sizes where a layer depends on them. Layers with learnable
 * tensors return them from parameters, and Sequential gathers these in layer order. The training
 * flag, set through train, decides whether Dropout masks its input or passes it on.
 */
#include "ml/nn.hpp"

#include <cmath>

#include <fmt/format.h>

#include "ml/fatal.hpp"
#include "support/debug_text.hpp"
#include "support/float_text.hpp"
#include "support/rng.hpp"
#include "support/text.hpp"

namespace kivo::ml::nn {

namespace {

std::string pair_text(SizePair p) { return fmt::format("({}, {})", p.first, p.second); }

// The bias of a layer built without one: a placeholder that nothing reads.
Tensor placeholder_bias() { return Tensor::zeros({1}, false); }

}  // namespace

// ---- Dense ------------------------------------------------------------------

Dense Dense::new_(uint64_t in_features, uint64_t out_features, bool bias) {
  Dense d;
  // The spread shrinks with the number of inputs, so that a sum over many of them keeps a similar
  // size: 50 inputs give sqrt(2 / 50) = 0.2, and 200 give 0.1. Zero inputs would make it infinite.
  float std_dev = std::sqrt(2.0f / static_cast<float>(in_features));
  d.weights = Tensor::randn({in_features, out_features}, 0.0f, std_dev, true);
  d.bias = bias ? Tensor::zeros({out_features}, true) : placeholder_bias();
  d.in_features = in_features;
  d.out_features = out_features;
  d.use_bias = bias;
  return d;
}

// Multiplies [batch, in] by the [in, out] weights and adds the bias to each row of the [batch,
// out] result.
Tensor Dense::forward(const Tensor& x) const {
  require_equal(x.shape.size(), 2, "Input must be 2D for dense layer");
  require_equal(x.shape[1], in_features, "Input features mismatch");
  uint64_t batch = x.shape[0];
  Tensor y = x.matmul(weights);
  if (!use_bias) return y;
  std::vector<float> repeated;
  repeated.reserve(y.data.size());
  // The bias holds one row of out_features values, and it is repeated so that both operands of add
  // have the same shape. A bias {1, 2} with a batch of 3 becomes {1, 2, 1, 2, 1, 2}.
  for (uint64_t i = 0; i < batch; ++i) repeated.insert(repeated.end(), bias.data.begin(), bias.data.end());
  Tensor b = Tensor::new_(std::move(repeated), {batch, out_features}, bias.requires_grad);
  return y.add(b);
}

std::vector<Tensor> Dense::parameters() const {
  std::vector<Tensor> out{weights};
  // A layer without bias leaves its placeholder out, so nothing that walks the parameters will
  // update it.
  if (use_bias) out.push_back(bias);
  return out;
}

std::string Dense::debug_text() const {
  return fmt::format(
      "Dense {{ weights: {}, bias: {}, in_features: {}, out_features: {}, use_bias: {}, training: {} }}",
      weights.debug_text(), bias.debug_text(), in_features, out_features, use_bias, training);
}

// ---- Conv2d -----------------------------------------------------------------

Conv2d Conv2d::new_(uint64_t in_channels, uint64_t out_channels, SizePair kernel_size, SizePair stride,
                    SizePair padding, bool bias) {
  Conv2d c;
  // Counts the inputs that feed one output value: 2 channels under a 5×5 kernel are 50, which
  // gives a deviation of 0.2 by the same rule as in Dense.
  uint64_t fan_in = in_channels * kernel_size.first * kernel_size.second;
  float std_dev = std::sqrt(2.0f / static_cast<float>(fan_in));
  c.weights =
      Tensor::randn({out_channels, in_channels, kernel_size.first, kernel_size.second}, 0.0f, std_dev, true);
  c.bias = bias ? Tensor::zeros({out_channels}, true) : placeholder_bias();
  c.in_channels = in_channels;
  c.out_channels = out_channels;
  c.kernel_size = kernel_size;
  c.stride = stride;
  c.padding = padding;
  c.use_bias = bias;
  return c;
}

Tensor Conv2d::forward(const Tensor& x) const {
  require_equal(x.shape.size(), 4, "Input must be 4D for Conv2d: [batch, channels, height, width]");
  require_equal(x.shape[1], in_channels, "Input channels mismatch");
  // Has to come before the output size is worked out, which divides by both strides.
  if (stride.first == 0 || stride.second == 0) fatal("Conv2d stride must be at least 1");
  // In 128 bits: the padded extent of a huge padding must not wrap around
  // and pass the kernel check.
  using u128 = unsigned __int128;
  u128 padded_h = u128{x.shape[2]} + 2 * u128{padding.first};
  u128 padded_w = u128{x.shape[3]} + 2 * u128{padding.second};
  // Also keeps the subtractions below from wrapping, as they are unsigned. A kernel exactly as
  // large as the padded input is allowed and gives an extent of 1.
  if (padded_h < kernel_size.first || padded_w < kernel_size.second) {
    fatal("Conv2d kernel larger than padded input");
  }
  // Counts the kernel positions, dropping a last step that doesn't fit. Height 28 with padding 1
  // and kernel 3 gives (30 - 3) / 1 + 1 = 28 for stride 1, and 27 / 2 + 1 = 14 for stride 2.
  auto out_h = static_cast<uint64_t>((padded_h - kernel_size.first) / stride.first + 1);
  auto out_w = static_cast<uint64_t>((padded_w - kernel_size.second) / stride.second + 1);
  return Tensor::zeros({x.shape[0], out_channels, out_h, out_w}, weights.requires_grad || x.requires_grad);
}

std::vector<Tensor> Conv2d::parameters() const {
  std::vector<Tensor> out{weights};
  if (use_bias) out.push_back(bias);
  return out;
}

std::string Conv2d::debug_text() const {
  return fmt::format(
      "Conv2d {{ weights: {}, bias: {}, in_channels: {}, out_channels: {}, kernel_size: {}, stride: {}, "
      "padding: {}, use_bias: {}, training: {} }}",
      weights.debug_text(), bias.debug_text(), in_channels, out_channels, pair_text(kernel_size),
      pair_text(stride), pair_text(padding), use_bias, training);
}

// ---- BatchNorm2d ------------------------------------------------------------

BatchNorm2d BatchNorm2d::new_(uint64_t num_features, float eps, float momentum) {
  BatchNorm2d b;
  // gamma and beta ask for gradients and are what parameters returns. The running mean and
  // variance are state rather than weights: they are created without the flag and left out of that
  // list.
  b.gamma = Tensor::ones({num_features}, true);
  b.beta = Tensor::zeros({num_features}, true);
  b.running_mean = Tensor::zeros({num_features}, false);
  b.running_var = Tensor::ones({num_features}, false);
  b.num_features = num_features;
  b.eps = eps;
  b.momentum = momentum;
  return b;
}

Tensor BatchNorm2d::forward(const Tensor& x) const {
  require_equal(x.shape.size(), 4, "Input must be 4D for BatchNorm2d");
  require_equal(x.shape[1], num_features, "Features mismatch");
  return x;
}

std::vector<Tensor> BatchNorm2d::parameters() const { return {gamma, beta}; }

std::string BatchNorm2d::debug_text() const {
  return fmt::format(
      "BatchNorm2d {{ gamma: {}, beta: {}, running_mean: {}, running_var: {}, num_features: {}, eps: {}, "
      "momentum: {}, training: {} }}",
      gamma.debug_text(), beta.debug_text(), running_mean.debug_text(), running_var.debug_text(), num_features,
      support::float_text(eps), support::float_text(momentum), training);
}

// ---- Dropout ----------------------------------------------------------------

Dropout Dropout::new_(float p) {
  // Written as a negated range so that NaN is refused too, since both comparisons are false for
  // it; p < 0 || p > 1 would let it through.
  if (!(p >= 0.0f && p <= 1.0f)) fatal("Dropout probability must be between 0 and 1");
  Dropout d;
  d.p = p;
  return d;
}

Tensor Dropout::forward(const Tensor& x) const {
  // Outside training, or with nothing to drop, the input comes back unchanged and no random
  // numbers are drawn.
  if (!training || p == 0.0f) return x;
  // Survivors are scaled up to make good the dropped share, which keeps the expected value the
  // same in both modes: with p = 0.2 an element is kept 80% of the time and multiplied by 1.25. At
  // p = 1 the scale is infinite, and it is used only for a draw that isn't below 1.
  float keep_scale = 1.0f / (1.0f - p);
  std::vector<float> mask(x.data.size());
  for (float& m : mask) m = support::uniform_unit_f32() < p ? 0.0f : keep_scale;
  // The mask is a constant of this call, so it doesn't ask for gradients.
  Tensor m = Tensor::new_(std::move(mask), x.shape, false);
  return x.mul(m);
}

std::string Dropout::debug_text() const {
  return fmt::format("Dropout {{ p: {}, training: {} }}", support::float_text(p), training);
}

// ---- RNN and LSTM -----------------------------------------------------------

RNN RNN::new_(uint64_t input_size, uint64_t hidden_size, uint64_t num_layers, std::string_view nonlinearity) {
  RNN r;
  r.input_size = input_size;
  r.hidden_size = hidden_size;
  r.num_layers = num_layers;
  // Takes its own copy of the text, so the caller's string_view needn't outlive the call.
  r.nonlinearity = std::string(nonlinearity);
  return r;
}

Tensor RNN::forward(const Tensor& x) const {
  // Time is the first axis and batch the second. The result keeps that order with hidden_size as
  // its last axis, and RNNModel::forward relies on this when it picks out steps.
  require_equal(x.shape.size(), 3, "RNN input must be 3D: [seq_len, batch, features]");
  require_equal(x.shape[2], input_size, "Input features mismatch");
  return Tensor::rand({x.shape[0], x.shape[1], hidden_size}, x.requires_grad);
}

std::string RNN::debug_text() const {
  return fmt::format("RNN {{ input_size: {}, hidden_size: {}, num_layers: {}, nonlinearity: {}, training: {} }}",
                     input_size, hidden_size, num_layers, support::debug_quoted(nonlinearity), training);
}

Tensor LSTM::forward(const Tensor& x) const {
  require_equal(x.shape.size(), 3, "LSTM input must be 3D: [seq_len, batch, features]");
  require_equal(x.shape[2], input_size, "Input features mismatch");
  return Tensor::rand({x.shape[0], x.shape[1], hidden_size}, x.requires_grad);
}

std::string LSTM::debug_text() const {
  return fmt::format("LSTM {{ input_size: {}, hidden_size: {}, num_layers: {}, training: {} }}", input_size,
                     hidden_size, num_layers, training);
}

// ---- Sequential -------------------------------------------------------------

Sequential Sequential::add(std::unique_ptr<Layer> layer) && {
  // Callable only on an rvalue, such as a temporary, and handing the stack back by move, so calls
  // can be chained while the layers keep a single owner.
  layers.push_back(std::move(layer));
  return std::move(*this);
}

Tensor Sequential::forward(const Tensor& input) const {
  // Starting from a copy makes an empty stack return its input. Afterwards each output replaces
  // the previous one, so intermediate results aren't kept here.
  Tensor x = input;
  for (const auto& layer : layers) x = layer->forward(x);
  return x;
}

std::vector<Tensor> Sequential::parameters() const {
  std::vector<Tensor> out;
  for (const auto& layer : layers) {
    // Nested stacks come out flattened at their own position, and a layer without parameters adds
    // nothing.
    for (Tensor& p : layer->parameters()) out.push_back(std::move(p));
  }
  return out;
}

void Sequential::train(bool mode) {
  // Passes the mode on to the layers, which is how it reaches a Dropout inside a nested stack.
  for (auto& layer : layers) layer->train(mode);
}

std::string Sequential::debug_text() const {
  // The list holds pointers, so the lambda asks each layer for its own text; nested stacks print
  // in full.
  std::string list = support::join(layers, ", ", [](const auto& l) { return l->debug_text(); });
  return fmt::format("Sequential {{ layers: [{}], name: {} }}", list, support::debug_quoted(name_));
}

}  // namespace kivo::ml::nn
