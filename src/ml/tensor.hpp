// Dense row-major f32 tensors with the bookkeeping of a gradient record: a
// gradient slot, the flag that switches recording on, and the operation and
// full copies of the operands that produced a result.
//
// Every operation leaves its operands untouched and returns a new tensor;
// only `backward` changes a tensor in place. Invariant: `data.size()` is the
// product of `shape` (1 for an empty shape); every result is built through
// `Tensor::new_`, which stops the process when it does not hold.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::ml::tensor {

using Shape = std::vector<uint64_t>;

// Only the first seven are ever recorded; the rest exist for the debug form.
enum class Operation { Add, Sub, Mul, Div, MatMul, ReLU, Sigmoid, Tanh, LogSoftmax, Conv2d, MaxPool2d };

std::string_view operation_name(Operation op);

// The number of elements of `shape`, or nullopt when the product overflows.
std::optional<uint64_t> element_count(const Shape& shape);

struct Tensor {
  std::vector<float> data;
  Shape shape;
  // The gradient slot, always of shape [1]. Owned: copies copy it.
  std::unique_ptr<Tensor> grad;
  bool requires_grad = false;
  std::optional<Operation> operation;
  std::vector<Tensor> children;

  Tensor() = default;
  Tensor(const Tensor& other);
  Tensor& operator=(const Tensor& other);
  Tensor(Tensor&&) noexcept = default;
  Tensor& operator=(Tensor&&) noexcept = default;
  ~Tensor() = default;

  // Constructors. None records an operation.
  static Tensor new_(std::vector<float> data, Shape shape, bool requires_grad);
  static Tensor zeros(Shape shape, bool requires_grad);
  static Tensor ones(Shape shape, bool requires_grad);
  // Elements drawn from U[-1, 1) with the calling thread's generator.
  static Tensor rand(Shape shape, bool requires_grad);
  // Elements mean + std_dev·z, z drawn from N(0, 1); std_dev must be finite
  // (zero and negative values are used as given).
  static Tensor randn(Shape shape, float mean, float std_dev, bool requires_grad);
  static Tensor scalar(float value, bool requires_grad);

  // Element-wise, on equal shapes (no broadcasting).
  Tensor add(const Tensor& other) const;
  Tensor sub(const Tensor& other) const;
  Tensor mul(const Tensor& other) const;
  // [m, k] × [k, n] by the plain triple loop, summing over k in order.
  Tensor matmul(const Tensor& other) const;
  // Transpose and reshape keep the operand's record as it is.
  Tensor t() const;
  Tensor reshape(Shape new_shape) const;
  Tensor relu() const;
  Tensor sigmoid() const;
  // Normalised exponentials of a 1-D tensor; a plain copy of any other.
  Tensor softmax(uint64_t dim) const;

  // Sets the gradient slot to [1.0] when recording, then walks the record.
  // Neither computes any gradient.
  void backward();
  void _backward() const;

  uint64_t numel() const { return data.size(); }

  // "Tensor(shape=[2, 3], requires_grad=true)".
  std::string display() const;
  // "Tensor { data: [...], shape: [...], grad: None, ... }", nested tensors alike.
  std::string debug_text() const;
};

// Deep equality of every field, the record included.
bool operator==(const Tensor& a, const Tensor& b);

// Operands are taken by value and released after the call. Division exists
// only as the operator.
Tensor operator+(Tensor a, Tensor b);
Tensor operator-(Tensor a, Tensor b);
Tensor operator*(Tensor a, Tensor b);
Tensor operator/(Tensor a, Tensor b);

// Lets test frameworks print tensors in their debug form.
void PrintTo(const Tensor& t, std::ostream* os);

}  // namespace kivo::ml::tensor
