// The deployment side of the library: an inference engine with a result
// cache, a model server that counts requests in front of it, an announcer of
// model-format conversions, quantization of tensors to integer levels, and
// pruning of weights.
//
// Everything runs in-process: the server opens no socket and the converter
// writes no file. Timing and announcement lines go to C stdout.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "ml/nn.hpp"
#include "support/result.hpp"

namespace kivo::ml::inference {

using nn::Layer;
using tensor::Shape;
using tensor::Tensor;

// Durations of the server, in whole nanoseconds.
using Nanos = std::chrono::duration<uint64_t, std::nano>;

enum class OptimizationLevel { None, Basic, Aggressive };

class InferenceEngine {
 public:
  std::unique_ptr<Layer> model;
  // Outputs keyed by the input's shape and data bytes; never evicted.
  std::unordered_map<std::string, Tensor> cache;
  uint64_t batch_size = 0;  // chunk size of infer_batch
  OptimizationLevel optimization_level = OptimizationLevel::Basic;

  static InferenceEngine new_(std::unique_ptr<Layer> model, uint64_t batch_size);

  // The model's output in inference mode, from the cache when this exact
  // input was seen before; a computed output prints the timing line. The
  // output carries no gradient record, so the model's weights stay the one
  // copy the engine holds, however many results are cached.
  Tensor infer(const Tensor& input);
  // Outputs in input order, in chunks of batch_size (at least 1); the cache
  // is not used. Prints one timing line with shape [number of inputs].
  std::vector<Tensor> infer_batch(const std::vector<Tensor>& inputs);
  // Announces the optimisations of the current level; changes nothing.
  void optimize() const;
  void clear_cache() { cache.clear(); }
  void set_optimization_level(OptimizationLevel level) { optimization_level = level; }
};

struct ServerError {
  struct InvalidInput {
    std::string message;
  };
  struct InferenceError {
    std::string message;
  };
  struct BatchSizeExceeded {
    uint64_t requested = 0;
    uint64_t maximum = 0;
  };
  struct Timeout {};
  struct InternalError {
    std::string message;
  };
  std::variant<InvalidInput, InferenceError, BatchSizeExceeded, Timeout, InternalError> kind;

  // "Invalid input: {}", "Inference error: {}", "Batch size {} exceeds
  // maximum {}", "Request timeout", "Internal error: {}".
  std::string display() const;
};

}  // namespace kivo::ml::inference

namespace kivo::support {
template <>
inline constexpr bool kErrorStandsForFailure<ml::inference::ServerError> = true;
}  // namespace kivo::support

namespace kivo::ml::inference {

template <class T>
using ServerResult = support::Result<T, ServerError>;

class ModelServer {
 public:
  InferenceEngine engine;
  uint64_t max_batch_size = 0;
  uint16_t port = 0;
  Nanos request_timeout{0};  // announced by start, not enforced
  uint64_t total_requests = 0;
  uint64_t successful_requests = 0;
  uint64_t failed_requests = 0;
  uint64_t peak_memory_estimate = 0;  // 100 × cached results, at most
  Nanos average_latency{0};           // moves by a tenth towards each request's time

  static ModelServer new_(InferenceEngine engine, uint64_t max_batch_size, uint16_t port, Nanos request_timeout);

  // One input through the engine's cache; an empty tensor is refused.
  ServerResult<Tensor> handle_request(const Tensor& input);
  // A batch of 1 .. max_batch_size inputs; counts nothing.
  ServerResult<std::vector<Tensor>> handle_batch_request(const std::vector<Tensor>& inputs);
  // Prints the start-up lines; opens nothing.
  void start() const;
};

// "30s", "1.5s", "250ms", "0ns": the largest of s, ms, µs, ns in which the
// duration is at least 1, with the decimals it needs.
std::string duration_text(Nanos d);

struct Onnx {
  uint64_t opset_version = 0;
};
struct TensorFlow {};
struct TensorFlowLite {};
struct CoreMl {};
struct TorchScript {};
using ModelFormat = std::variant<Onnx, TensorFlow, TensorFlowLite, CoreMl, TorchScript>;

struct ModelConverter {
  // Announces the conversion; always succeeds.
  static support::Status convert(const ModelFormat& format);
};

struct QuantizedTensor {
  std::vector<int32_t> values;
  Shape shape;
  uint64_t bits = 0;
  float scale = 1.0f;
  float zero_point = 0.0f;

  // Bytes of the levels: elements × bits / 8.
  uint64_t memory_usage() const;
  // f32 bytes over memory_usage: 4.0 for 8 bits; NaN without elements.
  float compression_ratio() const;
};

class Quantizer {
 public:
  uint64_t bits = 8;
  bool symmetric = false;
  bool per_channel = false;  // stored only

  // bits must be 8, 16 or 32.
  static Quantizer new_(uint64_t bits, bool symmetric, bool per_channel);

  // Asymmetric: levels [0, 2^bits - 1] (at most 2^31 - 1) spanning min..max.
  // Symmetric: levels ±(2^(bits-1) - 1) spanning ±max|v|, zero point 0. A
  // scale that would be zero or not finite (constant or empty input) is 1.0.
  QuantizedTensor quantize(const Tensor& t) const;
  // (level - zero_point) × scale, no recording.
  Tensor dequantize(const QuantizedTensor& q) const;
};

enum class PruningMethod { Magnitude, ValidatedMagnitude, Random, Structured };

class Pruner {
 public:
  float sparsity = 0.0f;  // within [0, 1]
  PruningMethod method = PruningMethod::Magnitude;

  static Pruner new_(float sparsity, PruningMethod method);

  // A copy of the weights (same shape and flag, no record) with a share of
  // them set to 0.0. Magnitude orders take NaN after every number and keep
  // position order among equals.
  Tensor prune(const Tensor& weights) const;
};

}  // namespace kivo::ml::inference
