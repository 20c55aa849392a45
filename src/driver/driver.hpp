// The kivoc driver: reads the command line, picks a mode and runs it.
#pragma once

namespace kivo::driver {

// Runs kivoc; the returned value is the process exit status.
int main(int argc, char** argv);

}  // namespace kivo::driver
