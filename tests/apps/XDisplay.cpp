// bench/gtk compiles the X display helper from this path; the helper itself
// lives in tests/support.
#include "tests/support/XDisplay.cpp"
