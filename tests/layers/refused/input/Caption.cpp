#include "device/DLLFunctionManager.h"
