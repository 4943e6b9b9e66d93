#!/usr/bin/env bash
# The layers, checked on the sources: nothing below the kit includes the kit
# or links it, nothing below pages/ includes pages/ or a layer above it, the
# caption code cannot reach the device binding, pages/ and the panels never
# reach up into the program, platform/ stands on base/ alone, and only
# factories, named faces and traits tables tell device families apart by hand.
# Usage: check_layers.sh <source root>
set -u
root="${1:?source root}"
cd "$root" || exit 2
failed=0
fail() { echo "LAYER: $*"; failed=1; }

# Nothing below kit/ includes kit/.
for folder in base platform device input storage; do
  found=$(grep -srn '#include "kit/' "$folder" --include='*.h' --include='*.cpp' || true)
  [ -n "$found" ] && fail "$folder/ includes kit/:"$'\n'"$found"
done
# base/ holds the string and text table only: it includes nothing above it.
found=$(grep -srnE '#include "(platform|kit|device|input|storage|pages|editors|macros|app)/' base || true)
[ -n "$found" ] && fail "base/ includes a layer above it:"$'\n'"$found"

# Nothing below pages/ includes pages/, editors/, macros/ or app/: what those
# layers know reaches the ones below handed in (the recorder gets its family's
# rules and byte-code size, the keyboard read its key names, the device
# callbacks their handlers), never by an include.
for folder in base platform kit device input storage; do
  found=$(grep -srnE '#[[:space:]]*include[[:space:]]*["<](pages|editors|macros|app)/' "$folder" || true)
  [ -n "$found" ] && fail "$folder/ includes pages/, editors/, macros/ or app/:"$'\n'"$found"
done

# Their CMake targets link neither the kit nor anything above it.
for folder in base platform device input storage; do
  found=$(grep -snE 'target_link_libraries\([^)]*\b(kit|kit_desktop|kit_testing|pages|app|macros)\b' "$folder/CMakeLists.txt" || true)
  [ -n "$found" ] && fail "$folder/CMakeLists.txt links a layer above it: $found"
done

# device/ never includes input/ (the key names reach the keyboard read
# through SetKeyCodeNames), and input/ reaches only the
# shared records and buffers of device/, never its binding.
found=$(grep -srn '#include "input/' device || true)
[ -n "$found" ] && fail "device/ includes input/:"$'\n'"$found"
found=$(grep -srn '#include "device/' input | grep -vE '"device/(Records|SettingsBuffers|Families|FamilyRow)\.h"' || true)
[ -n "$found" ] && fail "input/ includes device/ beyond its records:"$'\n'"$found"

# storage/: the record format never includes the manager that reads with it.
found=$(grep -sn '#include "storage/DataFileManager.h"' storage/MacroFiles.h storage/MacroFiles.cpp storage/NameCheck.* || true)
[ -n "$found" ] && fail "storage/ has a file cycle:"$'\n'"$found"

# pages/ knows the sub-panels through their interfaces and the panel factory
# only: it never includes the panels of editors/ or macros/, nor the program
# in app/ that registers them.
found=$(grep -srnE '#include "(editors|macros|app)/' pages || true)
[ -n "$found" ] && fail "pages/ includes editors/, macros/ or app/:"$'\n'"$found"
# The panels never include the program that registers them.
for folder in editors macros; do
  found=$(grep -srn '#include "app/' "$folder" || true)
  [ -n "$found" ] && fail "$folder/ includes app/:"$'\n'"$found"
done
# The macro byte code, the content rows, the row operations, the step
# dialog's answer, the macro traits, the shown macro's editor and the macro
# store are pure: the sample-macro tool and their tests link them without the
# kit, so they include neither the kit nor pages/, and their libraries link no
# kit.
found=$(grep -snE '#include "(kit|pages)/' macros/MacroByteCode.* macros/MacroRows.* macros/MacroRowEdits.* \
  macros/MacroStepValues.h macros/MacroTraits.* macros/MacroEditor.* macros/MacroStore.* || true)
[ -n "$found" ] && fail "the macro byte code includes the kit or pages/:"$'\n'"$found"
found=$(grep -snE 'target_link_libraries\((macro_code|macro_store)\b[^)]*\b(kit|kit_desktop|kit_testing|pages|macros|app)\b' macros/CMakeLists.txt || true)
[ -n "$found" ] && fail "macros/CMakeLists.txt links the kit into the macro byte code:"$'\n'"$found"
# The panels and dialogs open files only through the page services: the
# file dialogs of storage/ are the application's to hand out.
for folder in editors macros; do
  found=$(grep -srnE '\b(SaveFileDialog|OpenFileDialog)\(' "$folder" --include='*.h' --include='*.cpp' || true)
  [ -n "$found" ] && fail "$folder/ opens a file dialog itself:"$'\n'"$found"
done
# platform/ wraps the operating system for every layer: it includes nothing
# of the project but base/ and itself.
found=$(grep -srnE '#include "[^"]*/' platform | grep -vE '#include "(base|platform)/' || true)
[ -n "$found" ] && fail "platform/ includes more than base/ and itself:"$'\n'"$found"

# Family facts live once in device/Families and in traits tables reached by
# the family; a page, panel or the program that tests a family by hand
# (`switch (family)`, a `case DeviceFamily::`, `== DeviceFamily::` or
# `!= DeviceFamily::`) spreads them again. Only a factory (one class per
# family), a named face (the class that is one family) or a traits table may,
# each named below as file:definition, the definition being the one whose
# first line starts at column 0 above the test (a function, a class or a
# table). Comments are not looked at.
allowed_family_tests=(
  # The page factory: one page class per family.
  "pages/PageFactory.cpp:CreatePage"
)
family_tests() {
  local allowed
  allowed=$(printf '%s\n' "${allowed_family_tests[@]}")
  # shellcheck disable=SC2016 # the awk program is in single quotes
  find "$1" -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | LC_ALL=C sort |
    xargs -r awk -v allowed="$allowed" '
      BEGIN { n = split(allowed, list, "\n"); for (i = 1; i <= n; ++i) ok[list[i]] = 1 }
      FNR == 1 { definition = "" }
      # A definition starts at column 0; "template <...>" lines only lead into one.
      /^[A-Za-z_~]/ && !/^(template|namespace|using|extern|public|private|protected)[^A-Za-z0-9_]/ {
        head = $0
        if (head ~ /^(class|struct|union|enum)[ \t]/) {
          sub(/^enum[ \t]+(class|struct)[ \t]+/, "", head)
          sub(/^(class|struct|union|enum)[ \t]+/, "", head)
          sub(/[^A-Za-z0-9_:].*$/, "", head)
        } else {
          sub(/[(=].*$/, "", head)
          sub(/[ \t{]+$/, "", head)
          sub(/^.*[ \t*&]/, "", head)
        }
        definition = head
      }
      /^}/ { definition = "" }
      {
        code = $0
        sub(/\/\/.*$/, "", code)
        if (code ~ /switch[ \t]*\([ \t]*[A-Za-z0-9_.:>-]*[Ff]amily_?[ \t]*(\([ \t]*\))?[ \t]*\)/ || code ~ /case[ \t]+DeviceFamily::/ ||
            code ~ /[!=]=[ \t]*DeviceFamily::/ || code ~ /DeviceFamily::[A-Za-z0-9_]+[ \t]*[!=]=/) {
          if (!((FILENAME ":" definition) in ok)) print FILENAME ":" FNR ":" $0
        }
      }'
}
for folder in pages editors macros app; do
  found=$(family_tests "$folder")
  [ -n "$found" ] && fail "$folder/ tests a family outside a factory, named face or traits table:"$'\n'"$found"
done

exit $failed
