// Every control of the window with its name, kind, caption, position and size (the table the
// Windows window's tests use too), and the state in which the window opens.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ColorPanel.h"
#include "DoSearchU.h"
#include "Gauge.h"
#include "LayoutCases.h"
#include "MainWindowFixture.h"
#include "SpinEdit.h"
#include "TreeFrU.h"

namespace {

// The class each kind of control of the shared table is, or inherits, in this window.
const char* ClassOfKind(std::string_view Kind) {
  static constexpr std::pair<std::string_view, const char*> kClasses[] = {
      {"tabs", "QTabWidget"},     {"page", "QWidget"},       {"label", "QLabel"},
      {"combo", "QComboBox"},     {"button", "QPushButton"}, {"group", "QGroupBox"},
      {"memo", "QPlainTextEdit"}, {"gauge", "TGauge"},       {"panel", "QFrame"},
      {"check", "QCheckBox"},     {"list", "QTreeView"},     {"diagram", "TTreeFr"},
      {"colour", "TColorPanel"},  {"spin", "TSpinEdit"},
  };
  for (const auto& [Name, Class] : kClasses)
    if (Name == Kind) return Class;
  return "";
}

// Pages sit in their page control's stack of pages; the window itself is MainF.
QString ParentNameOf(const TLayoutCase& Row) {
  if (std::string_view(Row.Kind) == "page") return QStringLiteral("qt_tabwidget_stackedwidget");
  return QString::fromLatin1(Row.Parent ? Row.Parent : "MainF");
}

// The caption of a control as the user reads it.
QString CaptionOf(QWidget* W) {
  if (auto* l = qobject_cast<QLabel*>(W)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(W)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(W)) return g->title();
  if (auto* c = qobject_cast<QComboBox*>(W)) return c->currentText();
  if (auto* m = qobject_cast<QPlainTextEdit*>(W)) return m->toPlainText();
  if (auto* p = qobject_cast<TColorPanel*>(W)) return p->Caption();
  if (auto* s = qobject_cast<TSpinEdit*>(W)) return s->Text();
  return {};
}

// Makes every page that holds W the current one, so that it has its real size; returns the
// tab text when W is a page itself.
QString ShowPagesOf(QWidget* W) {
  QString tab;
  for (QWidget* w = W; w; w = w->parentWidget()) {
    QWidget* stack = w->parentWidget();
    auto* pages = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (!pages) continue;
    pages->setCurrentWidget(w);
    if (w == W) tab = pages->tabText(pages->indexOf(w));
  }
  return tab;
}

}  // namespace

TEST_F(MainWindowTest, EveryControlHasItsNameKindCaptionAndPlace) {
  TMainF& f = Open();
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Quarrymap 2"));
  EXPECT_EQ(f.size(), QSize(780, 540));
  for (const TLayoutCase& row : kLayoutCases) {
    SCOPED_TRACE(row.Name);
    // Names are unique among the window's own controls; the diagram frame has its own Panel1.
    QWidget* w = nullptr;
    for (QWidget* c : f.findChildren<QWidget*>(QString::fromLatin1(row.Name)))
      if (c == f.TreeFr || !f.TreeFr->isAncestorOf(c)) w = c;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->inherits(ClassOfKind(row.Kind))) << w->metaObject()->className();
    ASSERT_NE(w->parentWidget(), nullptr);
    EXPECT_EQ(w->parentWidget()->objectName(), ParentNameOf(row));
    const QString tab = ShowPagesOf(w);
    QApplication::processEvents();
    if (row.Text) {
      EXPECT_EQ(tab.isEmpty() ? CaptionOf(w) : tab, QString::fromUtf8(row.Text));
    }
    if (row.Left >= 0) {
      EXPECT_EQ(w->pos(), QPoint(row.Left, row.Top));
    }
    if (row.Width >= 0) {
      EXPECT_EQ(w->size(), QSize(row.Width, row.Height));
    } else {
      EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(CaptionOf(w)));  // not cut off
    }
  }
}

TEST_F(MainWindowTest, MembersAreTheLayoutsControlsAndTheWindowIsMainF) {
  TMainF& f = Open();
  EXPECT_EQ(MainF, &f);
  EXPECT_EQ(f.StartBtn, f.findChild<QPushButton*>(QStringLiteral("StartBtn")));
  EXPECT_EQ(f.ListSpin, f.findChild<TSpinEdit*>(QStringLiteral("ListSpin")));
  EXPECT_EQ(f.TreeFr, f.findChild<TTreeFr*>(QStringLiteral("TreeFr")));
  EXPECT_NE(f.Session.SearchedDrive, nullptr);
  EXPECT_TRUE(f.Session.Files.Entries.empty());
  EXPECT_EQ(f.Session.UsedBytes, 0);
  Close();
  EXPECT_EQ(MainF, nullptr);
  EXPECT_FALSE(RegistryExists()) << "closing writes nothing";
}

TEST_F(MainWindowTest, OpensOnTheSearchPageWithEmptyBoxAndDriveRoots) {
  TMainF& f = Open();
  EXPECT_EQ(f.PageControl1->currentWidget(), f.SearchTS);
  EXPECT_EQ(f.PageControl2->currentWidget(), f.TabSheet2);
  EXPECT_TRUE(f.SearchGB->isHidden());
  EXPECT_TRUE(f.DirErrorsGB->isHidden());
  EXPECT_FALSE(f.DupecheckCB->isChecked());
  EXPECT_TRUE(f.FsInfoMemo->toPlainText().isEmpty());
  EXPECT_EQ(f.ListView->model()->rowCount(), 0);

  std::vector<std::string> drives;
  GetDriveList(drives);
  ASSERT_EQ(f.DirectoryCB->count(), static_cast<int>(drives.size()));
  for (int i = 0; i < f.DirectoryCB->count(); ++i)
    EXPECT_EQ(f.DirectoryCB->itemText(i).toStdString(), drives[static_cast<size_t>(i)]);
  EXPECT_TRUE(f.DirectoryCB->isEditable());
  EXPECT_EQ(f.DirectoryCB->currentIndex(), -1);
  EXPECT_TRUE(f.DirectoryCB->currentText().isEmpty());
  EXPECT_EQ(f.DirectoryCB->maxVisibleItems(), 8);

  EXPECT_EQ(f.SearchGauge->minimum(), 0);
  EXPECT_EQ(f.SearchGauge->maximum(), 100000);
  EXPECT_EQ(f.SearchGauge->value(), 0);

  const QAbstractItemModel* rows = f.ListView->model();
  ASSERT_EQ(rows->columnCount(), 3);
  EXPECT_EQ(rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
  EXPECT_EQ(rows->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Size"));
  EXPECT_EQ(rows->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Note"));
  EXPECT_FALSE(f.ListView->header()->sectionsClickable()) << "no sorting on header clicks";
  EXPECT_FALSE(f.ListView->isSortingEnabled());
  EXPECT_EQ(f.ListView->header()->sectionSize(0), 500);
  EXPECT_EQ(f.ListView->header()->sectionSize(1), 80);
  EXPECT_EQ(f.ListView->header()->sectionSize(2), 180);
  EXPECT_EQ(f.ListView->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(f.ListView->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(f.ListView->editTriggers(), QAbstractItemView::NoEditTriggers);

  for (QPlainTextEdit* memo : {f.FsInfoMemo, f.DirErrorsMemo, f.Memo1, f.Memo2})
    EXPECT_TRUE(memo->isReadOnly()) << memo->objectName().toStdString();
  EXPECT_EQ(f.DirErrorsMemo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(f.FsInfoMemo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(f.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(f.Memo2->lineWrapMode(), QPlainTextEdit::WidgetWidth);

  for (TColorPanel* p : {f.BackgroundBtn, f.Color1Btn, f.Color2Btn, f.Color3Btn, f.Color4Btn})
    EXPECT_EQ(p->focusPolicy(), Qt::NoFocus);
}

TEST_F(MainWindowTest, TextIsDrawnWithRealGlyphsAndTheIconHasBothSizes) {
  TMainF& f = Open();
  for (QWidget* w : std::initializer_list<QWidget*>{&f, f.Label1, f.Memo1, f.Memo2}) {
    const QFontMetrics m(w->font());
    EXPECT_TRUE(m.inFont(QLatin1Char('Q')) && m.inFont(QChar(0x00E4)))
        << w->objectName().toStdString();
  }
  EXPECT_EQ(QFontInfo(f.Memo2->font()).pixelSize(), 16);
  EXPECT_TRUE(QFontInfo(f.Memo2->font()).fixedPitch());
  const QList<QSize> sizes = f.windowIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
  EXPECT_TRUE(sizes.contains(QSize(32, 32)));
}
