/*
 * Gives each piece of a puzzle set its pictures on Awake, taking the vehicle number from the text
 * of the piece's MatchingItem.
 */
#include "game/scenes/PuzzleSetArt.h"

#include "game/matching/MatchingItem.h"
#include "game/scenes/MatchingSets.h"

#include <string>

namespace Kavuri::Pondra::matching_scene {

void PuzzleSetArt::Awake() {
  for (auto* child : transform().children()) {
    auto* item = child->gameObject()->GetComponent<MatchingItem>();
    // Children without a MatchingItem are left alone.
    if (!item) continue;
    ApplyFigureArt(*child->gameObject(), LoadFigureArt(world(), std::stoi(item->type), pixels, pieceUnits));
  }
}

}  // namespace Kavuri::Pondra::matching_scene
