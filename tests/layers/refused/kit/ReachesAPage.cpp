#include "kit/Control.h"
#include "pages/PageBase.h"
