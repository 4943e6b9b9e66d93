#include "kit/Controls.h"
