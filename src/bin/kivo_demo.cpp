// kivo-demo: prints the tour of kivo's paradigm features.
#include "paradigm_simple/paradigm_simple.hpp"

int main() {
  kivo::paradigm_simple::run_demo();
  return 0;
}
