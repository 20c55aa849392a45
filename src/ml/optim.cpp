/*
 * Holds the optimisers' factories and the lazy creation of their state. Parameters arrive through
 * the shared list, and each step walks that list by index, inserting zero tensors where a state
 * map has no entry and leaving existing entries alone. The index is the only link between a
 * parameter and its state, so appending between steps is fine, but reordering or removing
 * parameters would pair them with another one's state.
 */
#include "ml/optim.hpp"

#include <utility>

namespace kivo::ml::optim {

namespace {

// Made without requires_grad, so state carries no gradient slot and arithmetic among state tensors
// records no operands.
Tensor zero_state(const Tensor& parameter) { return Tensor::zeros(parameter.shape, false); }

}  // namespace

// Appending keeps earlier indices valid, which the state maps rely on. Each tensor is moved out of
// the by-value list, so its data is not copied here.
void ParameterHolder::add_parameters(std::vector<Tensor> params) {
  for (Tensor& p : params) parameters.push_back(std::move(p));
}

// ---- SGD ----------------------------------------------------------------------

SGD SGD::new_(float learning_rate, float momentum, float weight_decay, bool nesterov) {
  SGD s;
  s.learning_rate = learning_rate;
  s.momentum = momentum;
  s.weight_decay = weight_decay;
  s.nesterov = nesterov;
  return s;
}

SGD SGD::with_momentum(float learning_rate, float momentum) { return new_(learning_rate, momentum, 0.0f, false); }

SGD SGD::nesterov_(float learning_rate, float momentum) { return new_(learning_rate, momentum, 0.0f, true); }

// The lookup is per index, so if momentum becomes positive later, the next step creates velocity
// for the whole list.
void SGD::step() {
  // Written so that a NaN momentum counts as no momentum.
  if (!(momentum > 0.0f)) return;
  for (uint64_t i = 0; i < parameters.size(); ++i) {
    if (!velocity.contains(i)) velocity.emplace(i, zero_state(parameters[i]));
  }
}

// ---- Adam ---------------------------------------------------------------------

Adam Adam::new_(float learning_rate, float beta1, float beta2, float epsilon, float weight_decay, bool amsgrad) {
  Adam a;
  a.learning_rate = learning_rate;
  a.beta1 = beta1;
  a.beta2 = beta2;
  a.epsilon = epsilon;
  a.weight_decay = weight_decay;
  a.amsgrad = amsgrad;
  return a;
}

void Adam::step() {
  ++step_count;
  for (uint64_t i = 0; i < parameters.size(); ++i) {
    // An entry in first_moment stands for the whole set, so amsgrad must be settled before a
    // parameter's first step: a known index skips max_second_moment too.
    if (first_moment.contains(i)) continue;
    first_moment.emplace(i, zero_state(parameters[i]));
    second_moment.emplace(i, zero_state(parameters[i]));
    if (amsgrad) max_second_moment.emplace(i, zero_state(parameters[i]));
  }
}

// ---- Adagrad ------------------------------------------------------------------

Adagrad Adagrad::new_(float learning_rate, float learning_rate_decay, float weight_decay, float epsilon) {
  Adagrad a;
  a.learning_rate = learning_rate;
  a.learning_rate_decay = learning_rate_decay;
  a.weight_decay = weight_decay;
  a.epsilon = epsilon;
  return a;
}

void Adagrad::step() {
  for (uint64_t i = 0; i < parameters.size(); ++i) {
    // emplace alone would also keep an existing entry; the lookup saves building a zero tensor per
    // parameter on every step.
    if (!sum_of_squares.contains(i)) sum_of_squares.emplace(i, zero_state(parameters[i]));
  }
}

// ---- RMSprop ------------------------------------------------------------------

RMSprop RMSprop::new_(float learning_rate, float alpha, float epsilon, float weight_decay, float momentum,
                      bool centered) {
  RMSprop r;
  r.learning_rate = learning_rate;
  r.alpha = alpha;
  r.epsilon = epsilon;
  r.weight_decay = weight_decay;
  r.momentum = momentum;
  r.centered = centered;
  return r;
}

void RMSprop::step() {
  for (uint64_t i = 0; i < parameters.size(); ++i) {
    // centered and momentum are read only for an index not yet in square_average, so both must be
    // set before the parameter's first step.
    if (square_average.contains(i)) continue;
    square_average.emplace(i, zero_state(parameters[i]));
    if (centered) gradient_average.emplace(i, zero_state(parameters[i]));
    if (momentum > 0.0f) momentum_buffer.emplace(i, zero_state(parameters[i]));
  }
}

// ---- Adadelta -----------------------------------------------------------------

Adadelta Adadelta::new_(float learning_rate, float rho, float epsilon, float weight_decay) {
  Adadelta a;
  a.learning_rate = learning_rate;
  a.rho = rho;
  a.epsilon = epsilon;
  a.weight_decay = weight_decay;
  return a;
}

void Adadelta::step() {
  for (uint64_t i = 0; i < parameters.size(); ++i) {
    // Both maps are filled as a pair, so one lookup answers for both.
    if (square_average.contains(i)) continue;
    square_average.emplace(i, zero_state(parameters[i]));
    accumulated_delta.emplace(i, zero_state(parameters[i]));
  }
}

}  // namespace kivo::ml::optim
