// The spin edit driven as a person would: keys into its box, clicks on its arrows, focus moves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>
#include <memory>

#include "SpinEdit.h"
#include "SpinTextCases.h"

namespace {

// One application for all tests, gone before the program's exit handlers run.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  // QApplication keeps references to argc and argv for its whole life, so they are members
  // declared before app_. The name is 16 characters plus the terminating null, hence 17.
  int argc_ = 1;
  char name_[17] = "qm_ui_spin_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

// Runs during static initialisation, before main. GoogleTest takes ownership of the environment
// and deletes it itself, so this pointer must not be deleted.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A window with the spin edit set up as the settings' limits are, and a second control to
// take the focus. Records the text at every Change().
class SpinEditTest : public ::testing::Test {
 protected:
  // The value is set before Change is connected, so each test starts at "1000" with changes_
  // empty. window_ is the Qt parent of both controls and deletes them; the raw pointers only
  // borrow.
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    spin_ = new TSpinEdit(window_.get());
    other_ = new QLineEdit(window_.get());
    layout->addWidget(spin_);
    layout->addWidget(other_);
    spin_->SetValue(1000);
    QObject::connect(spin_, &TSpinEdit::Change, [this] { changes_.push_back(spin_->Text()); });
    window_->show();
    window_->activateWindow();
    // Keyboard focus is given only within an active window, so the key and focus tests depend on
    // this wait. A failed assertion here keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    edit_ = spin_->findChild<QLineEdit*>("edit");
    up_ = spin_->findChild<QToolButton*>("up");
    down_ = spin_->findChild<QToolButton*>("down");
    ASSERT_TRUE(edit_ && up_ && down_);
    edit_->setFocus(Qt::TabFocusReason);
  }

  // Replaces the whole text as typing over a selection does, then forgets the changes so far.
  void Type(const QString& keys) {
    // With everything selected, the first key replaces the old text in a single change: "1000"
    // becomes "2", not "" and then "2".
    edit_->selectAll();
    QTest::keyClicks(edit_, keys);
  }
  // Focus really has to move for the leave handling to run, so the box must hold it before this
  // call.
  void LeaveBox() { other_->setFocus(Qt::TabFocusReason); }

  std::unique_ptr<QWidget> window_;
  TSpinEdit* spin_ = nullptr;
  QLineEdit* other_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QToolButton* up_ = nullptr;
  QToolButton* down_ = nullptr;
  QStringList changes_;
};

}  // namespace

TEST(SpinEditConversion, ReadsTextAsThePlatformIntegerConversion) {
  for (const qm::TSpinConversionCase& c : qm::kSpinConversionCases) {
    // 12345 is a marker: a conversion that fails must leave the output as it was, so the marker
    // has to survive in every refused case.
    int32_t v = 12345;
    EXPECT_EQ(TSpinEdit::TryStrToInt32(std::string_view(c.text), v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 12345) << c.text;
    int32_t q = 12345;
    EXPECT_EQ(TSpinEdit::TryStrToInt32(QString::fromLatin1(c.text), q), c.ok) << c.text;
    EXPECT_EQ(q, c.ok ? c.value : 12345) << c.text;
  }
  // These characters are digits to Unicode but not to this conversion, which must refuse them
  // rather than read 12 or 1.
  int32_t v = 0;
  EXPECT_FALSE(TSpinEdit::TryStrToInt32(QString::fromUtf8("\u0661\u0662"), v)) << "Arabic digits";
  EXPECT_FALSE(TSpinEdit::TryStrToInt32(QString::fromUtf8("\uff11"), v)) << "full-width one";
}

TEST_F(SpinEditTest, ValueIsTheTextUnclampedAndSettingClamps) {
  struct Case {
    const char* text;
    int32_t value;
  } read[] = {{"-5", -5}, {"2000000000", 2000000000}, {"$10", 16}, {"abc", 0}, {"", 0}};
  // SetText keeps the text exactly as given, and Value() reads it without applying the range:
  // 2000000000 is above the upper limit but still fits an int32. "$10" is read as hexadecimal, and
  // text that is no number gives 0.
  for (const Case& c : read) {
    spin_->SetText(c.text);
    EXPECT_EQ(spin_->Value(), c.value) << c.text;
    EXPECT_EQ(spin_->Text(), c.text);
  }
  struct Set {
    int32_t value;
    const char* text;
  } set[] = {{-5, "0"},
             {2000000000, "999999999"},
             {1000, "1000"},
             {std::numeric_limits<int32_t>::min(), "0"},
             {999999999, "999999999"}};
  // SetValue, unlike SetText, forces the value into 0 to 999999999 before writing it, so even the
  // smallest int32 ends as "0".
  for (const Set& c : set) {
    spin_->SetValue(c.value);
    EXPECT_EQ(spin_->Text(), c.text) << c.value;
  }
}

TEST_F(SpinEditTest, ChangeComesWithEveryRealChangeOnly) {
  // The fixture already left "1000" in the box, so neither call alters the text and neither may
  // raise Change.
  spin_->SetValue(1000);
  spin_->SetText("1000");
  EXPECT_TRUE(changes_.isEmpty());
  spin_->SetValue(7);
  spin_->SetText("");
  spin_->SetText("");
  EXPECT_EQ(changes_, QStringList({"7", ""}));
}

TEST_F(SpinEditTest, TypingRaisesAChangePerKey) {
  Type("25");
  EXPECT_EQ(changes_, QStringList({"2", "25"}));
  EXPECT_EQ(spin_->Value(), 25);
  changes_.clear();
  QTest::keyClick(edit_, Qt::Key_Backspace);
  EXPECT_EQ(changes_, QStringList({"2"}));
}

TEST_F(SpinEditTest, OnlyNumberCharactersCanBeTyped) {
  Type("1");
  changes_.clear();
  QTest::keyClicks(edit_, "a x$G!");
  QTest::keyClick(edit_, Qt::Key_Return);
  QTest::keyClick(edit_, Qt::Key_Enter);
  EXPECT_EQ(spin_->Text(), "1");
  EXPECT_TRUE(changes_.isEmpty());
  // Typing is filtered by character, not by the text that results: signs, digits and the locale's
  // decimal point are accepted in any position. The text is then no whole number, so Value() falls
  // back to 0.
  QTest::keyClicks(edit_, "+-9" + QLocale().decimalPoint() + "5");
  EXPECT_EQ(spin_->Text(), "1+-9" + QLocale().decimalPoint() + "5");
  EXPECT_EQ(spin_->Value(), 0);
}

TEST_F(SpinEditTest, AMinusSignThenFiveReadsMinusFiveUntilTheFocusLeaves) {
  Type("-5");
  EXPECT_EQ(changes_, QStringList({"-", "-5"}));
  EXPECT_EQ(spin_->Value(), -5);
  // The range is not applied while typing, since "-" and "-5" both have to stand. Leaving the box
  // clamps -5 to 0, and that correction raises a Change of its own.
  LeaveBox();
  EXPECT_EQ(spin_->Text(), "0");
  EXPECT_EQ(changes_, QStringList({"-", "-5", "0"}));
}

TEST_F(SpinEditTest, LeavingTheBoxClampsWholeNumbersAndKeepsTheRest) {
  for (const qm::TSpinLeaveCase& c : qm::kSpinLeaveCases) {
    // The previous round left the focus in other_. Without taking it back, LeaveBox() would move
    // nothing and the text would never be checked.
    edit_->setFocus(Qt::TabFocusReason);
    spin_->SetText(c.text);
    LeaveBox();
    EXPECT_EQ(spin_->Text(), c.after) << c.text;
  }
}

TEST_F(SpinEditTest, AnEmptyBoxStaysEmptyWhenLeft) {
  edit_->selectAll();
  QTest::keyClick(edit_, Qt::Key_Delete);
  EXPECT_EQ(changes_, QStringList({""}));
  // Empty text is not turned into "0" on leaving, so no second Change follows the one from Delete.
  LeaveBox();
  EXPECT_EQ(spin_->Text(), "");
  EXPECT_EQ(changes_, QStringList({""}));
  EXPECT_EQ(spin_->Value(), 0);
}

TEST_F(SpinEditTest, ArrowKeysStepByOneWithinTheRange) {
  for (const qm::TSpinStepCase& c : qm::kSpinStepCases) {
    spin_->SetText(c.before);
    changes_.clear();
    QTest::keyClick(edit_, c.delta > 0 ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(spin_->Text(), c.after) << c.before;
    // A step that leaves the text as it was, as at an end of the range, must be silent; any other
    // step raises exactly one Change.
    EXPECT_EQ(changes_.size(), QString(c.before) == c.after ? 0 : 1) << c.before;
  }
}

TEST_F(SpinEditTest, ArrowButtonsStepOncePerClick) {
  spin_->SetValue(10);
  changes_.clear();
  // The focus is moved away first, so that finding it in the box afterwards proves the click
  // brought it there.
  LeaveBox();
  QTest::mouseClick(up_, Qt::LeftButton);
  EXPECT_EQ(spin_->Text(), "11");
  EXPECT_TRUE(edit_->hasFocus()) << "an arrow click puts the focus into the box";
  QTest::mouseClick(down_, Qt::LeftButton);
  QTest::mouseClick(down_, Qt::LeftButton);
  EXPECT_EQ(spin_->Text(), "9");
  EXPECT_EQ(changes_, QStringList({"11", "10", "9"}));
  // At the upper limit a click has nowhere to step, so no Change may come.
  spin_->SetValue(999999999);
  changes_.clear();
  QTest::mouseClick(up_, Qt::LeftButton);
  EXPECT_TRUE(changes_.isEmpty());
}

TEST_F(SpinEditTest, AHeldArrowButtonRepeats) {
  spin_->SetValue(0);
  QTest::mousePress(up_, Qt::LeftButton);
  EXPECT_EQ(spin_->Value(), 1) << "the first step comes with the press";
  QTest::qWait(800);  // repeats begin after 400 ms
  QTest::mouseRelease(up_, Qt::LeftButton);
  // The number of repeats in 800 ms depends on timing, so only a minimum is checked: one step from
  // the press and at least one repeat.
  EXPECT_GE(spin_->Value(), 2);
  int32_t held = spin_->Value();
  QTest::qWait(300);
  EXPECT_EQ(spin_->Value(), held) << "no steps after the release";
}

TEST_F(SpinEditTest, FitsTheLayoutSize) {
  EXPECT_EQ(spin_->sizeHint(), QSize(121, 22));
  spin_->setGeometry(184, 32, 121, 22);
  // The two arrows have to leave more than 80 of the 121 pixels to the text.
  EXPECT_GT(edit_->width(), 80);
}

// A handler that cancels the step (its save failed) ends the held press or key there; the next
// press steps again.
TEST_F(SpinEditTest, ACancelledStepEndsTheHeldArrowAndTheHeldKey) {
  spin_->SetValue(0);
  changes_.clear();
  // Qt calls slots in the order they were connected, so the fixture's recorder notes each text
  // before this handler cancels. The press gives 1 and the first repeat gives 2, which cancels;
  // later the second key press gives 5 and cancels again.
  QObject::connect(spin_, &TSpinEdit::Change, [this] {
    if (spin_->Value() == 2 || spin_->Value() == 5) spin_->CancelRepeat();
  });
  QTest::mousePress(up_, Qt::LeftButton);
  QTest::qWait(800);  // would repeat after 400 ms
  EXPECT_EQ(spin_->Value(), 2);
  // The mouse button is still held here, yet the cancel has already released the arrow, which is
  // what stops its repeats.
  EXPECT_FALSE(up_->isDown());
  QTest::mouseRelease(up_, Qt::LeftButton);
  QTest::mouseClick(up_, Qt::LeftButton);
  EXPECT_EQ(spin_->Value(), 3) << "a new click steps";

  QTest::keyClick(edit_, Qt::Key_Up);                                               // 4
  // The last argument marks auto-repeat: false here for a fresh press, true for the three that
  // follow. Those three would reach 8 if the cancel at 5 did not hold until the key is released.
  QTest::simulateEvent(edit_, true, Qt::Key_Up, Qt::NoModifier, QString(), false);  // 5
  for (int i = 0; i < 3; ++i) {
    QTest::simulateEvent(edit_, true, Qt::Key_Up, Qt::NoModifier, QString(), true);
  }
  QTest::simulateEvent(edit_, false, Qt::Key_Up, Qt::NoModifier, QString(), false);
  EXPECT_EQ(spin_->Value(), 5) << "the held key's repeats are dropped";
  QTest::keyClick(edit_, Qt::Key_Up);
  EXPECT_EQ(spin_->Value(), 6) << "a new press steps";
  EXPECT_EQ(changes_, QStringList({"1", "2", "3", "4", "5", "6"}));
}
