// The front-ends a person runs the show in. Each runs `program` on the
// stand-in PC in real time and returns the exit status of the process.
#pragma once

#include <functional>

int run_in_terminal(const std::function<void()>& program);
int run_in_window(const std::function<void()>& program);
