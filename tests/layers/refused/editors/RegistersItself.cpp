#include "app/PanelRegistration.h"
