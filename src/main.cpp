#include "driver/driver.hpp"

int main(int argc, char** argv) { return kivo::driver::main(argc, argv); }
