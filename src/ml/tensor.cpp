/*
 * Implements tensor arithmetic and the record kept beside it. Computed results go through
 * Tensor::new_, which checks the data length against the shape; transpose, reshape and the softmax
 * of a tensor that is not 1-D start from a full copy of the operand instead. When an operand
 * requires gradients, the result also stores deep copies of its operands as children. A chain of
 * recorded operations therefore grows a tree of copies, and copying a late result copies
 * everything below it.
 */
#include "ml/tensor.hpp"

#include <cmath>
#include <limits>
#include <ostream>

#include <fmt/format.h>

#include "ml/fatal.hpp"
#include "support/float_text.hpp"
#include "support/rng.hpp"
#include "support/text.hpp"

namespace kivo::ml::tensor {

namespace {

// Indexed by the enumerator's value in operation_name, so the order here must match the Operation
// enum entry for entry.
constexpr std::string_view kOperationNames[] = {
    "Add", "Sub", "Mul", "Div", "MatMul", "ReLU", "Sigmoid", "Tanh", "LogSoftmax", "Conv2d", "MaxPool2d",
};

// The element count a constructor must allocate; an overflowing shape stops
// here with the constructor's own message rather than wrapping into a small
// count that some data length could match.
uint64_t checked_count(const Shape& shape, uint64_t data_len) {
  // data_len is used only in the message; callers that have no data yet pass 0.
  auto count = element_count(shape);
  if (!count) {
    fatal_mismatch("Data length must match shape", fmt::to_string(data_len),
                   "more than 18446744073709551615");
  }
  return *count;
}

Tensor filled(Shape shape, float value, bool requires_grad) {
  // Counted into a local before shape is moved away in the next statement.
  uint64_t count = checked_count(shape, 0);
  return Tensor::new_(std::vector<float>(count, value), std::move(shape), requires_grad);
}

// Element-wise operation under the two-operand record rule.
template <class Op>
Tensor elementwise(const Tensor& a, const Tensor& b, std::string_view message, Operation recorded, Op op) {
  // With equal shapes the data lengths agree too, by the tensor invariant, so one index stays in
  // range for both operands.
  require_equal(a.shape, b.shape, message);
  std::vector<float> out(a.data.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = op(a.data[i], b.data[i]);
  bool rg = a.requires_grad || b.requires_grad;
  Tensor result = Tensor::new_(std::move(out), a.shape, rg);
  // Operands are copied only while recording. Each copy brings its own children, so with recording
  // on, x.add(y).mul(z) holds x and y two levels down.
  if (rg) {
    result.operation = recorded;
    result.children = {a, b};
  }
  return result;
}

// Element-wise function of one operand; the record keeps the operand.
template <class F>
Tensor unary(const Tensor& a, Operation recorded, F f) {
  std::vector<float> out(a.data.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = f(a.data[i]);
  Tensor result = Tensor::new_(std::move(out), a.shape, a.requires_grad);
  if (a.requires_grad) {
    result.operation = recorded;
    result.children = {a};
  }
  return result;
}

std::string float_list(const std::vector<float>& values) {
  return "[" + support::join(values, ", ", [](float v) { return support::float_text(v); }) + "]";
}

}  // namespace

std::string_view operation_name(Operation op) { return kOperationNames[static_cast<size_t>(op)]; }

std::optional<uint64_t> element_count(const Shape& shape) {
  // Starting at 1 makes an empty shape count as one element; {2, 3} gives 6. Overflow is tested at
  // each factor, so {2^32, 2^32, 0} yields nullopt although a zero follows, while {0, 2^32, 2^32}
  // yields 0.
  uint64_t count = 1;
  for (uint64_t extent : shape) {
    if (__builtin_mul_overflow(count, extent, &count)) return std::nullopt;
  }
  return count;
}

// A unique_ptr cannot be copied, so the slot is cloned explicitly. The children copy themselves
// through this same constructor, so the recursion goes as deep as the record.
Tensor::Tensor(const Tensor& other)
    : data(other.data),
      shape(other.shape),
      grad(other.grad ? std::make_unique<Tensor>(*other.grad) : nullptr),
      requires_grad(other.requires_grad),
      operation(other.operation),
      children(other.children) {}

Tensor& Tensor::operator=(const Tensor& other) {
  // The full copy is made before anything in this tensor changes, then moved in. That keeps the
  // target intact if copying throws, and allows other to be one of this tensor's own children.
  if (this != &other) *this = Tensor(other);
  return *this;
}

Tensor Tensor::new_(std::vector<float> data, Shape shape, bool requires_grad) {
  require_equal(data.size(), checked_count(shape, data.size()), "Data length must match shape");
  Tensor t;
  t.data = std::move(data);
  t.shape = std::move(shape);
  t.requires_grad = requires_grad;
  // The slot is built with requires_grad false, which ends the recursion after one level.
  if (requires_grad) t.grad = std::make_unique<Tensor>(Tensor::new_({0.0f}, {1}, false));
  return t;
}

Tensor Tensor::zeros(Shape shape, bool requires_grad) { return filled(std::move(shape), 0.0f, requires_grad); }

Tensor Tensor::ones(Shape shape, bool requires_grad) { return filled(std::move(shape), 1.0f, requires_grad); }

Tensor Tensor::rand(Shape shape, bool requires_grad) {
  std::vector<float> data(checked_count(shape, 0));
  for (float& x : data) x = support::uniform_f32(-1.0f, 1.0f);
  return Tensor::new_(std::move(data), std::move(shape), requires_grad);
}

Tensor Tensor::randn(Shape shape, float mean, float std_dev, bool requires_grad) {
  if (!std::isfinite(std_dev)) fatal("Standard deviation must be finite");
  std::vector<float> data(checked_count(shape, 0));
  for (float& x : data) x = mean + std_dev * support::standard_normal_f32();
  return Tensor::new_(std::move(data), std::move(shape), requires_grad);
}

Tensor Tensor::scalar(float value, bool requires_grad) { return Tensor::new_({value}, {1}, requires_grad); }

Tensor Tensor::add(const Tensor& other) const {
  return elementwise(*this, other, "Shape mismatch for addition", Operation::Add,
                     [](float x, float y) { return x + y; });
}

Tensor Tensor::sub(const Tensor& other) const {
  return elementwise(*this, other, "Shape mismatch for subtraction", Operation::Sub,
                     [](float x, float y) { return x - y; });
}

Tensor Tensor::mul(const Tensor& other) const {
  return elementwise(*this, other, "Shape mismatch for multiplication", Operation::Mul,
                     [](float x, float y) { return x * y; });
}

Tensor Tensor::matmul(const Tensor& other) const {
  require_equal(shape.size(), 2, "matmul requires 2D tensors");
  require_equal(other.shape.size(), 2, "matmul requires 2D tensors");
  require_equal(shape[1], other.shape[0], "Dimension mismatch for matmul");
  // Row-major indexing puts row i, column l of [m, k] at i * k + l. For [2, 3] × [3, 2], out[3]
  // sums data[3], data[4], data[5] times other.data[1], other.data[3], other.data[5]. With k = 0
  // every sum stays 0.
  uint64_t m = shape[0], k = shape[1], n = other.shape[1];
  Shape out_shape{m, n};
  std::vector<float> out(checked_count(out_shape, 0));
  for (uint64_t i = 0; i < m; ++i) {
    for (uint64_t j = 0; j < n; ++j) {
      float sum = 0.0f;
      for (uint64_t l = 0; l < k; ++l) sum += data[i * k + l] * other.data[l * n + j];
      out[i * n + j] = sum;
    }
  }
  bool rg = requires_grad || other.requires_grad;
  Tensor result = Tensor::new_(std::move(out), std::move(out_shape), rg);
  if (rg) {
    result.operation = Operation::MatMul;
    result.children = {*this, other};
  }
  return result;
}

Tensor Tensor::t() const {
  require_equal(shape.size(), 2, "Transpose only supported for 2D tensors");
  uint64_t rows = shape[0], cols = shape[1];
  // The copy carries the gradient slot and record along; its elements are then overwritten from
  // the untouched operand. In a [2, 3] tensor, index 1 (row 0, column 1) moves to 1 * 2 + 0 = 2.
  Tensor result = *this;
  for (uint64_t i = 0; i < rows; ++i) {
    for (uint64_t j = 0; j < cols; ++j) result.data[j * rows + i] = data[i * cols + j];
  }
  result.shape = {cols, rows};
  return result;
}

Tensor Tensor::reshape(Shape new_shape) const {
  auto count = element_count(new_shape);
  if (!count) fatal_mismatch("Total elements must match", fmt::to_string(numel()), "more than 18446744073709551615");
  require_equal(numel(), *count, "Total elements must match");
  // Only the shape changes, not the element order, so this is no transpose: going from [2, 3] to
  // [3, 2], index 2 turns from (0, 2) into (1, 0).
  Tensor result = *this;
  result.shape = std::move(new_shape);
  return result;
}

Tensor Tensor::relu() const {
  // NaN fails the comparison and so becomes 0.
  return unary(*this, Operation::ReLU, [](float x) { return x > 0.0f ? x : 0.0f; });
}

Tensor Tensor::sigmoid() const {
  // For x = -100 the exponential overflows to infinity and the quotient is 0, so large negative
  // inputs need no special case.
  return unary(*this, Operation::Sigmoid, [](float x) { return 1.0f / (1.0f + std::exp(-x)); });
}

Tensor Tensor::softmax(uint64_t dim) const {
  // An empty shape has no valid dimension, so it stops here for every dim.
  if (dim >= shape.size()) fatal("Dimension out of bounds");
  if (shape.size() != 1) return *this;
  // fmax passes over NaN, so one NaN element does not poison the maximum.
  float max = -std::numeric_limits<float>::infinity();
  for (float x : data) max = std::fmax(max, x);
  // Subtracting the maximum makes the largest exponent 0, so finite inputs cannot overflow: {1000,
  // 1000} becomes {1, 1}, sum 2, result {0.5, 0.5}, where exp(1000) would be infinite.
  std::vector<float> e(data.size());
  float sum = -0.0f;
  for (size_t i = 0; i < e.size(); ++i) {
    e[i] = std::exp(data[i] - max);
    sum += e[i];
  }
  for (float& x : e) x /= sum;
  Tensor result = Tensor::new_(std::move(e), shape, requires_grad);
  // The operand becomes a child while operation stays empty, so code that walks the record must
  // not take children as proof of an operation.
  if (requires_grad) result.children = {*this};
  return result;
}

void Tensor::backward() {
  if (!requires_grad) return;
  grad = std::make_unique<Tensor>(Tensor::new_({1.0f}, {1}, false));
  _backward();
}

void Tensor::_backward() const {
  // An explicit stack, depth first in child order: a long recorded chain must
  // not overflow the call stack.
  std::vector<const Tensor*> pending;
  // Pushed in reverse so that the first child is popped first. The raw pointers stay valid because
  // the walk is const and this tensor owns the whole tree.
  for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(&*it);
  while (!pending.empty()) {
    const Tensor* t = pending.back();
    pending.pop_back();
    for (auto it = t->children.rbegin(); it != t->children.rend(); ++it) pending.push_back(&*it);
  }
}

std::string Tensor::display() const {
  return fmt::format("Tensor(shape={}, requires_grad={})", shape_text(shape), requires_grad);
}

std::string Tensor::debug_text() const {
  std::string grad_text = grad ? "Some(" + grad->debug_text() + ")" : "None";
  std::string op_text = operation ? fmt::format("Some({})", operation_name(*operation)) : "None";
  std::string children_text =
      "[" + support::join(children, ", ", [](const Tensor& c) { return c.debug_text(); }) + "]";
  return fmt::format("Tensor {{ data: {}, shape: {}, grad: {}, requires_grad: {}, operation: {}, children: {} }}",
                     float_list(data), shape_text(shape), grad_text, requires_grad, op_text, children_text);
}

bool operator==(const Tensor& a, const Tensor& b) {
  // Children compare through this same operator. Floats compare by value, so a tensor holding NaN
  // differs even from its own copy, while 0.0 equals -0.0.
  if (a.data != b.data || a.shape != b.shape || a.requires_grad != b.requires_grad ||
      a.operation != b.operation || a.children != b.children) {
    return false;
  }
  if (!a.grad || !b.grad) return !a.grad && !b.grad;
  return *a.grad == *b.grad;
}

// Named operands are deep-copied into the parameters, and again into the record when it is on;
// calling a.add(b) directly avoids the first copy.
Tensor operator+(Tensor a, Tensor b) { return a.add(b); }
Tensor operator-(Tensor a, Tensor b) { return a.sub(b); }
Tensor operator*(Tensor a, Tensor b) { return a.mul(b); }
Tensor operator/(Tensor a, Tensor b) {
  return elementwise(a, b, "Shape mismatch for division", Operation::Div, [](float x, float y) { return x / y; });
}

void PrintTo(const Tensor& t, std::ostream* os) { *os << t.debug_text(); }

}  // namespace kivo::ml::tensor
