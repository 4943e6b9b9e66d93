#include "pages/DevicePage.h"
