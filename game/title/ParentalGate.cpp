/*
 * Holds a guarded action back until the number given in words has been picked. Guard either runs
 * the action at once or hands it to Ask, which keeps it in pending_, draws a question and shows
 * the gate. ActionAnswer then runs it or draws anew, and ActionClose drops it. A filled pending_
 * is what marks a question as open.
 */
#include "game/title/ParentalGate.h"

#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/ui/UguiIsJapanese.h"

#include <algorithm>

namespace Kavuri::Pondra {

namespace {

// Needs n from 0 to 99, because n indexes the tables directly. 73 gives kTens[7] and kOnes[3],
// "seventy-three"; 40 has no remainder and stays "forty".
std::string EnglishWords(int n) {
  static const char* kOnes[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
                                "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen",
                                "seventeen", "eighteen", "nineteen"};
  static const char* kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
  if (n < 20) return kOnes[n];
  std::string words = kTens[n / 10];
  if (n % 10) words += std::string("-") + kOnes[n % 10];
  return words;
}

// Kanji numerals: read at once by a grown-up, not by a small child who
// reads only kana.
std::string JapaneseWords(int n) {
  static const char* kDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  std::string words;
  // The tens digit is written only from 20 on: 73 becomes 七十三, but 15 is 十五 with no leading 一.
  // Zero adds nothing in any step and so ends as 零.
  if (n >= 20) words += kDigits[n / 10];
  if (n >= 10) words += "十";
  words += kDigits[n % 10];
  return words.empty() ? "零" : words;
}

}  // namespace

bool ParentalGate::Enabled(engine::World& world) { return world.settings().GetBool("parental_gate.enabled", false); }

void ParentalGate::Guard(const engine::Ref<ParentalGate>& gate, std::function<void()> action) {
  ParentalGate* g = gate.get();
  if (!g || !Enabled(g->world())) {
    action();
    return;
  }
  g->Ask(std::move(action));
}

std::string ParentalGate::NumberInWords(int number, bool japanese) {
  return japanese ? JapaneseWords(number) : EnglishWords(number);
}

int ParentalGate::answerIndex() const {
  auto it = std::find(choices_.begin(), choices_.end(), answer_);
  return it == choices_.end() ? -1 : int(it - choices_.begin());
}

void ParentalGate::Ask(std::function<void()> action) {
  // There is room for one action: a second Ask before the answer replaces the first action, which
  // then does not run.
  pending_ = std::move(action);
  NewQuestion(false);
  gameObject()->SetActive(true);
}

void ParentalGate::NewQuestion(bool afterWrongAnswer) {
  engine::World& w = world();
  choices_.clear();
  while (int(choices_.size()) < kChoices) {
    // The upper bound is exclusive, hence the + 1. Of the numbers 11 to 99, 80 pass the test
    // below, so there are enough for four different choices.
    int n = w.RandomRangeInt(kSmallest, kLargest + 1);
    if (n % 11 == 0) continue;  // 22, 33, ...: too easy to guess from the words' length
    if (std::find(choices_.begin(), choices_.end(), n) == choices_.end()) choices_.push_back(n);
  }
  answer_ = choices_[size_t(w.RandomRangeInt(0, kChoices))];

  const bool japanese = UguiIsJapanese(w);
  if (auto* q = questionText.get())
    q->text = japanese ? "「" + NumberInWords(answer_, true) + "」を タップしてください"
                       : "Tap the number " + NumberInWords(answer_, false) + ".";
  if (auto* hint = hintText.get())
    hint->text = afterWrongAnswer ? (japanese ? "ちがいます。もういちど どうぞ。" : "Not quite. Please try again.")
                                  : (japanese ? "おうちの かたへ" : "For grown-ups");
  for (size_t i = 0; i < choiceTexts.size() && i < choices_.size(); ++i)
    if (auto* label = choiceTexts[i].get()) label->text = std::to_string(choices_[i]);
}

void ParentalGate::ActionAnswer(int choice) {
  if (!pending_ || choice < 0 || choice >= int(choices_.size())) return;
  if (choices_[size_t(choice)] != answer_) {
    engine::Log::Info("ParentalGate: wrong answer");
    NewQuestion(true);
    return;
  }
  // The action is taken out and the gate hidden before it runs, so an action that itself asks the
  // gate finds it idle and its new question stays open.
  auto action = std::move(pending_);
  pending_ = nullptr;
  gameObject()->SetActive(false);
  action();
}

void ParentalGate::ActionClose() {
  if (auto* gm = GameManager::Instance()) gm->playSE("button_cancel", 1);
  pending_ = nullptr;
  gameObject()->SetActive(false);
}

}  // namespace Kavuri::Pondra
