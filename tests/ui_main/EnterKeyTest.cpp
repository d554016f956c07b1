// Enter starts a scan from the directory box, clicks a focused button, and does nothing
// elsewhere.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include "MainWindowFixture.h"

namespace {

// Drives the window with simulated keys and clicks, and judges Enter by how often a button's
// clicked signal reaches a QSignalSpy. Key presses go to the widget that has the focus at that
// moment, so a test first places the focus and then presses. The window has to be opened before
// either helper is used. The last test sends focus events directly instead, to check how the
// reason for a focus change affects the default button.
class EnterKeyTest : public MainWindowTest {
 protected:
  void PressEnter(Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Modifiers);
  }
  void ClickIntoDirectoryBox() {
    QLineEdit* edit = Window->DirectoryCB->lineEdit();
    // Ten pixels in from the left lands on the text part of the combo box. The line edit hands its
    // focus on, so the tests then expect DirectoryCB itself to be the focus widget.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(10, edit->height() / 2));
  }
};

}  // namespace

TEST_F(EnterKeyTest, RightAfterStartTheTabsHaveTheFocusAndEnterDoesNothing) {
  TMainF& f = Open();
  QSignalSpy starts(f.StartBtn, &QPushButton::clicked);
  EXPECT_EQ(QApplication::focusWidget(), f.PageControl1->tabBar());
  EXPECT_FALSE(f.StartBtn->isDefault());
  PressEnter();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(starts.count(), 0);
}

TEST_F(EnterKeyTest, EnterInTheDirectoryBoxClicksStartExactlyOnce) {
  TMainF& f = Open();
  QSignalSpy starts(f.StartBtn, &QPushButton::clicked);
  const int items = f.DirectoryCB->count();
  ClickIntoDirectoryBox();
  EXPECT_EQ(QApplication::focusWidget(), f.DirectoryCB);
  EXPECT_TRUE(f.StartBtn->isDefault()) << "drawn as the default button";
  // A small folder of our own: each Enter really scans it.
  const QTemporaryDir tree;
  ASSERT_TRUE(tree.isValid());
  // The typed path has to replace any text already in the box, since the whole text is compared
  // with it after Enter.
  QTest::keyClicks(QApplication::focusWidget(), tree.path());
  PressEnter();
  EXPECT_EQ(starts.count(), 1);
  EXPECT_EQ(f.DirectoryCB->currentText(), tree.path());
  EXPECT_EQ(f.DirectoryCB->count(), items) << "Enter adds nothing to the list";

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(starts.count(), 2) << "the keypad's Enter too";
  // The spy's count is cumulative, so it must still be 2 after these three presses.
  for (Qt::KeyboardModifier m : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier})
    PressEnter(m);
  EXPECT_EQ(starts.count(), 2) << "not with Shift, Ctrl or Alt";
}

TEST_F(EnterKeyTest, StartIsDefaultOnlyWhileTheBoxHasTheFocus) {
  TMainF& f = Open();
  QSignalSpy starts(f.StartBtn, &QPushButton::clicked);
  ClickIntoDirectoryBox();
  ASSERT_TRUE(f.StartBtn->isDefault());
  // A scroll area takes mouse events through its viewport, while the focus goes to the memo
  // itself.
  QTest::mouseClick(f.FsInfoMemo->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(QApplication::focusWidget(), f.FsInfoMemo);
  EXPECT_FALSE(f.StartBtn->isDefault());
  PressEnter();
  EXPECT_EQ(starts.count(), 0) << "Enter in the summary starts nothing";

  ClickIntoDirectoryBox();
  ASSERT_TRUE(f.StartBtn->isDefault());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), f.StartBtn);
  PressEnter();
  EXPECT_EQ(starts.count(), 1) << "Enter clicks the focused button";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_FALSE(f.StartBtn->isDefault());
}

TEST_F(EnterKeyTest, EnterOnTheFocusedCancelButtonClicksIt) {
  TMainF& f = Open();
  QSignalSpy cancels(f.CancelScanBtn, &QPushButton::clicked);
  // A hidden button cannot take the focus, so its group is shown first; no scan is started here.
  f.SearchGB->show();
  f.CancelScanBtn->setFocus(Qt::TabFocusReason);
  PressEnter();
  EXPECT_EQ(cancels.count(), 1);
  EXPECT_TRUE(f.Session.SearchedDrive->Cancelled);
}

// Switching windows keeps the box's default button; the focus may also reach the box only
// with the window's activation (a click into an inactive window), which enters it too.
TEST_F(EnterKeyTest, ActivationKeepsOrMakesStartTheDefault) {
  TMainF& f = Open();
  ASSERT_FALSE(f.StartBtn->isDefault());
  // Sending the event directly leaves the real focus where it is and gives the box just the
  // reason. With the window reason, losing the focus keeps Start as default, unlike the click into
  // the summary above.
  QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(f.DirectoryCB, &in);
  EXPECT_TRUE(f.StartBtn->isDefault());
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(f.DirectoryCB, &out);
  EXPECT_TRUE(f.StartBtn->isDefault());
}
