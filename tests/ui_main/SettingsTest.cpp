// The seven settings: defaults, loading with clamping, saving on every change, the damaged
// value, and the colour dialog.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <csignal>

#include "ColorPanel.h"
#include "ErrorBox.h"
#include "MainWindowFixture.h"
#include "SpinEdit.h"
#include "TreeFrU.h"

namespace {

using TValues = std::vector<std::pair<std::string, uint32_t>>;

std::vector<uint32_t> PanelColours(const TMainF& F) {
  return {F.BackgroundBtn->Color(), F.Color1Btn->Color(), F.Color2Btn->Color(),
          F.Color3Btn->Color(), F.Color4Btn->Color()};
}

std::vector<uint32_t> DiagramColours(const TMainF& F) {
  return {F.TreeFr->BackColor, F.TreeFr->Color1, F.TreeFr->Color2, F.TreeFr->Color3,
          F.TreeFr->Color4};
}

std::vector<uint32_t> ColoursOf(const TValues& V) {
  std::vector<uint32_t> c;
  for (size_t i = 0; i < 5; ++i) c.push_back(V[i].second);
  return c;
}

// No file of the process may grow while it lives, as on a full disk; root is held back too.
class TFullDisk {
 public:
  TFullDisk() {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit none = saved_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
    handler_ = std::signal(SIGXFSZ, SIG_IGN);  // a refused write then fails with EFBIG
  }
  ~TFullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
  }
  TFullDisk(const TFullDisk&) = delete;
  TFullDisk& operator=(const TFullDisk&) = delete;

 private:
  rlimit saved_{};
  void (*handler_)(int) = SIG_DFL;
};

// The real error boxes, modal as the user sees them, read and confirmed with Enter. Each new
// box is recorded; once Answering, the box on top is confirmed, one per look. A press that
// repeats without end is let go of after kGiveUp boxes, so that the test ends.
class TBoxReader {
 public:
  static constexpr size_t kGiveUp = 8;
  explicit TBoxReader(TSpinEdit* Spin) : spin_(Spin) {
    SetErrorBoxHook({});
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
  }
  ~TBoxReader() { timer_.stop(); }
  TBoxReader(const TBoxReader&) = delete;
  TBoxReader& operator=(const TBoxReader&) = delete;

  bool Answering = true;
  std::vector<std::string> Texts;

 private:
  void Look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    if (!seen_.contains(box)) {
      seen_.append(box);
      Texts.push_back(box->text().toStdString());
      if (Texts.size() >= kGiveUp) {
        for (auto* arrow : spin_->findChildren<QToolButton*>()) arrow->setDown(false);
      }
    }
    // Enter reaches the default button because the box is a dialog; the box lives on the stack
    // of the code that shows it, so nothing here deletes it.
    if (Answering || Texts.size() >= kGiveUp) QTest::keyClick(box, Qt::Key_Return);
  }

  TSpinEdit* spin_;
  QTimer timer_;
  QList<QPointer<QMessageBox>> seen_;
};

class SettingsTest : public MainWindowTest {
 protected:
  // Clicks into the box's text as a person would and selects all of it.
  void ClickIntoAndSelectAll(TSpinEdit* Spin) {
    Window->PageControl1->setCurrentWidget(Window->SettingsTS);
    const QPoint at(8, Spin->height() / 2);
    QWidget* target = Spin->childAt(at);
    QTest::mouseClick(target ? target : Spin, Qt::LeftButton, {},
                      target ? target->mapFrom(Spin, at) : at);
    ASSERT_TRUE(Spin->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == Spin);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  }
  void Type(const char* Keys) { QTest::keyClicks(QApplication::focusWidget(), Keys); }
  void LeaveWithTab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }
};

}  // namespace

TEST_F(SettingsTest, FirstStartShowsDefaultsAndWritesNothingUntilAChange) {
  TMainF& f = Open();
  const TValues defaults = Defaults();
  EXPECT_EQ(PanelColours(f), ColoursOf(defaults));
  EXPECT_EQ(DiagramColours(f), ColoursOf(defaults));
  EXPECT_EQ(f.ListSpin->Text(), QStringLiteral("1000"));
  EXPECT_EQ(f.TreeSpin->Text(), QStringLiteral("3000"));
  EXPECT_TRUE(Boxes.empty());
  EXPECT_FALSE(RegistryExists());

  ClickIntoAndSelectAll(f.TreeSpin);
  EXPECT_FALSE(RegistryExists()) << "focusing and selecting is no change";
  Type("7");
  EXPECT_EQ(StoredValues(), Defaults(1000, 7)) << "all seven values, in order";
}

TEST_F(SettingsTest, StoredLimitsAreShownClampedAndStayStoredUntilTheNextSave) {
  TValues stored = Defaults(-5, 2000000000);
  stored[0].second = 0x00112233;
  WriteRegistry(stored);
  const std::string before = RegistryText();

  TMainF& f = Open();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(f.ListSpin->Text(), QStringLiteral("0"));
  EXPECT_EQ(f.TreeSpin->Text(), QStringLiteral("999999999"));
  EXPECT_EQ(f.BackgroundBtn->Color(), 0x00112233u);
  EXPECT_EQ(f.TreeFr->BackColor, 0x00112233u);
  EXPECT_EQ(RegistryText(), before) << "loading writes nothing";

  DialogAnswer = QColorFromRgbValue(f.Color1Btn->Color());  // confirm the panel's own colour
  f.PageControl1->setCurrentWidget(f.SettingsTS);
  QTest::mouseClick(f.Color1Btn, Qt::LeftButton);
  TValues expected = Defaults(0, 999999999);
  expected[0].second = 0x00112233;
  EXPECT_EQ(StoredValues(), expected);
}

TEST_F(SettingsTest, LoadingInRangeLimitsWritesNothing) {
  WriteRegistry(Defaults(5, 7));
  const std::string before = RegistryText();
  TMainF& f = Open();
  EXPECT_EQ(f.ListSpin->Text(), QStringLiteral("5"));
  EXPECT_EQ(f.TreeSpin->Text(), QStringLiteral("7"));
  Close();
  EXPECT_EQ(RegistryText(), before);
}

TEST_F(SettingsTest, EveryTypedDigitSavesAtOnce) {
  TMainF& f = Open();
  ClickIntoAndSelectAll(f.ListSpin);
  Type("2");
  EXPECT_EQ(StoredValues(), Defaults(2, 3000));
  Type("5");
  EXPECT_EQ(StoredValues(), Defaults(25, 3000));
}

TEST_F(SettingsTest, NegativeTextSavesNothingUntilTheFocusLeaves) {
  TMainF& f = Open();
  ClickIntoAndSelectAll(f.ListSpin);
  Type("-");
  EXPECT_FALSE(RegistryExists());
  Type("5");
  EXPECT_FALSE(RegistryExists());
  EXPECT_EQ(f.ListSpin->Text(), QStringLiteral("-5"));
  LeaveWithTab();
  EXPECT_EQ(f.ListSpin->Text(), QStringLiteral("0"));
  EXPECT_EQ(StoredValues(), Defaults(0, 3000));
}

TEST_F(SettingsTest, AnEmptiedBoxSavesNothingAndLaterCountsAsZero) {
  TMainF& f = Open();
  ClickIntoAndSelectAll(f.ListSpin);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  LeaveWithTab();
  EXPECT_EQ(f.ListSpin->Text(), QString());
  EXPECT_FALSE(RegistryExists());
  ClickIntoAndSelectAll(f.TreeSpin);
  Type("9");
  EXPECT_EQ(StoredValues(), Defaults(0, 9));
}

TEST_F(SettingsTest, DamagedValueStopsTheLoadThereAndIsShownBeforeTheWindow) {
  const TValues full = Defaults(11, 22);
  TValues damaged = {{"Color0", 0x00010203}, {"Color1", 0x00040506}};
  damaged.insert(damaged.end(), full.begin() + 3, full.end());  // Color2 missing
  WriteRegistry(damaged);
  const std::string before = RegistryText();

  TMainF& f = Open();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Title, QStringLiteral("Quarrymap2"));
  // Ends with an apostrophe, which sorts before the full stop: nothing is appended.
  EXPECT_EQ(Boxes[0].Text, QStringLiteral("Failed to get data for 'Color2'"));
  EXPECT_FALSE(Boxes[0].WindowVisible);
  EXPECT_TRUE(f.isVisible()) << "the window opens after the box";

  const TValues defaults = Defaults();
  EXPECT_EQ(PanelColours(f), (std::vector<uint32_t>{0x00010203, 0x00040506, defaults[2].second,
                                                    defaults[3].second, defaults[4].second}));
  EXPECT_EQ(f.ListSpin->Text(), QStringLiteral("1000"));
  EXPECT_EQ(f.TreeSpin->Text(), QStringLiteral("3000"));
  EXPECT_EQ(DiagramColours(f), PanelColours(f)) << "the diagram never keeps its initial black";
  EXPECT_EQ(RegistryText(), before);

  // The handlers are attached again: the next change repairs the key.
  ClickIntoAndSelectAll(f.ListSpin);
  Type("3");
  TValues repaired = Defaults(3, 3000);
  repaired[0].second = 0x00010203;
  repaired[1].second = 0x00040506;
  TValues stored = StoredValues();
  std::sort(stored.begin(), stored.end());
  std::sort(repaired.begin(), repaired.end());
  EXPECT_EQ(stored, repaired);
}

TEST_F(SettingsTest, ColourDialogOkAppliesAndSavesCancelChangesNothing) {
  TMainF& f = Open();
  f.PageControl1->setCurrentWidget(f.SettingsTS);
  const TValues defaults = Defaults();

  DialogAnswer.reset();
  QTest::mouseClick(f.Color3Btn, Qt::LeftButton);
  ASSERT_EQ(DialogSeeds.size(), 1u);
  EXPECT_EQ(RgbValueFromQColor(DialogSeeds[0]), defaults[3].second) << "seeded with its colour";
  EXPECT_EQ(PanelColours(f), ColoursOf(defaults));
  EXPECT_EQ(DiagramColours(f), ColoursOf(defaults));
  EXPECT_FALSE(RegistryExists());

  DialogAnswer = QColor(1, 2, 3);
  QTest::mouseClick(f.Color3Btn, Qt::LeftButton);
  EXPECT_EQ(f.Color3Btn->Color(), 0x00030201u) << "red in the low byte";
  EXPECT_EQ(f.TreeFr->Color3, 0x00030201u);
  TValues expected = defaults;
  expected[3].second = 0x00030201;
  EXPECT_EQ(StoredValues(), expected);

  DialogAnswer = QColor(255, 0, 0);
  QTest::mouseClick(f.BackgroundBtn, Qt::LeftButton);
  EXPECT_EQ(f.TreeFr->BackColor, 0x000000FFu);
  EXPECT_EQ(StoredValues()[0].second, 0x000000FFu);
  EXPECT_EQ(DialogSeeds.size(), 3u);
}

// All values valid but one: the window loads up to the damaged value as before, and the first
// save keeps the file as it was, so that the values it never read are not lost.
TEST_F(SettingsTest, ADamagedValueKeepsTheStoredFileBeforeTheFirstSave) {
  TValues stored = Defaults(11, 22);
  for (size_t i = 1; i < 5; ++i) stored[i].second = 0x00010101 * static_cast<uint32_t>(i);
  WriteRegistry(stored);
  std::string before = RegistryText();
  const std::string color0 = "\"Color0\"=dword:00808080";
  before.replace(before.find(color0), color0.size(), "\"Color0\"=\"red\"");
  {
    QFile file(RegistryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(before.data(), static_cast<qint64>(before.size()));
  }

  TMainF& f = Open();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, QStringLiteral("Invalid data type for 'Color0'"));
  EXPECT_EQ(f.ListSpin->Text(), QStringLiteral("1000")) << "loading stops at the damaged value";
  EXPECT_EQ(RegistryText(), before);

  ClickIntoAndSelectAll(f.ListSpin);
  Type("3");
  Type("4");
  EXPECT_EQ(StoredValues(), Defaults(34, 3000));
  const QString kept = ConfigPath + QStringLiteral("/quarrymap2/registry.reg.bad");
  QFile copy(kept);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << "the file as it was is kept";
  EXPECT_EQ(copy.readAll().toStdString(), before);
  const QStringList copies = QDir(ConfigPath + QStringLiteral("/quarrymap2"))
                                 .entryList({QStringLiteral("registry.reg.bad*")}, QDir::Files);
  EXPECT_EQ(copies, QStringList{QStringLiteral("registry.reg.bad")}) << "one copy, not one a save";
}

// One click on an arrow of a box whose save fails shows one error box. The press steps at once;
// the box comes up while the button is held, the release goes to the blocked window, and the
// person confirms the box with Enter.
TEST_F(SettingsTest, AFailedSaveFromAHeldArrowShowsOneBox) {
  WriteRegistry(Defaults(5, 7));
  TMainF& f = Open();
  f.PageControl1->setCurrentWidget(f.SettingsTS);
  auto* up = f.ListSpin->findChild<QToolButton*>(QStringLiteral("up"));
  ASSERT_TRUE(up);
  TFullDisk full;
  TBoxReader reader(f.ListSpin);
  reader.Answering = false;
  // Through the window, as the system delivers it: the open box blocks the release.
  QWindow* window = f.windowHandle();
  const QPoint at = up->mapTo(&f, up->rect().center());
  // The person reads the box for a second, letting go of the mouse meanwhile, then confirms it.
  QTimer::singleShot(1000, up, [&] {
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    reader.Answering = true;
  });
  QTest::mousePress(window, Qt::LeftButton, {}, at);
  QTest::qWait(800);  // longer than the repeat delay: no box comes after the first
  EXPECT_EQ(reader.Texts, std::vector<std::string>{"Failed to set data for 'ListFiles'"});
  EXPECT_EQ(f.ListSpin->Text(), QStringLiteral("6")) << "one step";
  EXPECT_FALSE(up->isDown());
  EXPECT_EQ(StoredValues(), Defaults(5, 7));

  // The next click is a new action: one step, one box.
  QTest::mouseClick(window, Qt::LeftButton, {}, at);
  QTest::qWait(100);
  EXPECT_EQ(reader.Texts.size(), 2u);
  EXPECT_EQ(f.ListSpin->Text(), QStringLiteral("7"));
}

// A held Up key: after the first failed save, the key's repeats step no further and show no
// box; pressing it again does.
TEST_F(SettingsTest, AFailedSaveFromAHeldKeyShowsOneBox) {
  WriteRegistry(Defaults(5, 7));
  TMainF& f = Open();
  ClickIntoAndSelectAll(f.ListSpin);
  auto* edit = f.ListSpin->findChild<QLineEdit*>(QStringLiteral("edit"));
  ASSERT_TRUE(edit);
  TFullDisk full;
  TBoxReader reader(f.ListSpin);
  QTest::simulateEvent(edit, true, Qt::Key_Up, Qt::NoModifier, QString(), false);
  for (int i = 0; i < 5; ++i) {
    QTest::simulateEvent(edit, false, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QTest::simulateEvent(edit, true, Qt::Key_Up, Qt::NoModifier, QString(), true);
  }
  QTest::simulateEvent(edit, false, Qt::Key_Up, Qt::NoModifier, QString(), false);
  QTest::qWait(100);
  EXPECT_EQ(reader.Texts, std::vector<std::string>{"Failed to set data for 'ListFiles'"});
  EXPECT_EQ(f.ListSpin->Text(), QStringLiteral("6"));

  QTest::keyClick(edit, Qt::Key_Up);
  QTest::qWait(100);
  EXPECT_EQ(reader.Texts.size(), 2u);
  EXPECT_EQ(f.ListSpin->Text(), QStringLiteral("7"));
}
