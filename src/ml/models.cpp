/*
 * Assembles networks from the layers of nn by pushing them into Sequential stacks in the order in
 * which they run. The builders carry a running width along, so that a Dense takes in what the one
 * before it puts out, and the named presets call new_ with fixed sizes. Two networks reshape data
 * on the way: CNN pools its activation to 7×7 planes before the first Dense, and RNNModel reduces
 * a sequence to single time steps after its recurrent layer. The Dense widths chosen at
 * construction count on these reshapes, so new_ and forward of those two must change together.
 */
#include "ml/models.hpp"

#include <fmt/format.h>

#include "ml/fatal.hpp"
#include "support/float_text.hpp"

namespace kivo::ml::models {

namespace {

using nn::BatchNorm2d;
using nn::Conv2d;
using nn::Dense;
using nn::Dropout;

// The stack takes ownership of the layer. `in` has to be the width that reaches this point of the
// stack, because Dense::forward checks it against the input's second dimension.
void add_dense(Sequential& s, uint64_t in, uint64_t out) {
  s.layers.push_back(std::make_unique<Dense>(Dense::new_(in, out, true)));
}

// A rate of 0 or NaN adds nothing and is never checked; Dropout::new_
// refuses a rate above 1.
void add_dropout(Sequential& s, float rate) {
  if (rate > 0.0f) s.layers.push_back(std::make_unique<Dropout>(Dropout::new_(rate)));
}

// Dense per size, with a Dropout between consecutive entries (not after the
// last); returns the width that comes out.
uint64_t add_dense_chain(Sequential& s, uint64_t width, const Sizes& sizes, float rate) {
  // Width 784 with sizes {256, 128} and rate 0.5 gives Dense 784→256, Dropout, Dense 256→128, and
  // returns 128. An empty list adds nothing and returns the width unchanged, so callers can go on
  // with the result in either case.
  for (size_t i = 0; i < sizes.size(); ++i) {
    add_dense(s, width, sizes[i]);
    if (i + 1 < sizes.size()) add_dropout(s, rate);
    width = sizes[i];
  }
  return width;
}

// Averages each of 7×7 cells of every [H, W] plane and flattens to
// [B, C·49]; cell i spans rows floor(i·H/7) .. ceil((i+1)·H/7) - 1, and
// columns alike, so a 7×7 input is left as it is. An empty cell gives 0.0.
Tensor pool_to_7x7_flat(const Tensor& x) {
  using u128 = unsigned __int128;
  // The four indexed dimensions make a 4-D input a precondition; CNN::forward checks it before the
  // call.
  const uint64_t batch = x.shape[0], channels = x.shape[1], h = x.shape[2], w = x.shape[3];
  // The product i · extent is taken in 128 bits so that a huge extent can't wrap. Adding 6 before
  // dividing by 7 rounds the end up: for extent 10, cell 0 covers 0..1 and cell 1 covers 1..2, so
  // neighbours may share a row. For extents below 7 cells repeat rows instead of running empty,
  // which leaves extent 0 as the only source of empty cells.
  auto cell_start = [](uint64_t i, uint64_t extent) { return static_cast<uint64_t>(u128{i} * extent / 7); };
  auto cell_end = [](uint64_t i, uint64_t extent) { return static_cast<uint64_t>((u128{i + 1} * extent + 6) / 7); };
  Tensor out = Tensor::zeros({batch, channels, 7, 7}, x.requires_grad);
  const uint64_t planes = batch * channels;
  for (uint64_t p = 0; p < planes; ++p) {
    // Data is laid out row by row with the batch outermost, so plane p = b · channels + c starts p
    // · h · w floats in.
    const float* plane = x.data.data() + p * h * w;
    for (uint64_t i = 0; i < 7; ++i) {
      for (uint64_t j = 0; j < 7; ++j) {
        float sum = 0.0f;
        uint64_t count = 0;
        for (uint64_t r = cell_start(i, h); r < cell_end(i, h); ++r) {
          for (uint64_t c = cell_start(j, w); c < cell_end(j, w); ++c) {
            sum += plane[r * w + c];
            ++count;
          }
        }
        // Each plane owns 49 consecutive outputs, which is why the reshape below can flatten them
        // without moving data around: cell (2, 3) of plane 1 lands at 49 + 14 + 3 = 66.
        out.data[p * 49 + i * 7 + j] = count > 0 ? sum / static_cast<float>(count) : 0.0f;
      }
    }
  }
  return out.reshape({batch, channels * 49});
}

std::string sizes_text(const Sizes& sizes) { return shape_text(sizes); }

}  // namespace

// ---- MLP ----------------------------------------------------------------------

MLP MLP::new_(uint64_t input_size, Sizes hidden_sizes, uint64_t output_size, bool flag, float dropout) {
  // The sizes are read by the chain first and moved into the member only afterwards; the other
  // order would build from an empty list. No Dropout stands between the last hidden layer and the
  // output, so a single hidden size yields none at all, whatever the rate. Without hidden sizes
  // the network is one Dense from input to output.
  MLP m;
  uint64_t width = add_dense_chain(m.layers, input_size, hidden_sizes, dropout);
  add_dense(m.layers, width, output_size);
  m.hidden_sizes = std::move(hidden_sizes);
  m.input_size = input_size;
  m.output_size = output_size;
  m.dropout = dropout;
  m.flag = flag;
  return m;
}

// With 784 inputs, sizes {256, 128} and 10 classes this is 784→256, Dropout 0.5, 256→128, 128→10.
// The last Dense gives one raw value per class.
MLP MLP::classifier(uint64_t input_size, Sizes hidden_sizes, uint64_t num_classes) {
  return new_(input_size, std::move(hidden_sizes), num_classes, true, 0.5f);
}

// A single output column and rate 0, hence a stack of Dense layers alone.
MLP MLP::binary_classifier(uint64_t input_size, Sizes hidden_sizes) {
  return new_(input_size, std::move(hidden_sizes), 1, false, 0.0f);
}

// Builds the same network as binary_classifier, so a change to that preset changes this one too.
MLP MLP::regressor(uint64_t input_size, Sizes hidden_sizes) {
  return binary_classifier(input_size, std::move(hidden_sizes));
}

// Doubled braces print as single ones. The arguments are matched to the placeholders by position,
// so a new field has to be added at the same place in both.
std::string MLP::debug_text() const {
  return fmt::format("MLP {{ layers: {}, hidden_sizes: {}, input_size: {}, output_size: {}, dropout: {}, flag: {} }}",
                     layers.debug_text(), sizes_text(hidden_sizes), input_size, output_size,
                     support::float_text(dropout), flag);
}

// ---- CNN ----------------------------------------------------------------------

CNN CNN::new_(uint64_t in_channels, Sizes conv_channels, Sizes fc_sizes, uint64_t num_classes, bool use_batch_norm,
              float dropout) {
  // Builds blocks of Conv2d, optional BatchNorm2d and Dropout, then the Dense chain and the output
  // layer. As in the chain, Dropout only separates blocks: none follows the last convolution or
  // the last fully connected size.
  CNN m;
  uint64_t prev = in_channels;
  for (size_t i = 0; i < conv_channels.size(); ++i) {
    const uint64_t c = conv_channels[i];
    // A 3×3 kernel with stride 1 and padding 1 keeps height and width, since (H + 2 - 3) / 1 + 1 =
    // H. The pooling in forward therefore sees planes of the original image size.
    m.layers.layers.push_back(std::make_unique<Conv2d>(Conv2d::new_(prev, c, {3, 3}, {1, 1}, {1, 1}, true)));
    if (use_batch_norm) m.layers.layers.push_back(std::make_unique<BatchNorm2d>(BatchNorm2d::new_(c, 1e-5f, 0.1f)));
    if (i + 1 < conv_channels.size()) add_dropout(m.layers, dropout);
    prev = c;
  }
  // The factor 49 is the 7×7 cells per channel that pool_to_7x7_flat leaves. With 64 final
  // channels the first Dense reads 64 · 49 = 3136 features. Without convolutions prev is still
  // in_channels.
  uint64_t features = add_dense_chain(m.layers, prev * 49, fc_sizes, dropout);
  add_dense(m.layers, features, num_classes);
  m.conv_channels = std::move(conv_channels);
  m.fc_sizes = std::move(fc_sizes);
  m.in_channels = in_channels;
  m.num_classes = num_classes;
  m.dropout = dropout;
  m.use_batch_norm = use_batch_norm;
  return m;
}

// One Dropout in all, between the two convolution blocks: the fully connected list has a single
// entry and so gets none.
CNN CNN::mnist_classifier() { return new_(1, {32, 64}, {128}, 10, true, 0.5f); }

CNN CNN::cifar10_classifier() { return new_(3, {64, 128, 256}, {512, 256}, 10, true, 0.3f); }

// Most of the weights sit in the first Dense, 512 · 49 = 25088 inputs by 1024 outputs, or
// 25,690,112 floats.
CNN CNN::imagenet_classifier_small() { return new_(3, {64, 128, 256, 512}, {1024, 512}, 1000, true, 0.5f); }

// Runs the stack by hand rather than through Sequential::forward, because the pooling has to
// happen in the middle of it. The place is found by type, as the number of layers before the first
// Dense depends on the batch-norm and dropout settings.
Tensor CNN::forward(const Tensor& input) const {
  Tensor x = input;
  bool entered_dense = false;
  for (const auto& layer : layers.layers) {
    // The flag limits the pooling to the first Dense. An activation that isn't 4-D passes as it
    // is, so a network without convolutions also accepts input already flattened to [B, C·49].
    if (!entered_dense && dynamic_cast<const Dense*>(layer.get()) != nullptr) {
      entered_dense = true;
      uint64_t flat = 0;
      // A width that overflows is left to the Dense layer's own check.
      if (x.shape.size() == 4 && !__builtin_mul_overflow(x.shape[1], uint64_t{49}, &flat)) x = pool_to_7x7_flat(x);
    }
    x = layer->forward(x);
  }
  return x;
}

std::string CNN::debug_text() const {
  return fmt::format(
      "CNN {{ layers: {}, conv_channels: {}, fc_sizes: {}, in_channels: {}, num_classes: {}, dropout: {}, "
      "use_batch_norm: {} }}",
      layers.debug_text(), sizes_text(conv_channels), sizes_text(fc_sizes), in_channels, num_classes,
      support::float_text(dropout), use_batch_norm);
}

// ---- RNNModel -----------------------------------------------------------------

namespace {

// Shared by the RNN and LSTM variants. The recurrent layer must be the first in the stack, since
// forward treats the front layer apart from the others. Its output is hidden_size wide either way;
// the doubled Dense input matches the two steps that forward joins when bidirectional, for example
// 128 + 128 = 256.
RNNModel recurrent_model(std::unique_ptr<Layer> recurrent, uint64_t input_size, uint64_t hidden_size,
                         uint64_t num_layers, uint64_t output_size, bool bidirectional, float dropout) {
  RNNModel m;
  m.layers.layers.push_back(std::move(recurrent));
  add_dropout(m.layers, dropout);
  add_dense(m.layers, bidirectional ? hidden_size * 2 : hidden_size, output_size);
  m.input_size = input_size;
  m.hidden_size = hidden_size;
  m.num_layers = num_layers;
  m.output_size = output_size;
  m.dropout = dropout;
  m.bidirectional = bidirectional;
  return m;
}

}  // namespace

RNNModel RNNModel::new_(uint64_t input_size, uint64_t hidden_size, uint64_t num_layers, uint64_t output_size,
                        bool bidirectional, float dropout) {
  return recurrent_model(std::make_unique<nn::RNN>(nn::RNN::new_(input_size, hidden_size, num_layers, "tanh")),
                         input_size, hidden_size, num_layers, output_size, bidirectional, dropout);
}

RNNModel RNNModel::lstm(uint64_t input_size, uint64_t hidden_size, uint64_t num_layers, uint64_t output_size,
                        bool bidirectional, float dropout) {
  return recurrent_model(std::make_unique<nn::LSTM>(input_size, hidden_size, num_layers, true), input_size,
                         hidden_size, num_layers, output_size, bidirectional, dropout);
}

// The Dense at the end gives one value per vocabulary entry for each sequence of the batch, not
// for each time step.
RNNModel RNNModel::language_model(uint64_t vocabulary_size, uint64_t input_size) {
  return new_(input_size, 512, 3, vocabulary_size, false, 0.3f);
}

RNNModel RNNModel::sentiment_analyzer(uint64_t, uint64_t input_size) { return new_(input_size, 128, 2, 2, true, 0.5f); }

Tensor RNNModel::forward(const Tensor& input) const {
  // Covers a stack emptied by a caller, as calling front() on an empty vector is undefined.
  if (layers.layers.empty()) return input;
  Tensor seq = layers.layers.front()->forward(input);
  Tensor x;
  // A front layer with a result that isn't [steps, batch, hidden] has no time axis to reduce, so
  // its output goes on whole.
  if (seq.shape.size() != 3) {
    x = std::move(seq);
  } else {
    const uint64_t steps = seq.shape[0], batch = seq.shape[1], hidden = seq.shape[2];
    // Without this check steps - 1 would wrap around below and index far outside the data.
    if (steps == 0) fatal("Sequence must not be empty");
    // [batch, hidden] of the last step, then of the first when bidirectional.
    const uint64_t width = bidirectional ? 2 * hidden : hidden;
    std::vector<float> out;
    out.reserve(batch * width);
    // Gives the start of one sequence's hidden values at one step. With batch 2 and hidden 3, step
    // 1 of sequence 1 starts at (1 · 2 + 1) · 3 = 9. These are iterators into seq.data, which must
    // stay unchanged while they are in use.
    auto row = [&](uint64_t step, uint64_t b) { return seq.data.begin() + (step * batch + b) * hidden; };
    for (uint64_t b = 0; b < batch; ++b) {
      out.insert(out.end(), row(steps - 1, b), row(steps - 1, b) + hidden);
      if (bidirectional) out.insert(out.end(), row(0, b), row(0, b) + hidden);
    }
    x = Tensor::new_(std::move(out), {batch, width}, seq.requires_grad);
  }
  // Starts at 1 because the front layer has already run.
  for (size_t i = 1; i < layers.layers.size(); ++i) x = layers.layers[i]->forward(x);
  return x;
}

std::string RNNModel::debug_text() const {
  return fmt::format(
      "RNNModel {{ layers: {}, input_size: {}, hidden_size: {}, num_layers: {}, output_size: {}, dropout: {}, "
      "bidirectional: {} }}",
      layers.debug_text(), input_size, hidden_size, num_layers, output_size, support::float_text(dropout),
      bidirectional);
}

// ---- Transformer --------------------------------------------------------------

Transformer Transformer::new_(uint64_t size1, uint64_t size2, uint64_t size3, uint64_t size4, float rate) {
  Transformer t;
  t.size1 = size1;
  t.size2 = size2;
  t.size3 = size3;
  t.size4 = size4;
  t.rate = rate;
  return t;
}

std::string Transformer::debug_text() const {
  return fmt::format("Transformer {{ layers: {}, size1: {}, size2: {}, size3: {}, size4: {}, rate: {} }}",
                     layers.debug_text(), size1, size2, size3, size4, support::float_text(rate));
}

// ---- Autoencoder --------------------------------------------------------------

Autoencoder Autoencoder::new_(uint64_t input_size, const Sizes& hidden_sizes, uint64_t latent_size) {
  // Sizes 784, {256, 128} and 32 give an encoder 784→256→128→32 and a decoder 32→128→256→784.
  // Without hidden sizes each half is a single Dense.
  Autoencoder a;
  uint64_t prev = input_size;
  for (uint64_t h : hidden_sizes) {
    add_dense(a.encoder, prev, h);
    prev = h;
  }
  add_dense(a.encoder, prev, latent_size);
  // The decoder starts from the latent width; prev still holds the last hidden size here.
  prev = latent_size;
  for (auto it = hidden_sizes.rbegin(); it != hidden_sizes.rend(); ++it) {
    add_dense(a.decoder, prev, *it);
    prev = *it;
  }
  add_dense(a.decoder, prev, input_size);
  a.input_size = input_size;
  a.latent_size = latent_size;
  return a;
}

Autoencoder Autoencoder::mnist_autoencoder() { return new_(784, {256, 128}, 32); }

// For n = 8 the encoder runs 8→16→8→2 and the decoder 2→8→16→8. The latent size is an integer
// division, so n = 10 also gives 2.
Autoencoder Autoencoder::denoising_autoencoder(uint64_t n) { return new_(n, {2 * n, n}, n / 4); }

std::vector<Tensor> Autoencoder::parameters() const {
  std::vector<Tensor> out = encoder.parameters();
  // The temporary vector lives until the loop ends, so its tensors can be moved out. Encoder
  // parameters come first, and callers that match parameters by position depend on that order.
  for (Tensor& p : decoder.parameters()) out.push_back(std::move(p));
  return out;
}

void Autoencoder::train(bool mode) {
  encoder.train(mode);
  decoder.train(mode);
}

std::string Autoencoder::debug_text() const {
  return fmt::format("Autoencoder {{ encoder: {}, decoder: {}, input_size: {}, latent_size: {} }}",
                     encoder.debug_text(), decoder.debug_text(), input_size, latent_size);
}

// ---- GAN ----------------------------------------------------------------------

GAN GAN::new_(uint64_t latent_size, const Sizes& generator_sizes, const Sizes& discriminator_sizes,
              uint64_t data_size) {
  // The generator ends at data_size and the discriminator starts there, so the output of generate
  // fits discriminate directly. The discriminator closes with a single value per sample.
  GAN g;
  uint64_t prev = latent_size;
  for (uint64_t h : generator_sizes) {
    add_dense(g.generator, prev, h);
    prev = h;
  }
  add_dense(g.generator, prev, data_size);
  prev = data_size;
  for (uint64_t h : discriminator_sizes) {
    add_dense(g.discriminator, prev, h);
    prev = h;
  }
  add_dense(g.discriminator, prev, 1);
  g.latent_size = latent_size;
  g.data_size = data_size;
  return g;
}

GAN GAN::mnist_gan() { return new_(100, {256, 512, 1024}, {512, 256}, 784); }

GAN GAN::dcgan(uint64_t latent_size, uint64_t channels, uint64_t image_size) {
  // Samples are flat rows: 3 channels of 64 × 64 make a data size of 12288.
  return new_(latent_size, {1024, 512, 256}, {256, 512}, channels * image_size * image_size);
}

std::vector<Tensor> GAN::parameters() const {
  std::vector<Tensor> out = generator.parameters();
  for (Tensor& p : discriminator.parameters()) out.push_back(std::move(p));
  return out;
}

void GAN::train(bool mode) {
  // Both halves switch together; forward runs the generator alone, but discriminate must see the
  // same mode.
  generator.train(mode);
  discriminator.train(mode);
}

std::string GAN::debug_text() const {
  return fmt::format("GAN {{ generator: {}, discriminator: {}, latent_size: {}, data_size: {} }}",
                     generator.debug_text(), discriminator.debug_text(), latent_size, data_size);
}

}  // namespace kivo::ml::models
