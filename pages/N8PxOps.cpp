/*
 * Looks up a family's row in the constant table of traits.
 */
#include "pages/N8PxOps.h"

#include "device/FamilyRow.h"

namespace pages {

const N8PxTraits& N8PxTraitsOf(DeviceFamily family) { return device::RowOf(kN8PxTraits, family); }

}  // namespace pages
