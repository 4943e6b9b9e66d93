#include "kit/Container.h"
