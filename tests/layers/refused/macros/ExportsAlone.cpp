/*
 * Returns the save dialog's result unchecked, with *.hex as its one filter.
 */
#include "storage/MacroFiles.h"

base::CWideString AskWhereToExport() {
  return SaveFileDialog({{u"Hex File", u"*.hex"}});
}
