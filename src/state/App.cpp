// The shared program state.
#include "state/App.h"
