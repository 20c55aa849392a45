/*
 * Checks the tensor type: construction, arithmetic, text output, copying, backward, random filling
 * and the calls that must stop the process. One rule runs through the expectations: a computed
 * result keeps its operands as children only if at least one of them has requires_grad, and a
 * recording tensor starts with a zero gradient of shape [1]. The tables hold either finished
 * tensors or closures, the latter where the call itself has to run inside the loop or in a child
 * process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "ml/tensor.hpp"
#include "runtime/host.hpp"
#include "support/rng.hpp"

namespace {

using kivo::ml::tensor::Operation;
using kivo::ml::tensor::Shape;
using kivo::ml::tensor::Tensor;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Makes a tensor that does not record, so a case that needs recording has to ask for it through
// Tensor::new_ with true.
Tensor plain(std::vector<float> data, Shape shape) { return Tensor::new_(std::move(data), std::move(shape), false); }

TEST(MlTensor, TextForms) {
  EXPECT_EQ(Tensor::zeros({1}, false).debug_text(),
            "Tensor { data: [0.0], shape: [1], grad: None, requires_grad: false, operation: None, children: [] }");

  Tensor t = Tensor::zeros({2, 3}, true);
  EXPECT_EQ(t.display(), "Tensor(shape=[2, 3], requires_grad=true)");
  // The initial gradient is a single zero and does not take the tensor's own shape: six elements
  // here, yet a gradient of shape [1].
  ASSERT_NE(t.grad, nullptr);
  EXPECT_EQ(*t.grad, plain({0.0f}, {1}));

  // Only the left operand records, so the text shows both forms of grad: Some for the first child
  // and None for the second. Whole numbers keep their ".0", and 1.5 + 0.1 prints as 1.6 without
  // the digits of float rounding.
  Tensor sum = Tensor::new_({1.5f, -2.0f}, {2}, true).add(plain({0.1f, 3.0f}, {2}));
  EXPECT_EQ(sum.debug_text(),
            "Tensor { data: [1.6, 1.0], shape: [2], grad: Some(Tensor { data: [0.0], shape: [1], grad: None, "
            "requires_grad: false, operation: None, children: [] }), requires_grad: true, operation: Some(Add), "
            "children: [Tensor { data: [1.5, -2.0], shape: [2], grad: Some(Tensor { data: [0.0], shape: [1], "
            "grad: None, requires_grad: false, operation: None, children: [] }), requires_grad: true, operation: "
            "None, children: [] }, Tensor { data: [0.1, 3.0], shape: [2], grad: None, requires_grad: false, "
            "operation: None, children: [] }] }");
}

TEST(MlTensor, ConstructorShapes) {
  struct Case {
    const char* label;
    Tensor got;
    std::vector<float> data;
    Shape shape;
  };
  // The element count is the product of the extents. An empty shape has product 1 and so holds one
  // element, while 3 * 0 * 2 = 0 holds none. A scalar has shape [1], not the empty shape.
  const Case cases[] = {
      {"empty shape holds one element", Tensor::zeros({}, false), {0.0f}, {}},
      {"a zero extent holds none", Tensor::ones({3, 0, 2}, false), {}, {3, 0, 2}},
      {"ones", Tensor::ones({2}, false), {1.0f, 1.0f}, {2}},
      {"scalar", Tensor::scalar(2.5f, false), {2.5f}, {1}},
      {"new", Tensor::new_({1, 2, 3, 4, 5, 6}, {2, 3}, false), {1, 2, 3, 4, 5, 6}, {2, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.data, c.data) << c.label;
    EXPECT_EQ(c.got.shape, c.shape) << c.label;
    EXPECT_EQ(c.got.grad, nullptr) << c.label;
    EXPECT_FALSE(c.got.operation.has_value()) << c.label;
  }
}

TEST(MlTensor, OperationResults) {
  struct Case {
    const char* label;
    std::function<Tensor()> run;
    std::vector<float> data;
    Shape shape;
  };
  // The closures below capture this by reference, so it has to outlive the loop that runs them.
  const Tensor a23 = plain({1, 2, 3, 4, 5, 6}, {2, 3});
  // The right factor of the first matmul is the identity with a column of ones added, so each row
  // comes back followed by its sum: 1, 2, 3, 6. An empty inner extent leaves sums over nothing,
  // which are zeros in the outer shape [2, 3]. relu turns NaN into 0; for -0.0 the sign of the
  // result is not checked, since -0 equals 0.
  const Case cases[] = {
      {"matmul [2,3]x[3,4]",
       [&] { return a23.matmul(plain({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1}, {3, 4})); },
       {1, 2, 3, 6, 4, 5, 6, 15},
       {2, 4}},
      {"matmul over an empty inner extent", [] { return plain({}, {2, 0}).matmul(plain({}, {0, 3})); },
       {0, 0, 0, 0, 0, 0}, {2, 3}},
      {"transpose", [&] { return a23.t(); }, {1, 4, 2, 5, 3, 6}, {3, 2}},
      {"reshape keeps the order", [&] { return a23.reshape({3, 2}); }, {1, 2, 3, 4, 5, 6}, {3, 2}},
      {"relu", [] { return plain({-1, 0, 2, kNaN, -0.0f}, {5}).relu(); }, {0, 0, 2, 0, 0}, {5}},
      {"sub", [&] { return a23.sub(plain({1, 1, 1, 1, 1, 1}, {2, 3})); }, {0, 1, 2, 3, 4, 5}, {2, 3}},
      {"mul", [&] { return a23.mul(a23); }, {1, 4, 9, 16, 25, 36}, {2, 3}},
      {"operator /", [&] { return a23 / plain({2, 2, 2, 2, 2, 2}, {2, 3}); }, {0.5, 1, 1.5, 2, 2.5, 3}, {2, 3}},
      {"operator +", [&] { return a23 + a23; }, {2, 4, 6, 8, 10, 12}, {2, 3}},
      {"operator -", [&] { return a23 - a23; }, {0, 0, 0, 0, 0, 0}, {2, 3}},
      {"operator *", [&] { return a23 * a23; }, {1, 4, 9, 16, 25, 36}, {2, 3}},
      {"sigmoid", [] { return plain({0}, {1}).sigmoid(); }, {0.5f}, {1}},
      {"softmax of [2, 2] is a copy", [] { return plain({1, 2, 3, 4}, {2, 2}).softmax(0); }, {1, 2, 3, 4}, {2, 2}},
  };
  for (const auto& c : cases) {
    Tensor got = c.run();
    // Exact comparison works because the results are small integers and halves, which a float
    // holds without rounding.
    EXPECT_EQ(got.data, c.data) << c.label;
    EXPECT_EQ(got.shape, c.shape) << c.label;
  }
}

TEST(MlTensor, Softmax) {
  Tensor s = plain({1, 2, 3}, {3}).softmax(0);
  float sum = s.data[0] + s.data[1] + s.data[2];
  EXPECT_NEAR(sum, 1.0f, 1e-6f);
  EXPECT_LT(s.data[0], s.data[1]);
  EXPECT_LT(s.data[1], s.data[2]);

  // exp(1000) overflows to infinity, and infinity over infinity is NaN. With the maximum taken off
  // first, both terms are exp(0) = 1 and the result is exactly 1 / 2.
  Tensor large = plain({1000, 1000}, {2}).softmax(0);
  EXPECT_EQ(large.data, (std::vector<float>{0.5f, 0.5f})) << "the maximum is subtracted before exp";

  Tensor recorded = Tensor::new_({1, 2}, {2}, true).softmax(0);
  EXPECT_TRUE(recorded.requires_grad);
  // Softmax keeps its operand as a child but leaves the operation empty, so code that walks
  // children must not count on an operation being set.
  ASSERT_EQ(recorded.children.size(), 1u);
  EXPECT_EQ(recorded.children[0], Tensor::new_({1, 2}, {2}, true));
  EXPECT_FALSE(recorded.operation.has_value());
}

TEST(MlTensor, RecordRule) {
  // One operand records and the other does not. The cases put the recording one first in some and
  // second in others, which shows that either position is enough.
  const Tensor a = Tensor::new_({1, 2, 3, 4}, {2, 2}, false);
  const Tensor b = Tensor::new_({5, 6, 7, 8}, {2, 2}, true);

  struct Case {
    const char* label;
    Tensor got;
    std::optional<Operation> operation;
    std::vector<Tensor> children;
  };
  // Children are listed in operand order, which matters for sub and div: b.sub(a) must list b
  // first.
  const Case cases[] = {
      {"add, second recording", a.add(b), Operation::Add, {a, b}},
      {"sub", b.sub(a), Operation::Sub, {b, a}},
      {"mul", a.mul(b), Operation::Mul, {a, b}},
      {"div", a / b, Operation::Div, {a, b}},
      {"matmul", a.matmul(b), Operation::MatMul, {a, b}},
      {"relu", b.relu(), Operation::ReLU, {b}},
      {"sigmoid", b.sigmoid(), Operation::Sigmoid, {b}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.got.requires_grad) << c.label;
    ASSERT_NE(c.got.grad, nullptr) << c.label;
    EXPECT_EQ(*c.got.grad, plain({0.0f}, {1})) << c.label;
    EXPECT_EQ(c.got.operation, c.operation) << c.label;
    EXPECT_EQ(c.got.children, c.children) << c.label;
  }

  // With no recording operand there is no gradient at all, not even a zero one.
  Tensor clear = a.add(a);
  EXPECT_FALSE(clear.requires_grad);
  EXPECT_EQ(clear.grad, nullptr);
  EXPECT_FALSE(clear.operation.has_value());
  EXPECT_TRUE(clear.children.empty());

  // Transpose and reshape keep the operand's record.
  Tensor sum = a.add(b);
  for (const Tensor& kept : {sum.t(), sum.reshape({4})}) {
    EXPECT_EQ(kept.operation, Operation::Add);
    // The children stay [2, 2] even where the reshaped result is [4], so a tensor's shape need not
    // match what its recorded operands would produce.
    EXPECT_EQ(kept.children, sum.children);
    EXPECT_TRUE(kept.requires_grad);
  }
}

TEST(MlTensor, CopiesAreDeep) {
  Tensor sum = Tensor::new_({1}, {1}, true).add(Tensor::new_({2}, {1}, true));
  Tensor copy = sum;
  // The three writes reach the copy's own gradient, a child's data and that child's gradient. grad
  // is a pointer, so copying only the pointer would share the value and change sum as well.
  copy.grad->data[0] = 9.0f;
  copy.children[0].data[0] = 9.0f;
  copy.children[0].grad->data[0] = 9.0f;
  EXPECT_EQ(sum.grad->data[0], 0.0f);
  EXPECT_EQ(sum.children[0].data[0], 1.0f);
  EXPECT_EQ(sum.children[0].grad->data[0], 0.0f);
}

TEST(MlTensor, Backward) {
  Tensor recorded = Tensor::new_({1, 2}, {2}, true).mul(plain({3, 4}, {2}));
  const auto children = recorded.children;
  recorded.backward();
  ASSERT_NE(recorded.grad, nullptr);
  // backward moves the tensor's own one-element gradient from 0 to 1.
  EXPECT_EQ(*recorded.grad, plain({1.0f}, {1}));
  EXPECT_EQ(recorded.children, children) << "no gradient reaches the operands";

  Tensor clear = plain({1, 2}, {2});
  const Tensor before = clear;
  // On a tensor that does not record, backward is a no-op: it creates no gradient and does not
  // fail.
  clear.backward();
  EXPECT_EQ(clear, before);

  // A long recorded chain is walked without exhausting the stack.
  Tensor chain = Tensor::scalar(1.0f, true);
  // Each pass makes the previous tensor the child of a new one, which ends in 1000 nested results
  // over a single scalar.
  for (int i = 0; i < 1000; ++i) chain = chain.relu();
  chain.backward();
  EXPECT_EQ(chain.grad->data[0], 1.0f);
}

TEST(MlTensor, RandomConstructors) {
  // The range is half open: -1 may occur, 1 may not. The mean of 10000 such draws has a deviation
  // of about 0.577 / 100 = 0.006, so the limit of 0.05 is more than eight deviations away.
  Tensor u = Tensor::rand({10000}, false);
  double sum = 0.0;
  for (float x : u.data) {
    ASSERT_GE(x, -1.0f);
    ASSERT_LT(x, 1.0f);
    sum += x;
  }
  EXPECT_NEAR(sum / 10000.0, 0.0, 0.05);

  // A deviation of 0 is accepted and puts each draw exactly on the mean.
  Tensor fixed = Tensor::randn({2, 3}, 4.5f, 0.0f, true);
  EXPECT_EQ(fixed.data, std::vector<float>(6, 4.5f));
  EXPECT_TRUE(fixed.requires_grad);

  // A normal distribution around 0 is symmetric, so a negative deviation only mirrors the draws.
  // The root mean square of 1000 draws has a standard error of about 2 / sqrt(2000) = 0.045, well
  // inside 0.3.
  Tensor mirrored = Tensor::randn({1000}, 0.0f, -2.0f, false);
  double sq = 0.0;
  for (float x : mirrored.data) sq += double(x) * x;
  EXPECT_NEAR(std::sqrt(sq / 1000.0), 2.0, 0.3) << "a negative deviation scales like its magnitude";

  kivo::support::seed_thread_rng(7);
  Tensor r1 = Tensor::rand({4}, false);
  Tensor n1 = Tensor::randn({4}, 0.0f, 1.0f, false);
  // The replay repeats the calls in the same order, so it also covers a randn that continues where
  // a rand left off.
  kivo::support::seed_thread_rng(7);
  EXPECT_EQ(Tensor::rand({4}, false), r1);
  EXPECT_EQ(Tensor::randn({4}, 0.0f, 1.0f, false), n1);
}

TEST(MlTensorDeathTest, BrokenPreconditionsStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* label;
    std::function<void()> run;
    const char* message;  // a regular expression over stderr
  };
  const Tensor a23 = plain({1, 2, 3, 4, 5, 6}, {2, 3});
  // 2^32 * 2^32 is 2^64, which wraps to 0 in 64 bits. A wrapped product would match an empty data
  // vector, so the case without data passes only if the overflow itself is noticed. Shapes are
  // compared extent by extent with no broadcasting: [6] and [6, 1] both hold six elements and
  // still do not add. A one-dimensional tensor has only dimension 0, so softmax(1) is already out
  // of bounds.
  const Case cases[] = {
      {"data length", [] { plain({1, 2, 3, 4, 5, 6}, {4}); },
       "Data length must match shape\n  left: 6\n right: 4"},
      {"overflowing shape", [] { Tensor::zeros({1ull << 32, 1ull << 32}, false); }, "Data length must match shape"},
      {"overflowing shape, no data", [] { plain({}, {1ull << 32, 1ull << 32}); },
       "Data length must match shape"},
      {"add", [&] { a23.add(plain({1, 2, 3, 4, 5, 6}, {3, 2})); }, "Shape mismatch for addition"},
      {"add [6] and [6, 1]", [] { plain({1, 2, 3, 4, 5, 6}, {6}).add(plain({1, 2, 3, 4, 5, 6}, {6, 1})); },
       "Shape mismatch for addition"},
      {"division", [&] { a23 / plain({1}, {1}); }, "Shape mismatch for division"},
      {"matmul inner", [&] { a23.matmul(a23); }, "Dimension mismatch for matmul\n  left: 3\n right: 2"},
      {"matmul 1-D", [&] { plain({1, 2}, {2}).matmul(a23); }, "matmul requires 2D tensors"},
      {"transpose 1-D", [] { plain({1, 2}, {2}).t(); }, "Transpose only supported for 2D tensors"},
      {"reshape", [&] { a23.reshape({4}); }, "Total elements must match"},
      {"softmax dim", [] { plain({1, 2}, {2}).softmax(1); }, "Dimension out of bounds"},
      {"randn NaN", [] { Tensor::randn({2}, 0.0f, std::nanf(""), false); }, "Standard deviation must be finite"},
      {"randn infinite", [] { Tensor::randn({2}, 0.0f, INFINITY, false); }, "Standard deviation must be finite"},
  };
  for (const auto& c : cases) {
    // The child has to exit with the fatal status; one killed by a signal or returning normally
    // fails the case even if the text matches.
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(kivo::runtime::kFatalExitStatus), c.message) << c.label;
  }
}

}  // namespace
