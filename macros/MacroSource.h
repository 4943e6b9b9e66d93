#pragma once
// Where a macro window's name list gets its macros: it fills the list,
// tells which macro the list's selection stands for and shows what a store
// operation changed. The list panels show the family's list, one row per
// macro; a folder tree answers the same locators. UI thread only.

#include "macros/MacroStore.h"

class MacroListUI;

namespace kit {
class CListUI;
}  // namespace kit

namespace macros {

class MacroSource {
 public:
  virtual ~MacroSource() = default;

  // Empties the name list and shows the source's macros in it.
  virtual void Fill(MacroListUI& names) const = 0;
  // The macro the list's selection stands for (index -1: none).
  virtual MacroLocator Selected(const MacroListUI& names) const = 0;
  // Brings the name list up to a change the store made (the store's lists
  // already hold it).
  virtual void Show(MacroListUI& names, const MacroChange& change) const = 0;

  // The same on whatever kit list a host binds for the names: a MacroListUI
  // (the list panels) or a kit::CTreeViewUI (the folder panels). By default
  // a MacroListUI goes to the forms above and any other list is left alone
  // (no selection); a tree source overrides them.
  virtual void FillNames(kit::CListUI& names) const;
  virtual MacroLocator SelectedName(const kit::CListUI& names) const;
  virtual void ShowName(kit::CListUI& names, const MacroChange& change) const;
  // Brings the names up to a change of a whole folder file; only a source
  // that shows files has anything to do.
  virtual void ShowFile(kit::CListUI& names, const MacroFileChange& change) const;
};

// The family's macro list, row i for entry i; names shown as typed.
class MacroListSource final : public MacroSource {
 public:
  explicit MacroListSource(const MacroStore& store) : store_(store) {}

  void Fill(MacroListUI& names) const override;
  MacroLocator Selected(const MacroListUI& names) const override;
  // New macros get a row at the end and renamed ones their new text, the
  // selection kept; a removed macro's row goes; a replaced list refills.
  void Show(MacroListUI& names, const MacroChange& change) const override;

 private:
  const MacroStore& store_;
};

}  // namespace macros
