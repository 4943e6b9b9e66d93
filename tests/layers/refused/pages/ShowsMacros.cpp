#include "macros/MacroListUI.h"
