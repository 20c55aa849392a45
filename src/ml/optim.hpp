// Optimisers behind one interface, driven by the training loop: before each
// batch `clear_gradients`, after it `step`.
//
// A step creates each parameter's state (zero tensors of the parameter's
// shape, keyed by its position in `parameters`) the first time it meets the
// parameter, and changes no parameter: nothing in the library produces
// gradients yet. Only `momentum`, `amsgrad` and `centered` decide which state
// exists; the other settings are stored for the update rules to come.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "ml/tensor.hpp"

namespace kivo::ml::optim {

using tensor::Tensor;

// Per-parameter state, keyed by the parameter's index.
using StateMap = std::map<uint64_t, Tensor>;

class Optimizer {
 public:
  virtual ~Optimizer() = default;
  virtual void step() = 0;
  virtual void clear_gradients() = 0;
  virtual float current_learning_rate() const = 0;
  // The tensors join the end of the parameter list; they get their state at
  // the next step.
  virtual void add_parameters(std::vector<Tensor> params) = 0;
};

// What every optimiser shares: the owned parameter list. Gradients are never
// read, so there is nothing for clear_gradients to clear.
class ParameterHolder : public Optimizer {
 public:
  std::vector<Tensor> parameters;

  void clear_gradients() override {}
  void add_parameters(std::vector<Tensor> params) override;
};

class SGD : public ParameterHolder {
 public:
  float learning_rate = 0.01f;
  float momentum = 0.0f;
  float weight_decay = 0.0f;
  bool nesterov = false;
  StateMap velocity;

  static SGD new_(float learning_rate, float momentum, float weight_decay, bool nesterov);
  static SGD default_() { return SGD(); }
  static SGD with_momentum(float learning_rate, float momentum);
  static SGD nesterov_(float learning_rate, float momentum);

  void step() override;
  float current_learning_rate() const override { return learning_rate; }
};

class Adam : public ParameterHolder {
 public:
  float learning_rate = 0.001f;
  float beta1 = 0.9f;
  float beta2 = 0.999f;
  float epsilon = 1e-8f;
  float weight_decay = 0.0f;
  bool amsgrad = false;
  uint64_t step_count = 0;  // counts every step, also without parameters
  StateMap first_moment;
  StateMap second_moment;
  StateMap max_second_moment;

  static Adam new_(float learning_rate, float beta1, float beta2, float epsilon, float weight_decay, bool amsgrad);
  static Adam default_() { return Adam(); }

  void step() override;
  float current_learning_rate() const override { return learning_rate; }
};

class Adagrad : public ParameterHolder {
 public:
  float learning_rate = 0.01f;
  float learning_rate_decay = 0.0f;
  float weight_decay = 0.0f;
  float epsilon = 1e-10f;
  StateMap sum_of_squares;

  static Adagrad new_(float learning_rate, float learning_rate_decay, float weight_decay, float epsilon);
  static Adagrad default_() { return Adagrad(); }

  void step() override;
  float current_learning_rate() const override { return learning_rate; }
};

class RMSprop : public ParameterHolder {
 public:
  float learning_rate = 0.01f;
  float alpha = 0.99f;
  float epsilon = 1e-8f;
  float weight_decay = 0.0f;
  float momentum = 0.0f;
  bool centered = false;
  StateMap square_average;
  StateMap momentum_buffer;
  StateMap gradient_average;

  static RMSprop new_(float learning_rate, float alpha, float epsilon, float weight_decay, float momentum,
                      bool centered);
  static RMSprop default_() { return RMSprop(); }

  void step() override;
  float current_learning_rate() const override { return learning_rate; }
};

class Adadelta : public ParameterHolder {
 public:
  float learning_rate = 1.0f;
  float rho = 0.9f;
  float epsilon = 1e-6f;
  float weight_decay = 0.0f;
  StateMap square_average;
  StateMap accumulated_delta;

  static Adadelta new_(float learning_rate, float rho, float epsilon, float weight_decay);
  static Adadelta default_() { return Adadelta(); }

  void step() override;
  float current_learning_rate() const override { return learning_rate; }
};

}  // namespace kivo::ml::optim
