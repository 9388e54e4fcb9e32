// The X display helper lives in tests/support; bench/gtk still includes it by
// this path.
#pragma once

#include "tests/support/XDisplay.h"
