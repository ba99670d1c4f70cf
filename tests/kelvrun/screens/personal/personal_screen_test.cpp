/*
 * Checks the key hints the personal screen offers by tab, cursor row and input mode, and the
 * number and place of its glass cards. The hint tests compare labels only, in order. Each builds a
 * single Game and keeps changing it, so an expectation rests on the state set before it; moving or
 * removing a line can alter what the later ones see.
 */
#include <gtest/gtest.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/screens/personal/personal_page.hpp"
#include "kelvrun/screens/personal/personal_screen.hpp"

using namespace kelvrun;
namespace ps = screens::personal;
using menu_modern::HintItem;

namespace {

std::vector<std::string> labels(const std::vector<HintItem>& items) {
  std::vector<std::string> out;
  for (const HintItem& h : items) out.push_back(h.label);
  return out;
}

using Labels = std::vector<std::string>;

}  // namespace

TEST(PersonalHints, PerTabAndCursor) {
  front::Game g;
  g.cursor = 0;
  EXPECT_EQ(labels(ps::hints(g, ps::DRIVER)), (Labels{"TABS", "MOVE", "EDIT", "BACK"}));
  g.cursor = 2;
  EXPECT_EQ(labels(ps::hints(g, ps::DRIVER)), (Labels{"TABS", "MOVE", "CHANGE", "BACK"}));
  // The cursor is still 2 from the DRIVER check; LIVERY offers PALETTE on that row but not on row
  // 0.
  EXPECT_EQ(labels(ps::hints(g, ps::LIVERY)),
            (Labels{"TABS", "MOVE", "CHANGE", "PALETTE", "BACK"}));
  g.cursor = 0;
  EXPECT_EQ(labels(ps::hints(g, ps::LIVERY)), (Labels{"TABS", "MOVE", "CHANGE", "BACK"}));
  EXPECT_EQ(labels(ps::hints(g, ps::CHAT)), (Labels{"TABS", "MOVE", "EDIT", "BACK"}));
  EXPECT_EQ(labels(ps::hints(g, ps::CAREER)), (Labels{"TABS", "BACK"}));
  EXPECT_EQ(labels(ps::hints(g, 9)), (Labels{"TABS", "MOVE", "CARS", "BACK"}))
      << "above 4: RECORDS";
  g.personal->personal_subtab = 1;
  EXPECT_EQ(labels(ps::hints(g, ps::RECORDS)), (Labels{"TABS", "MOVE", "CIRCUITS", "BACK"}));
  // An open picker takes over the whole bar, so TABS and BACK go too.
  g.personal->colour_picker = front::ColourPicker{};
  EXPECT_EQ(labels(ps::hints(g, ps::LIVERY)), (Labels{"FINISH", "PICK", "KEEP", "UNDO"}));
}

TEST(PersonalHints, TextEntryAndDialogs) {
  front::Game g;
  g.text_entry = front::TextEntry{0, ""};
  EXPECT_EQ(labels(ps::hints(g, ps::DRIVER)), (Labels{"TYPE", "KEEP", "UNDO"}));
  g.prefs->controls.prompt = controls::PadFamily::Xbox;
  EXPECT_EQ(labels(ps::hints(g, ps::DRIVER)), (Labels{"KEEP", "UNDO"})) << "TYPE only on keys";
  g.menu->keyboard_focus = 0;
  EXPECT_TRUE(ps::hints(g, ps::DRIVER).empty()) << "the on-screen keyboard shows its own";
  // Keyboard focus empties the hints by itself, so it is cleared before the dialog is tried;
  // otherwise the last check would pass without the dialog.
  g.menu->keyboard_focus.reset();
  g.text_entry.reset();
  g.menu->quit_confirm.open = true;
  EXPECT_TRUE(ps::hints(g, ps::CAREER).empty()) << "no hint bar under a dialog";
}

TEST(PersonalCards, GlassCardsPerTab) {
  EXPECT_EQ(ps::tab_cards(ps::DRIVER).size(), 2u);
  EXPECT_EQ(ps::tab_cards(ps::LIVERY).size(), 1u);
  EXPECT_EQ(ps::tab_cards(ps::CHAT).size(), 10u);
  EXPECT_EQ(ps::tab_cards(ps::CAREER).size(), 8u);
  EXPECT_EQ(ps::tab_cards(7).size(), 1u);
  EXPECT_EQ(ps::tab_cards(ps::CHAT)[9].x, 647);
  // The tenth card lies four steps of 68 below 228, at y 500.
  EXPECT_EQ(ps::tab_cards(ps::CHAT)[9].y, 228 + 68 * 4);
}
