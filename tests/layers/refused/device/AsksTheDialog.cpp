#include "editors/N8PxKeyEdit.h"
