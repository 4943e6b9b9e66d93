#include "platform/Files.h"
#include "base/WideString.h"
#include "device/Records.h"
