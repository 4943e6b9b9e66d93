#include "macros/MacroTraits.h"
