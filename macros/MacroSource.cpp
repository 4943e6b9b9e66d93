#include "macros/MacroSource.h"

#include "kit/Controls.h"
#include "kit/Markup.h"
#include "macros/MacroListUI.h"

namespace macros {

namespace {

// Names are the user's text: with the list's markup on they are escaped,
// so "{i x}" or "<b>" shows as typed.
base::CWideString RowText(const MacroListUI& names, const MacroEntryPtr& entry) {
  const base::CWideString name = entry != nullptr ? entry->name : base::CWideString();
  return names.IsItemMarkupEnabled() ? kit::EscapeMarkup(name) : name;
}

void AddRow(MacroListUI& names, const MacroEntryPtr& entry) {
  auto* row = new kit::CListLabelElementUI;
  row->SetText(RowText(names, entry));
  names.Add(row);
}

}  // namespace

void MacroListSource::Fill(MacroListUI& names) const {
  names.RemoveAll();
  if (const MacroList* list = store_.ListOf({})) {
    for (const MacroEntryPtr& entry : *list) AddRow(names, entry);
  }
}

MacroLocator MacroListSource::Selected(const MacroListUI& names) const {
  return MacroLocator{.file = {}, .index = names.GetCurrentSelection()};
}

void MacroListSource::Show(MacroListUI& names, const MacroChange& change) const {
  // A change in a folder file is not in this list.
  if (!change.at.file.IsEmpty()) return;
  switch (change.kind) {
    case MacroChangeKind::None: return;
    case MacroChangeKind::Added: AddRow(names, change.macro); return;
    case MacroChangeKind::Renamed:
      if (kit::CControlUI* row = names.GetItemAt(change.at.index)) row->SetText(RowText(names, change.macro));
      return;
    case MacroChangeKind::Removed: names.RemoveRow(change.at.index); return;
    case MacroChangeKind::Replaced: Fill(names); return;
  }
}

// ---------------------------------------------------------------------------
// The forms on any kit list

void MacroSource::FillNames(kit::CListUI& names) const {
  if (auto* list = dynamic_cast<MacroListUI*>(&names)) Fill(*list);
}

MacroLocator MacroSource::SelectedName(const kit::CListUI& names) const {
  const auto* list = dynamic_cast<const MacroListUI*>(&names);
  return list != nullptr ? Selected(*list) : MacroLocator{};
}

void MacroSource::ShowName(kit::CListUI& names, const MacroChange& change) const {
  if (auto* list = dynamic_cast<MacroListUI*>(&names)) Show(*list, change);
}

void MacroSource::ShowFile(kit::CListUI& /*names*/, const MacroFileChange& /*change*/) const {}

}  // namespace macros
