// A question for a grown-up before the game leads out of itself (a store
// page, a web site, a share or follow page): a number written in words and
// four numbers to tap; only the right one lets the link open. A wrong answer
// opens nothing and asks a new question; the close button gives up. Off
// unless the setting "parental_gate.enabled" is true, and then every guarded
// action runs at once, as if there were no gate.
#pragma once
#include "engine/core/Object.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Text;
}

namespace Kavuri::Pondra {

class ParentalGate : public engine::Component {
public:
  static constexpr int kChoices = 4;
  static constexpr int kSmallest = 11;  // the numbers asked for: two digits, not all alike
  static constexpr int kLargest = 99;

  // Scene-set: the question's label and the answer buttons' labels.
  engine::Ref<engine::Text> questionText;
  engine::Ref<engine::Text> hintText;
  std::vector<engine::Ref<engine::Text>> choiceTexts;

  // Whether the world's settings switch the gate on.
  static bool Enabled(engine::World& world);
  // Runs `action` at once when there is no gate or it is switched off;
  // otherwise asks the gate first.
  static void Guard(const engine::Ref<ParentalGate>& gate, std::function<void()> action);

  // Shows a new question; `action` runs after the right answer.
  void Ask(std::function<void()> action);
  // Bound to the answer buttons (0 to 3).
  void ActionAnswer(int choice);
  // Bound to the close button: gives up, nothing runs.
  void ActionClose();

  bool isAsking() const { return static_cast<bool>(pending_); }
  int answer() const { return answer_; }
  const std::vector<int>& choices() const { return choices_; }
  // The index of the right answer among the choices.
  int answerIndex() const;

  // "seventy-three" / "ななじゅうさん".
  static std::string NumberInWords(int number, bool japanese);

private:
  void NewQuestion(bool afterWrongAnswer);

  std::function<void()> pending_;
  int answer_ = 0;
  std::vector<int> choices_;
};

}  // namespace Kavuri::Pondra
