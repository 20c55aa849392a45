/*
 * Checks which state each optimiser creates, under which settings and at which step, by adding
 * parameters, calling step and reading the public state maps. The maps are keyed by a parameter's
 * index in the order of adding. No backward pass runs here, so the tests look at whether entries
 * exist, at their shapes and at their zero values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ml/optim.hpp"

namespace {

using namespace kivo::ml::optim;
using kivo::ml::tensor::Shape;

// The two shapes differ, so state stored under the wrong index shows up as shapes in the wrong
// order.
std::vector<Tensor> two_parameters() { return {Tensor::randn({2, 3}, 0.0f, 1.0f, true), Tensor::ones({3}, true)}; }

// The shapes held by a state map, in index order; fails when a value is not
// a zero tensor without recording.
std::vector<Shape> zero_state_shapes(const StateMap& m) {
  std::vector<Shape> shapes;
  for (const auto& [i, t] : m) {
    // A fatal ASSERT cannot be used in a function that returns a value, so a mismatch is recorded
    // and the loop goes on.
    EXPECT_EQ(t, Tensor::zeros(t.shape, false)) << "state of parameter " << i;
    shapes.push_back(t.shape);
  }
  return shapes;
}

TEST(MlOptim, SgdVelocityOnlyWithMomentum) {
  const std::vector<Shape> both{{2, 3}, {3}};
  SGD sgd = SGD::with_momentum(0.1f, 0.9f);
  sgd.add_parameters(two_parameters());
  // A copy, so the comparison after the step is against values that the optimiser cannot reach.
  const auto before = sgd.parameters;
  sgd.step();
  EXPECT_EQ(zero_state_shapes(sgd.velocity), both);
  EXPECT_EQ(sgd.parameters, before);
  const auto after_first = sgd.velocity;
  sgd.step();
  EXPECT_EQ(sgd.velocity, after_first);
  EXPECT_FLOAT_EQ(sgd.current_learning_rate(), 0.1f);

  struct Case {
    const char* label;
    SGD sgd;
  };
  // Velocity needs a momentum above zero. The nesterov flag alone creates none, and NaN fails the
  // test because ordered comparisons with NaN are false. The second step shows that no entry turns
  // up late either.
  Case without[] = {
      {"default", SGD::default_()},
      {"nesterov without momentum", SGD::nesterov_(0.1f, 0.0f)},
      {"NaN momentum", SGD::new_(0.1f, std::nanf(""), 0.0f, false)},
  };
  for (auto& c : without) {
    c.sgd.add_parameters(two_parameters());
    c.sgd.step();
    c.sgd.step();
    EXPECT_TRUE(c.sgd.velocity.empty()) << c.label;
  }
  EXPECT_TRUE(SGD::nesterov_(0.1f, 0.0f).nesterov);
}

TEST(MlOptim, Defaults) {
  SGD sgd = SGD::default_();
  EXPECT_EQ(sgd.learning_rate, 0.01f);
  Adam adam = Adam::default_();
  EXPECT_EQ(adam.learning_rate, 0.001f);
  EXPECT_EQ(adam.beta2, 0.999f);
  EXPECT_EQ(adam.epsilon, 1e-8f);
  EXPECT_EQ(Adagrad::default_().epsilon, 1e-10f);
  EXPECT_EQ(RMSprop::default_().alpha, 0.99f);
  EXPECT_EQ(Adadelta::default_().learning_rate, 1.0f);
  EXPECT_EQ(Adadelta::default_().epsilon, 1e-6f);
}

TEST(MlOptim, AdamCountsEveryStep) {
  Adam empty = Adam::default_();
  // The count goes up once per call and not per parameter, so it reaches 1 even with nothing to
  // update.
  empty.step();
  EXPECT_EQ(empty.step_count, 1u);
  EXPECT_TRUE(empty.first_moment.empty());

  struct Case {
    bool amsgrad;
    size_t max_entries;
  };
  // The maximum is tracked only with amsgrad, one entry for the one parameter; the other two
  // moments exist either way.
  for (const Case c : {Case{true, 1}, Case{false, 0}}) {
    Adam adam = Adam::new_(0.001f, 0.9f, 0.999f, 1e-8f, 0.0f, c.amsgrad);
    adam.add_parameters({Tensor::ones({4}, true)});
    adam.step();
    adam.step();
    EXPECT_EQ(adam.step_count, 2u);
    EXPECT_EQ(zero_state_shapes(adam.first_moment), (std::vector<Shape>{{4}}));
    EXPECT_EQ(zero_state_shapes(adam.second_moment), (std::vector<Shape>{{4}}));
    EXPECT_EQ(zero_state_shapes(adam.max_second_moment).size(), c.max_entries) << "amsgrad " << c.amsgrad;
  }
}

TEST(MlOptim, RmspropStateFollowsSettings) {
  struct Case {
    const char* label;
    RMSprop opt;
    size_t momentum_entries;
    size_t average_entries;
  };
  // With two parameters a map holds either 0 or 2 entries. The last case turns centring on without
  // momentum, which shows that the two settings act independently.
  Case cases[] = {
      {"default", RMSprop::default_(), 0, 0},
      {"momentum and centred", RMSprop::new_(0.01f, 0.99f, 1e-8f, 0.0f, 0.5f, true), 2, 2},
      {"centred only", RMSprop::new_(0.01f, 0.99f, 1e-8f, 0.0f, 0.0f, true), 0, 2},
  };
  for (auto& c : cases) {
    c.opt.add_parameters(two_parameters());
    c.opt.step();
    EXPECT_EQ(zero_state_shapes(c.opt.square_average).size(), 2u) << c.label;
    EXPECT_EQ(zero_state_shapes(c.opt.momentum_buffer).size(), c.momentum_entries) << c.label;
    EXPECT_EQ(zero_state_shapes(c.opt.gradient_average).size(), c.average_entries) << c.label;
  }
}

TEST(MlOptim, LateParametersGetStateAtTheNextStep) {
  Adagrad adagrad = Adagrad::default_();
  Adadelta adadelta = Adadelta::default_();
  adagrad.add_parameters({Tensor::ones({2}, true)});
  adadelta.add_parameters({Tensor::ones({2}, true)});
  adagrad.step();
  adadelta.step();
  adagrad.sum_of_squares.at(0).data[0] = 5.0f;  // marks the old entry
  adagrad.add_parameters({Tensor::ones({1, 3}, true)});
  adadelta.add_parameters({Tensor::ones({1, 3}, true)});
  EXPECT_EQ(adagrad.sum_of_squares.size(), 1u) << "adding parameters creates no state";
  // This step may create only entry 1: rebuilding entry 0 would wipe out the 5 planted there.
  adagrad.step();
  adadelta.step();
  ASSERT_EQ(adagrad.sum_of_squares.size(), 2u);
  EXPECT_EQ(adagrad.sum_of_squares.at(0).data[0], 5.0f) << "old entries stay as they were";
  // Entry 0 is no longer all zero, so zero_state_shapes cannot be used on this map as it is for
  // Adadelta below.
  EXPECT_EQ(adagrad.sum_of_squares.at(1), Tensor::zeros({1, 3}, false));
  EXPECT_EQ(zero_state_shapes(adadelta.square_average), (std::vector<Shape>{{2}, {1, 3}}));
  EXPECT_EQ(zero_state_shapes(adadelta.accumulated_delta), (std::vector<Shape>{{2}, {1, 3}}));
}

}  // namespace
