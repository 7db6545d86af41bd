/*
 * Puts an input field and a validator component on one object, changes the field as a player or a
 * script would, and reads back the field's text and the undo text. The flags choose which of the
 * field's events run the chain, and undo holds the last accepted text, or the starting text before
 * there is one. Rewrites and undos change the field again, so the later tests also cover
 * validation that sets itself off.
 */
#include "menu/text_validator_component.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine_harness.h"
#include "menu/list_validator.h"
#include "menu/range_validator.h"
#include "menu/regex_validator.h"

namespace pursuit {
namespace {

using testing::EngineHarness;

class TextValidatorComponentTest : public ::testing::Test {
 protected:
  // A field showing `start`, validated by `chain`; the component has started.
  void Make(TextValidatorList chain, const std::string& start = "") {
    h.LoadScene("Menu", [&](Scene& s) {
      GameObject& o = s.CreateRoot("paramGameLength");
      field = &o.AddComponent<InputField>();
      // Set without notifying and before the component exists, so the starting text has not been
      // validated when a test begins.
      field->SetTextWithoutNotify(start);
      validator = &o.AddComponent<TextValidatorComponent>();
      *validator->textValidators = std::move(chain);
    });
    h.Frame();
  }
  static std::shared_ptr<const TextValidator> Range(int low, int high) {
    return std::make_shared<RangeValidator>(low, high);
  }

  EngineHarness h;
  // Both pointers refer to the objects of the latest Make call; the engine inside the harness owns
  // them.
  InputField* field = nullptr;
  TextValidatorComponent* validator = nullptr;
};

TEST_F(TextValidatorComponentTest, ValidatingOnEachChangeRewritesAsThePlayerTypes) {
  Make({Range(10, 20)});
  validator->updateOnValueChange = true;
  field->Type("1");
  EXPECT_EQ(field->text(), "10");
  // Undo keeps the rewritten 10, not the 1 that was typed.
  EXPECT_EQ(validator->undo(), "10");
}

TEST_F(TextValidatorComponentTest, ValidatingAtTheEndOfEditingLetsThePlayerTypeFreely) {
  Make({Range(10, 20)});
  validator->updateOnValueChange = false;
  validator->updateOnEndEdit = true;
  field->Type("15");
  EXPECT_EQ(field->text(), "15");
  field->Type("7");  // the edit ends on 7, which comes up to 10
  EXPECT_EQ(field->text(), "10");
}

TEST_F(TextValidatorComponentTest, AChainPassesEachRewriteOnAndWritesOnlyWhatItAccepts) {
  // The order matters: the range turns 75 into 60 before the list sees it, and the list would
  // reject 75. The 30 passes the range unchanged and fails only at the list.
  Make({Range(1, 60), std::make_shared<ListValidator>(std::vector<std::string>{"60"})});
  field->SetTextWithoutNotify("75");
  validator->Validate();
  EXPECT_EQ(field->text(), "60");
  field->SetTextWithoutNotify("30");
  validator->Validate();
  EXPECT_EQ(field->text(), "60");  // rejected: back to the last accepted text
  EXPECT_EQ(validator->undo(), "60");
}

TEST_F(TextValidatorComponentTest, ARejectionUndoesOrClears) {
  for (UnvalidAction action : {UnvalidAction::Undo, UnvalidAction::Clear}) {
    Make({Range(1, 60)});
    validator->unvalidAction = action;
    // No update flag is set in this test, so it relies on the component's defaults to validate
    // typed text.
    field->Type("15");
    ASSERT_EQ(validator->undo(), "15");
    field->Type("abc");
    EXPECT_EQ(field->text(), action == UnvalidAction::Undo ? "15" : "");
    // Clearing empties the field but does not count as an accepted text, so undo stays at 15 for
    // both actions.
    EXPECT_EQ(validator->undo(), "15");
  }
}

TEST_F(TextValidatorComponentTest, UndoGoesBackToTheStartingTextUntilATextPasses) {
  Make({Range(1, 60)}, "");
  field->Type("x");
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(validator->undo(), "");
}

TEST_F(TextValidatorComponentTest, AnEmptyChainAcceptsEverythingAndOnlyUpdatesUndo) {
  Make({}, "start");
  field->Type("any thing");
  EXPECT_EQ(field->text(), "any thing");
  EXPECT_EQ(validator->undo(), "any thing");
}

TEST_F(TextValidatorComponentTest, EachMomentValidatesOnlyWhenItsFlagIsSet) {
  Make({Range(1, 60)});
  validator->updateOnValueChange = false;
  validator->updateOnEndEdit = false;
  validator->updateOnSubmit = true;
  field->Type("99");
  EXPECT_EQ(field->text(), "99");
  field->Submit();
  EXPECT_EQ(field->text(), "60");
  validator->updateOnSubmit = false;
  // All three flags are off by now, so a change, an end of edit and a submit each leave 88 alone
  // although it is above 60.
  field->SetText("88");
  field->EndEdit();
  field->Submit();
  EXPECT_EQ(field->text(), "88");
}

TEST_F(TextValidatorComponentTest, AStartingTextNoValidationHasSeenNestsTwoLevels) {
  Make({Range(1, 60)}, "075");
  validator->updateOnValueChange = true;
  // Rejected: the unseen starting text comes back, is rewritten, and that rewrite is accepted.
  field->SetText("x");
  // The x gives way to 075, which reads as 75 and comes down to 60. Validating 60 yields 60 again,
  // so the nesting ends there.
  EXPECT_EQ(field->text(), "60");
  EXPECT_EQ(validator->undo(), "60");
  // The guard against endless rewriting must leave room for this depth.
  EXPECT_FALSE(h.log().Contains("cut"));
}

TEST_F(TextValidatorComponentTest, AChainThatRejectsItsOwnOutputIsCut) {
  // Accepts " 5" as "5", then rejects "5": undo and rewrite would take turns for ever.
  Make({std::make_shared<RegexValidator>("^ "), Range(1, 60)}, " 5");
  validator->updateOnValueChange = true;
  field->SetText("x");
  // Which of the two texts remains depends on where the cut falls, so the test takes either.
  EXPECT_TRUE(field->text() == " 5" || field->text() == "5") << field->text();
  EXPECT_TRUE(h.log().Contains(
      "validation of 'paramGameLength' cut: its chain rewrites or rejects its own output"));
}

TEST_F(TextValidatorComponentTest, APresetIsCopiedInAndItsChainShared) {
  Make({});
  TextValidatorPreset preset;
  preset.unvalidAction = UnvalidAction::Clear;
  preset.updateOnValueChange = true;
  preset.updateOnEndEdit = false;
  preset.updateOnSubmit = false;
  validator->SetFromPreset(preset);
  EXPECT_EQ(validator->textValidators, preset.textValidators);
  EXPECT_EQ(validator->unvalidAction, UnvalidAction::Clear);
  EXPECT_TRUE(validator->updateOnValueChange);
  EXPECT_FALSE(validator->updateOnEndEdit);
  EXPECT_FALSE(validator->updateOnSubmit);
  // A validator added to the preset later applies to the field too.
  preset.textValidators->push_back(Range(1, 9));
  // The range was pushed only after the preset was applied, so 12 can become 9 only if the
  // component reads the preset's own list.
  field->SetText("12");
  EXPECT_EQ(field->text(), "9");
}

TEST_F(TextValidatorComponentTest, ARemovedComponentStopsListeningToTheField) {
  Make({Range(1, 60)});
  EXPECT_EQ(field->onValueChanged.Count(), 1u);
  validator->SetEnabled(false);
  h.engine().Destroy(*validator);
  // Destruction waits for the end of the frame, so the handler counts mean nothing until this
  // frame has run.
  h.Frame();
  EXPECT_EQ(field->onValueChanged.Count(), 0u);
  EXPECT_EQ(field->onEndEdit.Count(), 0u);
  EXPECT_EQ(field->onSubmit.Count(), 0u);
  field->Type("99");
  EXPECT_EQ(field->text(), "99");
}

}  // namespace
}  // namespace pursuit
