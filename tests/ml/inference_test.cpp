/*
 * Tests the inference engine with its result cache, the model server around it, the quantizer and
 * the pruner. Counting serves as a model whose calls can be counted, and captured standard output
 * tells a computed result from a cached one: infer prints a line when it runs the model and
 * nothing when it answers from the cache. The server tests then follow the request counters
 * through failing and succeeding calls. The quantizer and pruner tests use small tables whose
 * results can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <regex>
#include <thread>

#include "ml/inference.hpp"
#include "runtime/host.hpp"
#include "runtime/stdout_capture.hpp"

namespace {

using namespace kivo::ml::inference;
using kivo::ml::nn::Dense;
using kivo::test::capture_stdout;
using namespace std::chrono_literals;

// Counts its forward calls and doubles its input; optionally slow.
class Counting : public Layer {
 public:
  // The counter belongs to the test and is reached through a plain pointer, so it must outlive the
  // engine that owns this layer.
  explicit Counting(int* calls, std::chrono::milliseconds delay = 0ms) : calls_(calls), delay_(delay) {}
  std::string debug_text() const override { return "Counting"; }
  Tensor forward(const Tensor& x) const override {
    // forward is const, but the count lives outside the object, so it can still be raised here.
    ++*calls_;
    if (delay_ > 0ms) std::this_thread::sleep_for(delay_);
    return x + x;
  }
  std::vector<Tensor> parameters() const override { return {}; }
  void train(bool mode) override { training = mode; }
  std::string_view name() const override { return "Counting"; }
  // Starts as true, so a test that later reads false knows that the engine called train(false).
  bool training = true;

 private:
  int* calls_;
  std::chrono::milliseconds delay_;
};

Tensor row(std::vector<float> values) {
  // The size is read before the vector is moved from; taking it inside the call below could see an
  // already emptied vector.
  const uint64_t n = values.size();
  return Tensor::new_(std::move(values), {1, n}, false);
}

TEST(MlInference, CachedInference) {
  int calls = 0;
  auto model = std::make_unique<Counting>(&calls);
  // Taken before the move: moving a unique_ptr hands over the same object, so this pointer stays
  // valid as long as the engine keeps its model.
  Counting* counting = model.get();
  InferenceEngine engine = InferenceEngine::new_(std::move(model), 4);
  const Tensor x = Tensor::new_({1, 2, 3, 4, 5, 6}, {2, 3}, false);

  Tensor first;
  // The time differs from run to run, so the pattern fixes only its form: digits, a point and
  // exactly two decimals.
  std::string out = capture_stdout([&] { first = engine.infer(x); });
  EXPECT_TRUE(std::regex_match(out, std::regex("Inference: shape=\\[2×3\\], time=\\d+\\.\\d{2}ms\n"))) << out;
  EXPECT_FALSE(counting->training) << "inference runs out of training mode";
  Tensor second;
  // Empty output together with the unchanged call count shows that the second result came from the
  // cache.
  EXPECT_EQ(capture_stdout([&] { second = engine.infer(x); }), "");
  EXPECT_EQ(second, first);
  EXPECT_EQ(calls, 1);

  // Same leading values, same shape, different tail: not the same input.
  EXPECT_NE(capture_stdout([&] { engine.infer(row({1, 2, 3, 4, 5})); }), "");
  // Only the fifth value differs from the call before, so the cache key has to cover the whole
  // data, not just its first elements.
  EXPECT_NE(capture_stdout([&] { engine.infer(row({1, 2, 3, 4, 9})); }), "");
  // Same data, other shape.
  EXPECT_NE(capture_stdout([&] { engine.infer(Tensor::new_({1, 2, 3, 4, 5, 6}, {3, 2}, false)); }), "");
  // Four distinct inputs so far: x, the two five-value rows, and x's data in shape {3, 2}. Each
  // cost one call and left one cache entry.
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(engine.cache.size(), 4u);

  engine.clear_cache();
  EXPECT_NE(capture_stdout([&] { engine.infer(x); }), "");
  EXPECT_EQ(calls, 5);

  // A tensor without dimensions still holds one value; its shape prints as empty brackets.
  out = capture_stdout([&] { engine.infer(Tensor::scalar(1.0f, false).reshape({})); });
  EXPECT_TRUE(out.starts_with("Inference: shape=[], time=")) << out;
}

// Repeats the tail check with a real layer. For x·W + b the two outputs differ by (9 - 5) times
// the last row of weights, so equal results would point to a shared cache entry. Both captured
// lines show that both inputs were computed.
TEST(MlInference, DenseModelOutputsDifferForDifferentTails) {
  InferenceEngine engine = InferenceEngine::new_(std::make_unique<Dense>(Dense::new_(5, 2, true)), 4);
  Tensor a, b;
  const std::regex line("Inference: shape=\\[1×5\\], time=\\d+\\.\\d{2}ms\n");
  std::string first = capture_stdout([&] { a = engine.infer(row({1, 2, 3, 4, 5})); });
  std::string second = capture_stdout([&] { b = engine.infer(row({1, 2, 3, 4, 9})); });
  EXPECT_TRUE(std::regex_match(first, line)) << first;
  EXPECT_TRUE(std::regex_match(second, line)) << second;
  EXPECT_NE(a.data, b.data);
}

// Floats a tensor keeps alive: its data, its gradient slot and its record.
uint64_t floats_held(const Tensor& t) {
  // Follows the gradient and the children recursively, so a result that still referred to the
  // weights through its record would be counted with all of them.
  uint64_t n = t.data.size() + (t.grad ? floats_held(*t.grad) : 0);
  for (const Tensor& child : t.children) n += floats_held(child);
  return n;
}

TEST(MlInference, CacheKeepsNoCopyOfTheModel) {
  constexpr uint64_t in = 256, out = 8;
  InferenceEngine engine = InferenceEngine::new_(std::make_unique<Dense>(Dense::new_(in, out, true)), 4);
  uint64_t model_floats = 0;
  for (const Tensor& p : engine.model->parameters()) model_floats += p.data.size();
  // 256 · 8 = 2048 weights, before any bias. The comparison at the end relies on this lower bound
  // being above 1800.
  ASSERT_GE(model_floats, in * out);

  // The fill values 0 to 199 are all different, so each run adds its own cache entry.
  capture_stdout([&] {
    for (int i = 0; i < 200; ++i)
      engine.infer(Tensor::new_(std::vector<float>(in, static_cast<float>(i)), {1, in}, false));
  });
  ASSERT_EQ(engine.cache.size(), 200u);
  uint64_t cached = 0;
  for (const auto& [key, result] : engine.cache) cached += floats_held(result);
  // Each result is its 8 values and its one-element gradient slot: all 200
  // together hold less than the one model, whose weights live only in it.
  EXPECT_EQ(cached, 200 * (out + 1));
  EXPECT_LT(cached, model_floats);

  // A repeated input answers the same tensor, record and all.
  const Tensor x = Tensor::new_(std::vector<float>(in, 1000.0f), {1, in}, false);
  // 1000 is outside the fill values used above, so the first call computes and only the second is
  // answered from the cache.
  Tensor first;
  EXPECT_NE(capture_stdout([&] { first = engine.infer(x); }), "");
  EXPECT_EQ(capture_stdout([&] { EXPECT_EQ(engine.infer(x), first); }), "");
  // The result still asks for gradients, yet has no children: the flag survives while the link to
  // the model's tensors does not.
  EXPECT_TRUE(first.requires_grad);
  EXPECT_TRUE(first.children.empty());
}

TEST(MlInference, BatchesAndAnnouncements) {
  int calls = 0;
  // With a batch size of 2 the five inputs do not divide evenly, so the outputs also show that the
  // short last group is handled and the order kept.
  InferenceEngine engine = InferenceEngine::new_(std::make_unique<Counting>(&calls), 2);
  std::vector<Tensor> inputs;
  for (int i = 0; i < 5; ++i) inputs.push_back(Tensor::scalar(float(i), false));
  std::vector<Tensor> outputs;
  std::string out = capture_stdout([&] { outputs = engine.infer_batch(inputs); });
  // The printed shape is the number of inputs, not the shape of one of them, and there is one line
  // for the whole call.
  EXPECT_TRUE(out.starts_with("Inference: shape=[5], time=")) << out;
  ASSERT_EQ(outputs.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(outputs[i].data[0], 2.0f * i);
  // infer_batch leaves the cache untouched, unlike infer.
  EXPECT_TRUE(engine.cache.empty());
  // The first 27 characters are the fixed part of the line; the time after them varies. An empty
  // list is accepted and still announced.
  EXPECT_EQ(capture_stdout([&] { engine.infer_batch({}); }).substr(0, 27), "Inference: shape=[0], time=");

  struct Case {
    OptimizationLevel level;
    const char* expected;
  };
  const Case cases[] = {
      {OptimizationLevel::Basic, "Applying basic optimizations...\n"},
      {OptimizationLevel::Aggressive, "Applying aggressive optimizations...\n"},
      {OptimizationLevel::None, ""},
  };
  for (const auto& c : cases) {
    // The level can be changed on a live engine, and optimize acts on the one set last; None
    // prints nothing.
    engine.set_optimization_level(c.level);
    EXPECT_EQ(capture_stdout([&] { engine.optimize(); }), c.expected);
  }
  EXPECT_EQ(InferenceEngine::new_(std::make_unique<Counting>(&calls), 1).optimization_level, OptimizationLevel::Basic);

  struct Format {
    ModelFormat format;
    const char* expected;
  };
  const Format formats[] = {
      {Onnx{13}, "Converting to ONNX format (opset 13)\n"},
      {TensorFlow{}, "Converting to TensorFlow format\n"},
      {TensorFlowLite{}, "Converting to TensorFlow Lite format\n"},
      {CoreMl{}, "Converting to CoreML format\n"},
      {TorchScript{}, "Converting to TorchScript format\n"},
  };
  for (const auto& f : formats) {
    EXPECT_EQ(capture_stdout([&] { EXPECT_TRUE(ModelConverter::convert(f.format).ok()); }), f.expected);
  }
}

TEST(MlModelServer, RequestsAndStatistics) {
  int calls = 0;
  // The 10 ms delay gives each forward call a known minimum duration, which the latency check
  // below depends on.
  ModelServer server =
      ModelServer::new_(InferenceEngine::new_(std::make_unique<Counting>(&calls, 10ms), 4), 8, 8080, 30s);
  EXPECT_EQ(server.total_requests, 0u);

  // Rejected input still counts as a request, so total and failed rise together while successful
  // stays at 0.
  auto empty = server.handle_request(Tensor::zeros({0}, false));
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().display(), "Invalid input: Empty input tensor");
  EXPECT_EQ(server.total_requests, 1u);
  EXPECT_EQ(server.failed_requests, 1u);
  EXPECT_EQ(server.successful_requests, 0u);

  // The result must exist before the lambda can assign to it; the value check below proves that it
  // was replaced.
  ServerResult<Tensor> ok = Tensor{};
  (void)capture_stdout([&] { ok = server.handle_request(Tensor::scalar(2.0f, false)); });
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->data[0], 4.0f);
  EXPECT_EQ(server.total_requests, 2u);
  EXPECT_EQ(server.successful_requests, 1u);
  EXPECT_EQ(server.peak_memory_estimate, 100u);
  // sleep_for waits at least the given time, so a tenth of 10 ms is a firm lower bound. There is
  // no upper bound because the machine may be slow.
  EXPECT_GE(server.average_latency, Nanos(1ms)) << "a tenth of a request of at least 10 ms";

  // 10 is above the maximum of 8 and is refused with both numbers in the message; exactly 8 is
  // accepted further down.
  std::vector<Tensor> ten(10, Tensor::scalar(1.0f, false));
  auto too_many = server.handle_batch_request(ten);
  ASSERT_FALSE(too_many.ok());
  EXPECT_EQ(too_many.error().display(), "Batch size 10 exceeds maximum 8");
  auto none = server.handle_batch_request({});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().display(), "Invalid input: Empty batch");
  EXPECT_EQ(server.total_requests, 2u) << "batches count nothing";

  ServerResult<std::vector<Tensor>> batch = std::vector<Tensor>{};
  (void)capture_stdout([&] { batch = server.handle_batch_request(std::vector<Tensor>(8, Tensor::scalar(1, false))); });
  ASSERT_TRUE(batch.ok());
  EXPECT_EQ(batch->size(), 8u);

  struct Case {
    ServerError error;
    const char* expected;
  };
  const Case texts[] = {
      {{ServerError::InferenceError{"x"}}, "Inference error: x"},
      {{ServerError::Timeout{}}, "Request timeout"},
      {{ServerError::InternalError{"y"}}, "Internal error: y"},
  };
  for (const auto& c : texts) EXPECT_EQ(c.error.display(), c.expected);
}

TEST(MlModelServer, StartLines) {
  int calls = 0;
  ModelServer server = ModelServer::new_(InferenceEngine::new_(std::make_unique<Counting>(&calls), 4), 32, 8080, 1500ms);
  // 1500 ms is shown as 1.5s, so the timeout goes through the same kind of formatting that the
  // table below checks. The comparison covers the entire output, so any further line from the
  // engine would fail it.
  EXPECT_EQ(capture_stdout([&] { server.start(); }),
            "Starting model server on port 8080...\nModel optimized for inference\nMax batch size: 32\n"
            "Request timeout: 1.5s\nServer started successfully\n");

  struct Case {
    Nanos duration;
    const char* expected;
  };
  // The unit is the largest one in which the value is at least 1, and trailing zeros are dropped:
  // 1500 ns becomes 1.5µs, while 999 ns stays in ns. One nanosecond over a second keeps all nine
  // decimals, and zero is written in ns.
  const Case cases[] = {
      {Nanos(30s), "30s"},       {Nanos(1500ms), "1.5s"},        {Nanos(250ms), "250ms"},
      {Nanos(0), "0ns"},         {Nanos(999), "999ns"},           {Nanos(1500), "1.5µs"},
      {Nanos(1'000'000'001), "1.000000001s"}, {Nanos(2'500'000), "2.5ms"},
  };
  for (const auto& c : cases) EXPECT_EQ(duration_text(c.duration), c.expected) << c.duration.count();
}

TEST(MlQuantizer, LevelsAndRoundTrips) {
  struct Case {
    const char* label;
    uint64_t bits;
    bool symmetric;
    std::vector<float> input;
    std::vector<int32_t> values;  // empty: not checked
    float tolerance;              // of the dequantized values against the input
  };
  // Asymmetric 8-bit spreads 0 to 255 over 255 steps, so the scale is 1 and 2.5 rounds up to 3, an
  // error of exactly the 0.5 allowed. Symmetric uses the largest magnitude, 1 / 127: 0.5 · 127 =
  // 63.5 becomes 64, which returns as about 0.504. The 16-bit range of 2 has steps of about
  // 0.00003.
  const Case cases[] = {
      {"8-bit asymmetric", 8, false, {0.0f, 2.5f, 255.0f}, {0, 3, 255}, 0.5f},
      {"8-bit symmetric", 8, true, {0.5f, 1.0f}, {64, 127}, 0.01f},
      {"symmetric keeps negatives", 8, true, {-1.0f, 0.5f}, {-127, 64}, 0.01f},
      {"constant", 8, false, {2.0f, 2.0f}, {0, 0}, 0.0f},
      {"all zero, symmetric", 16, true, {0.0f, 0.0f}, {0, 0}, 0.0f},
      {"32-bit asymmetric", 32, false, {-3.0f, 0.0f, 7.0f}, {}, 1e-5f},
      {"32-bit symmetric", 32, true, {-3.0f, 0.0f, 7.0f}, {}, 1e-5f},
      {"16-bit", 16, false, {-1.0f, 0.25f, 1.0f}, {}, 1e-4f},
      {"empty", 8, false, {}, {}, 0.0f},
  };
  for (const auto& c : cases) {
    Quantizer quantizer = Quantizer::new_(c.bits, c.symmetric, false);
    const uint64_t n = c.input.size();
    QuantizedTensor q = quantizer.quantize(Tensor::new_(c.input, {n}, true));
    // Constant, all-zero and empty inputs have no range, so a scale taken straight from the range
    // would be 0 and useless as a divisor.
    EXPECT_TRUE(std::isfinite(q.scale) && q.scale != 0.0f) << c.label << ": scale " << q.scale;
    EXPECT_TRUE(std::isfinite(q.zero_point)) << c.label;
    if (!c.values.empty()) EXPECT_EQ(q.values, c.values) << c.label;
    Tensor back = quantizer.dequantize(q);
    EXPECT_EQ(back.shape, (Shape{n})) << c.label;
    // The input asked for gradients, but the dequantized tensor does not.
    EXPECT_FALSE(back.requires_grad) << c.label;
    for (size_t i = 0; i < n; ++i) EXPECT_NEAR(back.data[i], c.input[i], c.tolerance) << c.label << " [" << i << "]";
  }

  QuantizedTensor asym = Quantizer::new_(8, false, false).quantize(Tensor::new_({0.0f, 2.5f, 255.0f}, {3}, false));
  EXPECT_EQ(asym.scale, 1.0f);
  EXPECT_EQ(asym.zero_point, 0.0f);
  EXPECT_EQ(Quantizer::new_(8, false, false).dequantize(asym).data, (std::vector<float>{0, 3, 255}));
  EXPECT_FLOAT_EQ(Quantizer::new_(8, true, false).quantize(Tensor::new_({0.5f, 1.0f}, {2}, false)).scale, 1.0f / 127);

  // 100 elements take 100 bytes at 8 bits against 400 as floats, a ratio of 4; 16 bits double the
  // bytes and give 2. With no elements the ratio is 0 / 0, hence NaN.
  QuantizedTensor ten = Quantizer::new_(8, false, false).quantize(Tensor::zeros({10, 10}, false));
  EXPECT_EQ(ten.memory_usage(), 100u);
  EXPECT_EQ(ten.compression_ratio(), 4.0f);
  EXPECT_EQ(Quantizer::new_(16, false, false).quantize(Tensor::zeros({10, 10}, false)).compression_ratio(), 2.0f);
  EXPECT_TRUE(std::isnan(Quantizer::new_(8, false, false).quantize(Tensor::zeros({0, 3}, false)).compression_ratio()));

  // NaN is skipped by the range and becomes level 0.
  QuantizedTensor with_nan = Quantizer::new_(8, false, false).quantize(Tensor::new_({NAN, 0.0f, 255.0f}, {3}, false));
  EXPECT_EQ(with_nan.values, (std::vector<int32_t>{0, 0, 255}));
}

TEST(MlPruner, Methods) {
  struct Case {
    const char* label;
    float sparsity;
    PruningMethod method;
    Tensor weights;
    std::vector<float> expected;
  };
  // Magnitude ignores the sign: half of 4 is 2 values, and both 0.1 and -0.1 go. Structured ranks
  // whole rows: 0.5 · 3 = 1.5 is cut to 1 row, the middle one with the smallest norm. Random
  // pruning has a predictable result only at 0 and 1, so only those are compared.
  const Case cases[] = {
      {"magnitude keeps position order among equals", 0.5f, PruningMethod::Magnitude,
       Tensor::new_({0.5f, -0.1f, 0.3f, 0.1f}, {4}, false), {0.5f, 0, 0.3f, 0}},
      {"validated magnitude", 0.5f, PruningMethod::ValidatedMagnitude,
       Tensor::new_({0.5f, -0.1f, 0.3f, 0.1f}, {2, 2}, false), {0.5f, 0, 0.3f, 0}},
      {"structured zeroes the weakest rows", 0.5f, PruningMethod::Structured,
       Tensor::new_({1, 1, 0.1f, 0.1f, 5, 5}, {3, 2}, false), {1, 1, 0, 0, 5, 5}},
      {"structured leaves 1-D weights", 0.9f, PruningMethod::Structured, Tensor::new_({1, 2, 3}, {3}, false),
       {1, 2, 3}},
      {"random 0", 0.0f, PruningMethod::Random, Tensor::new_({1, 2, 3}, {3}, false), {1, 2, 3}},
      {"random 1", 1.0f, PruningMethod::Random, Tensor::new_({1, 2, 3}, {3}, false), {0, 0, 0}},
      {"magnitude 1", 1.0f, PruningMethod::Magnitude, Tensor::new_({1, 2, 3}, {3}, false), {0, 0, 0}},
  };
  for (const auto& c : cases) {
    Tensor got = Pruner::new_(c.sparsity, c.method).prune(c.weights);
    EXPECT_EQ(got.data, c.expected) << c.label;
    EXPECT_EQ(got.shape, c.weights.shape) << c.label;
  }

  // NaN magnitudes sort after every number, so they are pruned last.
  Tensor nan = Pruner::new_(0.5f, PruningMethod::Magnitude).prune(Tensor::new_({NAN, 1, 2, NAN}, {4}, false));
  EXPECT_TRUE(std::isnan(nan.data[0]));
  EXPECT_EQ(nan.data[1], 0.0f);
  EXPECT_EQ(nan.data[2], 0.0f);
  EXPECT_TRUE(std::isnan(nan.data[3]));
  // One of the two rows must go. The NaN norm ranks above the norm of {9, 9}, so the
  // larger-looking ordinary row is zeroed.
  Tensor nan_rows = Pruner::new_(0.5f, PruningMethod::Structured).prune(Tensor::new_({NAN, 0, 9, 9}, {2, 2}, false));
  EXPECT_EQ(nan_rows.data[2], 0.0f) << "the row with a NaN norm stays";
  EXPECT_TRUE(std::isnan(nan_rows.data[0]));

  // relu on a tensor that needs gradients gives a result with a recorded operation. Pruning keeps
  // the gradient flag but drops that record, so the pruned tensor starts a new history.
  Tensor recorded = Tensor::new_({1, 2}, {2}, true).relu();
  Tensor pruned = Pruner::new_(0.5f, PruningMethod::Magnitude).prune(recorded);
  EXPECT_TRUE(pruned.requires_grad);
  EXPECT_FALSE(pruned.operation.has_value());
}

TEST(MlInferenceDeathTest, BrokenPreconditionsStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* label;
    std::function<void()> run;
    const char* message;
  };
  // Setting sparsity after construction gets past the check in new_, so the validated method has
  // to test it again in prune. A batch size of 0 is accepted by new_ and stops infer_batch even
  // for an empty list.
  const Case cases[] = {
      {"bits", [] { Quantizer::new_(12, false, false); }, "Bits must be 8, 16, or 32"},
      {"sparsity above 1", [] { Pruner::new_(1.5f, PruningMethod::Magnitude); }, "Sparsity must be between 0 and 1"},
      {"sparsity NaN", [] { Pruner::new_(NAN, PruningMethod::Random); }, "Sparsity must be between 0 and 1"},
      {"validated magnitude checks again",
       [] {
         Pruner p = Pruner::new_(0.5f, PruningMethod::ValidatedMagnitude);
         p.sparsity = -1.0f;
         p.prune(Tensor::zeros({2}, false));
       },
       "Sparsity must be between 0 and 1"},
      {"batch size 0",
       [] {
         int calls = 0;
         InferenceEngine::new_(std::make_unique<Counting>(&calls), 0).infer_batch({});
       },
       "Batch size must be at least 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(kivo::runtime::kFatalExitStatus), c.message) << c.label;
  }
}

}  // namespace
