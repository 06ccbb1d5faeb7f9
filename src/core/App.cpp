// The shared program state.
#include "core/App.h"
