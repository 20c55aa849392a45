/*
 * Runs models for prediction and shrinks their weights. A single request passes from ModelServer,
 * which validates and counts it, to `InferenceEngine::infer`, which answers from its cache or runs
 * the model and stores the result; batches go through `infer_batch`, which leaves the cache alone.
 * Both engine paths switch the model out of training mode before running it. Quantizer and Pruner
 * stand apart from serving: each reads a tensor and returns a new one, leaving its input
 * unchanged.
 */
#include "ml/inference.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numeric>

#include <fmt/format.h>

#include "ml/convert.hpp"
#include "ml/fatal.hpp"
#include "support/overloaded.hpp"
#include "support/rng.hpp"
#include "support/text.hpp"

namespace kivo::ml::inference {

namespace {

using Clock = std::chrono::steady_clock;

double elapsed_ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Extents are joined with a multiplication sign, so shape [2, 3] prints as [2×3].
void print_timing(const Shape& shape, double ms) {
  std::string extents = support::join(shape, "×", [](uint64_t n) { return fmt::to_string(n); });
  fmt::print(stdout, "Inference: shape=[{}], time={:.2f}ms\n", extents, ms);
}

// The whole input: rank, extents and every data byte, so two inputs share a
// cached output only when they are the same tensor.
std::string cache_key(const Tensor& input) {
  std::string key;
  auto append = [&key](const void* p, size_t n) { key.append(static_cast<const char*>(p), n); };
  const uint64_t rank = input.shape.size();
  // Eight bytes for the rank and for each extent, four for each value: shape [2, 3] needs 8 × 3 +
  // 4 × 6 = 48. The leading rank fixes where the extents stop and the data begins, so extents
  // cannot be mistaken for values.
  key.reserve(8 * (1 + rank) + 4 * input.data.size());
  append(&rank, sizeof rank);
  append(input.shape.data(), input.shape.size() * sizeof(uint64_t));
  // Compares bits, not numbers: 0.0 and -0.0 make different keys, while a NaN matches a NaN of the
  // same bit pattern.
  append(input.data.data(), input.data.size() * sizeof(float));
  return key;
}

// The result without its gradient record. The record holds full copies of
// the operands, the model's weights among them, so a cached result that kept
// it would keep a model of its own: 200 results of a 5 MB model, 1 GB. Nothing
// reads an inference result's record (backward computes no gradient).
Tensor without_record(Tensor t) {
  t.operation.reset();
  // Swapping with a temporary releases the list's storage as well as its elements; `clear` would
  // keep the capacity.
  std::vector<Tensor>().swap(t.children);
  return t;
}

// Digits of `fraction` (of `digits` places) without trailing zeros, after a
// point; empty when it is zero.
std::string fraction_text(uint64_t fraction, int digits) {
  if (fraction == 0) return "";
  // Padding to full width keeps leading zeros that carry value: 50 of 3 places becomes "050", then
  // ".05". The zero case has already returned, so a nonzero digit is always found.
  std::string text = fmt::format("{:0{}}", fraction, digits);
  text.erase(text.find_last_not_of('0') + 1);
  return "." + text;
}

// Positions ordered by key ascending, NaN keys after every number, equal
// keys in position order.
std::vector<uint64_t> ascending_order(const std::vector<float>& keys) {
  std::vector<uint64_t> order(keys.size());
  std::iota(order.begin(), order.end(), uint64_t{0});
  std::stable_sort(order.begin(), order.end(), [&](uint64_t a, uint64_t b) {
    const float x = keys[a], y = keys[b];
    // With plain `<`, a NaN would count as equal to every number, which breaks the consistent
    // ordering std::stable_sort requires. Keys {3, NaN, 1} give the order 2, 0, 1.
    if (std::isnan(x) || std::isnan(y)) return !std::isnan(x) && std::isnan(y);
    return x < y;
  });
  return order;
}

// How many of n elements a sparsity prunes: n × sparsity in f32, truncated,
// and never more than n.
uint64_t pruned_count(uint64_t n, float sparsity) {
  // Ten elements at sparsity 0.25 give 2.5, so 2 are pruned. The cap matters for large n, where
  // rounding to f32 can go above n.
  return std::min(n, saturating_u64(static_cast<float>(n) * sparsity));
}

void check_sparsity(float sparsity) {
  if (!(sparsity >= 0.0f && sparsity <= 1.0f)) fatal("Sparsity must be between 0 and 1");
}

}  // namespace

// ---- InferenceEngine ------------------------------------------------------------

InferenceEngine InferenceEngine::new_(std::unique_ptr<Layer> model, uint64_t batch_size) {
  InferenceEngine e;
  e.model = std::move(model);
  e.batch_size = batch_size;
  return e;
}

Tensor InferenceEngine::infer(const Tensor& input) {
  const auto start = Clock::now();
  std::string key = cache_key(input);
  // A hit returns before the model is touched and prints no timing line.
  if (auto hit = cache.find(key); hit != cache.end()) return hit->second;
  model->train(false);
  Tensor output = without_record(model->forward(input));
  // The cache stores a copy, so a caller who edits the returned tensor does not alter later hits.
  cache.insert_or_assign(std::move(key), output);
  print_timing(input.shape, elapsed_ms(start));
  return output;
}

std::vector<Tensor> InferenceEngine::infer_batch(const std::vector<Tensor>& inputs) {
  const auto start = Clock::now();
  model->train(false);
  // A batch size of 0 would leave `end` equal to `begin`, and the loop below would never advance.
  if (batch_size == 0) fatal("Batch size must be at least 1");
  std::vector<Tensor> outputs;
  outputs.reserve(inputs.size());
  for (size_t begin = 0; begin < inputs.size();) {
    // Taking the minimum with what remains keeps the sum within the list: 5 inputs at batch size 2
    // run as [0, 2), [2, 4) and [4, 5). Each input still goes through the model by itself, and
    // outputs follow input order.
    const size_t end = begin + std::min<uint64_t>(batch_size, inputs.size() - begin);
    for (size_t i = begin; i < end; ++i) outputs.push_back(model->forward(inputs[i]));
    begin = end;
  }
  // The shape printed here is the number of inputs, not the extents of a tensor.
  print_timing({inputs.size()}, elapsed_ms(start));
  return outputs;
}

void InferenceEngine::optimize() const {
  switch (optimization_level) {
    case OptimizationLevel::None:
      break;
    case OptimizationLevel::Basic:
      fmt::print(stdout, "Applying basic optimizations...\n");
      break;
    case OptimizationLevel::Aggressive:
      fmt::print(stdout, "Applying aggressive optimizations...\n");
      break;
  }
}

// ---- ModelServer ----------------------------------------------------------------

std::string ServerError::display() const {
  // Each alternative of `kind` needs its own lambda; a new one without a match fails to compile.
  return std::visit(support::Overloaded{
                        [](const InvalidInput& e) { return fmt::format("Invalid input: {}", e.message); },
                        [](const InferenceError& e) { return fmt::format("Inference error: {}", e.message); },
                        [](const BatchSizeExceeded& e) {
                          return fmt::format("Batch size {} exceeds maximum {}", e.requested, e.maximum);
                        },
                        [](const Timeout&) { return std::string("Request timeout"); },
                        [](const InternalError& e) { return fmt::format("Internal error: {}", e.message); },
                    },
                    kind);
}

ModelServer ModelServer::new_(InferenceEngine engine, uint64_t max_batch_size, uint16_t port, Nanos request_timeout) {
  ModelServer s;
  s.engine = std::move(engine);
  s.max_batch_size = max_batch_size;
  s.port = port;
  s.request_timeout = request_timeout;
  return s;
}

ServerResult<Tensor> ModelServer::handle_request(const Tensor& input) {
  const auto start = Clock::now();
  ++total_requests;
  if (input.data.empty()) {
    // A rejected request counts in both `total_requests` and `failed_requests`, and leaves the
    // latency average as it was.
    ++failed_requests;
    return ServerError{ServerError::InvalidInput{"Empty input tensor"}};
  }
  Tensor output = engine.infer(input);
  const double took = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  // Moving average in which the newest request weighs a tenth: an average of 1000 ns followed by a
  // 2000 ns request becomes 900 + 200 = 1100 ns. Cache hits count too, and pull it down.
  const double average = static_cast<double>(average_latency.count()) * 0.9 + took * 0.1;
  // Truncated to whole nanoseconds and kept within the counter's range.
  uint64_t nanos = 0;
  // The bound is 2^64, the first double too large for uint64_t, and converting such a value would
  // be undefined. A NaN or negative average fails both tests and leaves 0.
  if (average >= 18446744073709551616.0) nanos = std::numeric_limits<uint64_t>::max();
  else if (average > 0.0) nanos = static_cast<uint64_t>(average);
  average_latency = Nanos(nanos);
  // Adds a flat 100 per cached entry, whatever the size of its tensor. Taking the maximum keeps
  // the highest value seen even if the cache is emptied.
  peak_memory_estimate = std::max<uint64_t>(peak_memory_estimate, 100 * engine.cache.size());
  ++successful_requests;
  return output;
}

ServerResult<std::vector<Tensor>> ModelServer::handle_batch_request(const std::vector<Tensor>& inputs) {
  if (inputs.empty()) return ServerError{ServerError::InvalidInput{"Empty batch"}};
  // The limit itself is allowed: with a maximum of 8, a batch of 8 runs and one of 9 is refused.
  if (inputs.size() > max_batch_size) return ServerError{ServerError::BatchSizeExceeded{inputs.size(), max_batch_size}};
  return engine.infer_batch(inputs);
}

void ModelServer::start() const {
  fmt::print(stdout, "Starting model server on port {}...\n", port);
  fmt::print(stdout, "Model optimized for inference\n");
  fmt::print(stdout, "Max batch size: {}\n", max_batch_size);
  fmt::print(stdout, "Request timeout: {}\n", duration_text(request_timeout));
  fmt::print(stdout, "Server started successfully\n");
}

std::string duration_text(Nanos d) {
  const uint64_t ns = d.count();
  // Picks the largest unit that gives a whole part of at least 1, and passes the remainder with
  // that unit's number of decimal places. So 1'500'000'000 ns reads "1.5s", 1'050'000 ns "1.05ms",
  // 2'000 ns "2µs" and zero "0ns".
  if (ns >= 1'000'000'000) return fmt::format("{}{}s", ns / 1'000'000'000, fraction_text(ns % 1'000'000'000, 9));
  if (ns >= 1'000'000) return fmt::format("{}{}ms", ns / 1'000'000, fraction_text(ns % 1'000'000, 6));
  if (ns >= 1'000) return fmt::format("{}{}µs", ns / 1'000, fraction_text(ns % 1'000, 3));
  return fmt::format("{}ns", ns);
}

support::Status ModelConverter::convert(const ModelFormat& format) {
  std::visit(support::Overloaded{
                 [](const Onnx& f) { fmt::print(stdout, "Converting to ONNX format (opset {})\n", f.opset_version); },
                 [](const TensorFlow&) { fmt::print(stdout, "Converting to TensorFlow format\n"); },
                 [](const TensorFlowLite&) { fmt::print(stdout, "Converting to TensorFlow Lite format\n"); },
                 [](const CoreMl&) { fmt::print(stdout, "Converting to CoreML format\n"); },
                 [](const TorchScript&) { fmt::print(stdout, "Converting to TorchScript format\n"); },
             },
             format);
  return support::ok_status();
}

// ---- quantization ---------------------------------------------------------------

uint64_t QuantizedTensor::memory_usage() const {
  const uint64_t count = tensor::element_count(shape).value_or(std::numeric_limits<uint64_t>::max());
  // Based on the nominal width, not on the int32_t that holds each level in `values`: six elements
  // at 16 bits count as 6 × 2 = 12 bytes.
  return count * (bits / 8);
}

float QuantizedTensor::compression_ratio() const {
  const uint64_t count = tensor::element_count(shape).value_or(std::numeric_limits<uint64_t>::max());
  // Measured against 4-byte floats, so 8-bit levels give 4, 16-bit levels 2 and 32-bit levels 1.
  return static_cast<float>(count * 4) / static_cast<float>(memory_usage());
}

Quantizer Quantizer::new_(uint64_t bits, bool symmetric, bool per_channel) {
  // Whole bytes only, since `memory_usage` divides by 8; the limit of 32 also keeps the 64-bit
  // shifts in `quantize` in range.
  if (bits != 8 && bits != 16 && bits != 32) fatal("Bits must be 8, 16, or 32");
  Quantizer q;
  q.bits = bits;
  q.symmetric = symmetric;
  q.per_channel = per_channel;
  return q;
}

QuantizedTensor Quantizer::quantize(const Tensor& t) const {
  // Levels in 64 bits, capped by the i32 that stores them: 32-bit levels
  // would not fit otherwise.
  constexpr int64_t kStorageMax = std::numeric_limits<int32_t>::max();
  // Constant, all-zero and empty inputs would give a zero or non-finite
  // scale, and every level would divide by it.
  auto usable = [](float scale) { return scale == 0.0f || !std::isfinite(scale) ? 1.0f : scale; };
  int64_t low_level = 0, high_level = 0;
  float scale = 1.0f, zero_point = 0.0f;
  if (symmetric) {
    // Levels on both sides of 0, so negative values keep their sign.
    high_level = std::min<int64_t>((int64_t{1} << (bits - 1)) - 1, kStorageMax);
    low_level = -high_level;
    float m = 0.0f;
    for (float v : t.data) {
      if (!std::isnan(v)) m = std::max(m, std::fabs(v));
    }
    // The largest magnitude maps to the top level and the zero point stays 0. With 8 bits and a
    // peak of 254, the scale is 254 / 127 = 2, so -254 becomes -127 and 100 becomes 50.
    scale = usable(m / static_cast<float>(high_level));
  } else {
    // Levels counted in 64 bits and capped by the i32 that stores them.
    high_level = std::min<int64_t>((int64_t{1} << bits) - 1, kStorageMax);
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (float v : t.data) {
      if (std::isnan(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    scale = usable((hi - lo) / static_cast<float>(high_level));
    // The level that stands for 0.0, chosen so that `lo` lands on level 0. With 8 bits and values
    // from -100 to 410, the scale is 510 / 255 = 2 and the zero point 50: -100 becomes 0 and 410
    // becomes 255. A constant 5 gets scale 1 and zero point -5, and converts back to 5.
    zero_point = -lo / scale;
    // With no numbers to look at, `lo` is still infinite, and the zero point would be too.
    if (!std::isfinite(zero_point)) zero_point = 0.0f;
  }

  QuantizedTensor q;
  q.values.reserve(t.data.size());
  for (float v : t.data) {
    // Saturating comes before the clamp because a rounded value can lie outside int32_t, where a
    // plain cast is undefined. A NaN element becomes level 0.
    const int64_t level = saturating_i32(std::round(v / scale + zero_point));
    q.values.push_back(static_cast<int32_t>(std::clamp(level, low_level, high_level)));
  }
  q.shape = t.shape;
  q.bits = bits;
  q.scale = scale;
  q.zero_point = zero_point;
  return q;
}

Tensor Quantizer::dequantize(const QuantizedTensor& q) const {
  std::vector<float> data(q.values.size());
  // Works from the scale and zero point stored in `q`, so this quantizer's own settings play no
  // part. Level 255 with zero point 50 and scale 2 gives back 410.
  for (size_t k = 0; k < data.size(); ++k) data[k] = (static_cast<float>(q.values[k]) - q.zero_point) * q.scale;
  return Tensor::new_(std::move(data), q.shape, false);
}

// ---- pruning --------------------------------------------------------------------

Pruner Pruner::new_(float sparsity, PruningMethod method) {
  check_sparsity(sparsity);
  Pruner p;
  p.sparsity = sparsity;
  p.method = method;
  return p;
}

Tensor Pruner::prune(const Tensor& weights) const {
  std::vector<float> data = weights.data;
  switch (method) {
    case PruningMethod::ValidatedMagnitude:
      // Checks the sparsity again at the time of use, then prunes exactly as Magnitude does.
      check_sparsity(sparsity);
      [[fallthrough]];
    case PruningMethod::Magnitude: {
      std::vector<float> magnitudes(data.size());
      for (size_t i = 0; i < data.size(); ++i) magnitudes[i] = std::fabs(data[i]);
      const std::vector<uint64_t> order = ascending_order(magnitudes);
      const uint64_t k = pruned_count(data.size(), sparsity);
      // For {0.5, -0.1, 0.3, -2} at sparsity 0.5, k is 2 and the order begins 1, 2, so the result
      // is {0.5, 0, 0, -2}. Among equal magnitudes the earlier position goes first, and NaN
      // weights go last.
      for (uint64_t i = 0; i < k; ++i) data[order[i]] = 0.0f;
      break;
    }
    case PruningMethod::Random:
      for (float& w : data) {
        // Each weight has its own draw, so the number zeroed varies around the sparsity instead of
        // matching it exactly.
        if (support::uniform_unit_f32() < sparsity) w = 0.0f;
      }
      break;
    case PruningMethod::Structured: {
      // Rows exist only in a matrix; a tensor of another rank comes back with its values
      // unchanged.
      if (weights.shape.size() != 2) break;
      const uint64_t rows = weights.shape[0], cols = weights.shape[1];
      std::vector<float> norms(rows, 0.0f);
      for (uint64_t r = 0; r < rows; ++r) {
        // Ranks a row by the sum of its absolute values, with the data laid out row after row.
        for (uint64_t c = 0; c < cols; ++c) norms[r] += std::fabs(data[r * cols + c]);
      }
      const std::vector<uint64_t> order = ascending_order(norms);
      const uint64_t k = pruned_count(rows, sparsity);
      // Clears whole rows but keeps them in place, so the shape stays the same. With 4 rows at
      // sparsity 0.5, the 2 rows with the smallest sums become zero.
      for (uint64_t i = 0; i < k; ++i) std::fill_n(data.begin() + order[i] * cols, cols, 0.0f);
      break;
    }
  }
  return Tensor::new_(std::move(data), weights.shape, weights.requires_grad);
}

}  // namespace kivo::ml::inference
